#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "kestrix/Export.h"

// A value-semantic, reference-counted string. Copies share one buffer until
// one side is changed (copy on write), so snapshots of large records are cheap.
// The buffer is always zero-terminated; lengths and indexes are in bytes.
class KESTRIX_API CString {
public:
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

    operator const char*() const noexcept { return GetString(); }
    const char* GetString() const noexcept;
    std::string_view View() const noexcept { return std::string_view(GetString(), static_cast<size_t>(GetLength())); }
    std::string ToStdString() const { return std::string(View()); }

    int GetLength() const noexcept;
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    void Empty() noexcept;

    // Index access; an index outside 0..GetLength()-1 reads as '\0' and writes nothing.
    char GetAt(int index) const noexcept;
    char operator[](int index) const noexcept { return GetAt(index); }
    void SetAt(int index, char ch);

    // C formatting rules; the result may be of any length.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Searches return the index found, or -1. A start below 0 counts as 0.
    int Find(char ch, int start = 0) const noexcept;
    int Find(const char* sub, int start = 0) const noexcept;
    int ReverseFind(char ch) const noexcept;

    // Sub-strings: arguments outside the string are clamped, never an error.
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;

    CString& MakeUpper();
    CString& MakeLower();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim() { TrimRight(); return TrimLeft(); }

    // Replaces every occurrence; returns how many were replaced.
    int Replace(const char* oldText, const char* newText);
    int Replace(char oldCh, char newCh);

    int Compare(const char* text) const noexcept;
    int CompareNoCase(const char* text) const noexcept;

    CString& operator+=(const CString& text);
    CString& operator+=(const char* text);
    CString& operator+=(std::string_view text);
    CString& operator+=(char ch);
    CString& Append(const char* text, int length);

    // Direct buffer access: GetBuffer gives room for at least minLength
    // characters; ReleaseBuffer sets the length (-1: up to the first zero).
    char* GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

private:
    struct Rep;
    Rep* m_rep;
    void MakeUnique(int minCapacity);
    void Assign(const char* text, size_t length);
};

KESTRIX_API bool operator==(const CString& a, const CString& b) noexcept;
KESTRIX_API bool operator==(const CString& a, const char* b) noexcept;
KESTRIX_API bool operator==(const char* a, const CString& b) noexcept;
inline bool operator!=(const CString& a, const CString& b) noexcept { return !(a == b); }
inline bool operator!=(const CString& a, const char* b) noexcept { return !(a == b); }
inline bool operator!=(const char* a, const CString& b) noexcept { return !(a == b); }
KESTRIX_API bool operator<(const CString& a, const CString& b) noexcept;
KESTRIX_API bool operator<(const CString& a, const char* b) noexcept;
KESTRIX_API bool operator<(const char* a, const CString& b) noexcept;

KESTRIX_API CString operator+(const CString& a, const CString& b);
KESTRIX_API CString operator+(const CString& a, const char* b);
KESTRIX_API CString operator+(const char* a, const CString& b);
KESTRIX_API CString operator+(const CString& a, char b);
KESTRIX_API CString operator+(char a, const CString& b);

template <>
struct std::hash<CString> {
    size_t operator()(const CString& s) const noexcept { return std::hash<std::string_view>()(s.View()); }
};
