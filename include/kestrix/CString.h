#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "kestrix/Export.h"

/** @file CString.h @brief The library's string. */

/**
 * A value-semantic, reference-counted string. Copies share one buffer until
 * one side is changed (copy on write), so snapshots of large records are cheap.
 * The buffer is always zero-terminated; lengths and indexes are in bytes. A
 * `const char*` taken from a CString stays valid while that CString (or a copy
 * sharing its buffer) lives unchanged. Safe to use from any thread; one object
 * must not be changed by two threads at once.
 */
class KESTRIX_API CString {
public:
    /// @name Construction and assignment
    /// @{
    /** Builds or replaces the text: empty, a C string (null reads as ""), the first length bytes, a view, a character repeated, or another string (copies share the buffer). */
    CString() noexcept : m_rep(nullptr) {}
    CString(const char* text);
    CString(const char* text, int length);
    explicit CString(std::string_view text);
    explicit CString(const std::string& text) : CString(std::string_view(text)) {}
    CString(char ch, int repeat = 1);
    CString(const CString& other) noexcept;
    CString(CString&& other) noexcept : m_rep(other.m_rep) { other.m_rep = nullptr; }
    ~CString();

    CString& operator=(const CString& other) noexcept;
    CString& operator=(CString&& other) noexcept;
    CString& operator=(const char* text);
    CString& operator=(std::string_view text);
    CString& operator=(char ch);
    /// @}

    /// @name Reading
    /// @{
    /** The text: as a zero-terminated C string (never null), as a view, as a std::string; its length in bytes; whether it is empty. Empty() makes it empty. */
    operator const char*() const noexcept { return GetString(); }
    const char* GetString() const noexcept;
    std::string_view View() const noexcept { return std::string_view(GetString(), static_cast<size_t>(GetLength())); }
    std::string ToStdString() const { return std::string(View()); }

    int GetLength() const noexcept;
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    void Empty() noexcept;
    /// @}

    /// @name Index access
    /// @{
    /** An index outside 0..GetLength()-1 reads as '\0' and writes nothing. */
    char GetAt(int index) const noexcept;
    char operator[](int index) const noexcept { return GetAt(index); }
    void SetAt(int index, char ch);
    /// @}

    /// @name Formatting
    /// @{
    /** printf rules; the result may be of any length. Format and FormatV replace the text, AppendFormat appends. */
    void Format(const char* format, ...) KESTRIX_PRINTF_MEMBER(2, 3);
    void FormatV(const char* format, va_list args);
    void AppendFormat(const char* format, ...) KESTRIX_PRINTF_MEMBER(2, 3);
    /// @}

    /// @name Searching
    /// @{
    /** The index found, or -1. A start below 0 counts as 0. */
    int Find(char ch, int start = 0) const noexcept;
    int Find(const char* sub, int start = 0) const noexcept;
    int ReverseFind(char ch) const noexcept;
    /// @}

    /// @name Sub-strings
    /// @{
    /** Arguments outside the string are clamped, never an error. */
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    /// @}

    /// @name Changing in place
    /// @{
    /** Upper or lower case (ASCII), trimming white space at either end; each returns *this. Replace changes every occurrence and returns how many there were. */
    CString& MakeUpper();
    CString& MakeLower();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim() {
        TrimRight();
        return TrimLeft();
    }

    int Replace(const char* oldText, const char* newText);
    int Replace(char oldCh, char newCh);
    /// @}

    /// @name Comparing
    /// @{
    /** Byte-wise (CompareNoCase: ASCII case ignored): below 0, 0 or above 0. */
    int Compare(const char* text) const noexcept;
    int CompareNoCase(const char* text) const noexcept;
    /// @}

    /// @name Appending
    /// @{
    /** Appends a string, a C string, a view, a character or the first length bytes. */
    CString& operator+=(const CString& text);
    CString& operator+=(const char* text);
    CString& operator+=(std::string_view text);
    CString& operator+=(char ch);
    CString& Append(const char* text, int length);
    /// @}

    /// @name Direct buffer access
    /// @{
    /** GetBuffer gives room for at least minLength characters; ReleaseBuffer sets the length (-1: up to the first zero). */
    char* GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);
    /// @}

private:
    friend struct KxCStringAccess;  // the library's own, not for hosts
    struct Rep;
    Rep* m_rep;
    void MakeUnique(int minCapacity);
    void Assign(const char* text, size_t length);
};

/// True when both hold the same bytes.
KESTRIX_API bool operator==(const CString& a, const CString& b) noexcept;
/// True when both hold the same bytes.
KESTRIX_API bool operator==(const CString& a, const char* b) noexcept;
/// True when both hold the same bytes.
KESTRIX_API bool operator==(const char* a, const CString& b) noexcept;
/// True when the bytes differ.
inline bool operator!=(const CString& a, const CString& b) noexcept { return !(a == b); }
/// True when the bytes differ.
inline bool operator!=(const CString& a, const char* b) noexcept { return !(a == b); }
/// True when the bytes differ.
inline bool operator!=(const char* a, const CString& b) noexcept { return !(a == b); }
/// Byte-wise order.
KESTRIX_API bool operator<(const CString& a, const CString& b) noexcept;
/// Byte-wise order.
KESTRIX_API bool operator<(const CString& a, const char* b) noexcept;
/// Byte-wise order.
KESTRIX_API bool operator<(const char* a, const CString& b) noexcept;
/// A new string: a followed by b.
KESTRIX_API CString operator+(const CString& a, const CString& b);
/// A new string: a followed by b.
KESTRIX_API CString operator+(const CString& a, const char* b);
/// A new string: a followed by b.
KESTRIX_API CString operator+(const char* a, const CString& b);
/// A new string: a followed by b.
KESTRIX_API CString operator+(const CString& a, char b);
/// A new string: a followed by b.
KESTRIX_API CString operator+(char a, const CString& b);

/// @cond INTERNAL
// Hashes a CString as its bytes, for unordered containers.
template <>
struct std::hash<CString> {
    size_t operator()(const CString& s) const noexcept { return std::hash<std::string_view>()(s.View()); }
};
/// @endcond
