/*
 * Implements a copy-on-write string that is one pointer to a counted buffer. Copies share the
 * buffer; Assign replaces the whole text, while MakeUnique gives the string a private buffer
 * before an edit in place. Formatting, slicing, replacing and joining are built on these two and
 * on Append. Code that writes through GetBuffer must call ReleaseBuffer afterwards, because only
 * that sets the new length.
 */
#include "kestrix/CString.h"

#include <array>
#include <atomic>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/CStringRep.h"

// Built at compile time, so strings made by static constructors elsewhere can already point into
// it.
constinit std::array<CString::Rep, 256> CString::Rep::oneChar = MakeOneChar(std::make_index_sequence<256>());

namespace {
// Lets GetString hand out terminated text, not null, when there is no buffer.
const char kEmpty[1] = {'\0'};

int ClampLength(size_t length) {
    // The ceiling is 15 below the largest int, so the cast cannot turn negative.
    if (length > 0x7FFFFFF0u) throw std::bad_alloc();
    return static_cast<int>(length);
}
}  // namespace

CString::CString(const char* text) : m_rep(nullptr) {
    if (text != nullptr) Assign(text, std::strlen(text));
}

CString::CString(const char* text, int length) : m_rep(nullptr) {
    if (text != nullptr && length > 0) Assign(text, static_cast<size_t>(length));
}

// A view with null data works: Assign sees length 0 and does not read the pointer.
CString::CString(std::string_view text) : m_rep(nullptr) { Assign(text.data(), text.size()); }

CString::CString(char ch, int repeat) : m_rep(nullptr) {
    if (repeat <= 0) return;
    if (repeat == 1 && ch != '\0') {
        m_rep = Rep::OneChar(ch);
        return;
    }
    // With no buffer yet, this leaves the length at 0, so the length and the closing zero are set
    // by hand after the fill.
    MakeUnique(repeat);
    std::memset(m_rep->Chars(), ch, static_cast<size_t>(repeat));
    m_rep->length = repeat;
    m_rep->Chars()[repeat] = '\0';
}

CString::CString(const CString& other) noexcept : m_rep(other.m_rep) {
    if (m_rep != nullptr) m_rep->AddRef();
}

CString::~CString() {
    if (m_rep != nullptr) m_rep->Release();
}

CString& CString::operator=(const CString& other) noexcept {
    // Equal buffers need no count change, which also covers self-assignment.
    if (m_rep != other.m_rep) {
        if (other.m_rep != nullptr) other.m_rep->AddRef();
        if (m_rep != nullptr) m_rep->Release();
        m_rep = other.m_rep;
    }
    return *this;
}

CString& CString::operator=(CString&& other) noexcept {
    // Without this test a self-move would release the buffer and then null the pointer, losing the
    // text.
    if (this != &other) {
        if (m_rep != nullptr) m_rep->Release();
        m_rep = other.m_rep;
        other.m_rep = nullptr;
    }
    return *this;
}

// Assign copies text before it releases the old buffer, so text may point
// into this string's own buffer.
CString& CString::operator=(const char* text) {
    if (text == nullptr)
        Empty();
    else
        Assign(text, std::strlen(text));
    return *this;
}

CString& CString::operator=(std::string_view text) {
    Assign(text.data(), text.size());
    return *this;
}

CString& CString::operator=(char ch) {
    *this = CString(ch, 1);
    return *this;
}

const char* CString::GetString() const noexcept { return m_rep != nullptr ? m_rep->Chars() : kEmpty; }

int CString::GetLength() const noexcept { return m_rep != nullptr ? m_rep->length : 0; }

void CString::Empty() noexcept {
    if (m_rep != nullptr) {
        m_rep->Release();
        m_rep = nullptr;
    }
}

char CString::GetAt(int index) const noexcept {
    // The index equal to the length also reads as '\0'.
    if (index < 0 || index >= GetLength()) return '\0';
    return m_rep->Chars()[index];
}

void CString::SetAt(int index, char ch) {
    if (index < 0 || index >= GetLength()) return;
    // If two strings share "ab" and one sets index 0 to 'x', the other must still read "ab".
    MakeUnique(GetLength());
    m_rep->Chars()[index] = ch;
}

void CString::Assign(const char* text, size_t length) {
    int len = ClampLength(length);
    if (len == 0) {
        Empty();
        return;
    }
    if (len == 1) {
        // The character is read before the release, as text may point into the buffer being
        // dropped.
        Rep* one = Rep::OneChar(text[0]);
        if (m_rep != nullptr) m_rep->Release();
        m_rep = one;
        return;
    }
    // A text of 10 characters reuses a buffer with a capacity from 10 to 44 (2 * 10 + 24); a
    // larger one is given up for a fresh buffer.
    if (m_rep != nullptr && m_rep->Reusable(length)) {
        // The sole owner's buffer takes the text in place: no other copy
        // holds it, so no pointer another copy handed out sees the change.
        m_rep->WriteOver(text, length);
        return;
    }
    // If this throws, the string still holds its old value.
    Rep* rep = Rep::Allocate(len);
    std::memcpy(rep->Chars(), text, static_cast<size_t>(len));
    rep->Chars()[len] = '\0';
    rep->length = len;
    if (m_rep != nullptr) m_rep->Release();
    m_rep = rep;
}

// Gives this string a buffer of its own with room for minCapacity characters.
void CString::MakeUnique(int minCapacity) {
    int length = GetLength();
    // A string without a buffer falls through, so after this call m_rep is never null, even for a
    // capacity of 0.
    if (m_rep != nullptr && m_rep->refs.load(std::memory_order_acquire) == 1 && m_rep->capacity >= minCapacity) return;
    int capacity = minCapacity;
    // Only outgrowing the buffer adds slack. From capacity 100, a request for 101 gets 150, while
    // a request for 400 stays 400.
    if (m_rep != nullptr && minCapacity > m_rep->capacity) {
        // grow geometrically so repeated appends stay linear
        long long grown = static_cast<long long>(m_rep->capacity) * 3 / 2;
        if (grown > capacity && grown < 0x7FFFFFF0LL) capacity = static_cast<int>(grown);
    }
    // All of the present text is copied below, so a smaller request is raised to hold it.
    if (capacity < length) capacity = length;
    Rep* rep = Rep::Allocate(capacity);
    if (length > 0) std::memcpy(rep->Chars(), m_rep->Chars(), static_cast<size_t>(length));
    rep->Chars()[length] = '\0';
    rep->length = length;
    if (m_rep != nullptr) m_rep->Release();
    m_rep = rep;
}

void CString::FormatV(const char* format, va_list args) {
    if (format == nullptr) {
        Empty();
        return;
    }
    char small[256];
    va_list copy;
    // vsnprintf uses up the list it is given, so the measuring pass runs on a copy and args stays
    // fresh for the second pass.
    va_copy(copy, args);
    int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    // A negative result is a formatting error and leaves the string empty.
    if (needed < 0) {
        Empty();
        return;
    }
    // needed leaves out the closing zero: 255 characters fit in small, 256 do not.
    if (static_cast<size_t>(needed) < sizeof small) {
        Assign(small, static_cast<size_t>(needed));
        return;
    }
    Rep* rep = Rep::Allocate(needed);
    std::vsnprintf(rep->Chars(), static_cast<size_t>(needed) + 1, format, args);
    rep->length = needed;
    // Released only after the second pass, so an argument may point into this string's own text.
    if (m_rep != nullptr) m_rep->Release();
    m_rep = rep;
}

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(const char* format, ...) {
    // Formatting into a separate string leaves this one unchanged while the arguments are read.
    CString tail;
    va_list args;
    va_start(args, format);
    tail.FormatV(format, args);
    va_end(args);
    *this += tail;
}

int CString::Find(char ch, int start) const noexcept {
    int length = GetLength();
    if (start < 0) start = 0;
    // Also catches the empty string, so m_rep is not null below.
    if (start >= length) return -1;
    const void* hit =
        std::memchr(m_rep->Chars() + start, static_cast<unsigned char>(ch), static_cast<size_t>(length - start));
    return hit == nullptr ? -1 : static_cast<int>(static_cast<const char*>(hit) - m_rep->Chars());
}

int CString::Find(const char* sub, int start) const noexcept {
    if (sub == nullptr) return -1;
    int length = GetLength();
    if (start < 0) start = 0;
    // Here start may equal the length: an empty sub searched from 3 in "abc" is found at 3.
    if (start > length) return -1;
    size_t pos = View().find(std::string_view(sub), static_cast<size_t>(start));
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char ch) const noexcept {
    size_t pos = View().rfind(ch);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

// The count is too large on purpose when first is above 0; the other overload cuts it to what
// remains.
CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
    int length = GetLength();
    if (first < 0) first = 0;
    if (count < 0) count = 0;
    if (first >= length) return CString();
    // Subtracting avoids the overflow that first + count could have. Mid(2, 10) of "abcde" cuts
    // count to 3 and gives "cde".
    if (count > length - first) count = length - first;
    // The whole string is returned as a shared copy, with no allocation.
    if (first == 0 && count == length) return *this;
    return CString(m_rep->Chars() + first, count);
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const {
    int length = GetLength();
    if (count < 0) count = 0;
    // Keeps the start from going negative. Right(2) of "abcde" becomes Mid(3, 2), which is "de".
    if (count > length) count = length;
    return Mid(length - count, count);
}

CString& CString::MakeUpper() {
    int length = GetLength();
    if (length == 0) return *this;
    MakeUnique(length);
    for (int i = 0; i < length; ++i) {
        char c = m_rep->Chars()[i];
        // Only a to z change, whatever the locale; other bytes stay as they are.
        if (c >= 'a' && c <= 'z') m_rep->Chars()[i] = static_cast<char>(c - 'a' + 'A');
    }
    return *this;
}

CString& CString::MakeLower() {
    int length = GetLength();
    // Returns before MakeUnique would allocate a buffer for an empty string.
    if (length == 0) return *this;
    MakeUnique(length);
    for (int i = 0; i < length; ++i) {
        char c = m_rep->Chars()[i];
        if (c >= 'A' && c <= 'Z') m_rep->Chars()[i] = static_cast<char>(c - 'A' + 'a');
    }
    return *this;
}

CString& CString::TrimLeft() {
    std::string_view v = View();
    size_t i = 0;
    while (i < v.size() && std::isspace(static_cast<unsigned char>(v[i]))) ++i;
    // The temporary copies from v before the assignment drops the buffer v looks into. With
    // nothing to trim, the buffer stays shared.
    if (i > 0) *this = CString(v.substr(i));
    return *this;
}

CString& CString::TrimRight() {
    std::string_view v = View();
    size_t n = v.size();
    while (n > 0 && std::isspace(static_cast<unsigned char>(v[n - 1]))) --n;
    if (n < v.size()) *this = CString(v.substr(0, n));
    return *this;
}

int CString::Replace(const char* oldText, const char* newText) {
    // An empty oldText would match at every position without moving pos forward, so it counts as
    // no match.
    if (oldText == nullptr || *oldText == '\0' || IsEmpty()) return 0;
    std::string_view from(oldText);
    std::string_view to(newText != nullptr ? newText : "");
    std::string_view v = View();
    // Built apart from the buffer, so oldText and newText may point into this string.
    std::string out;
    int count = 0;
    size_t pos = 0;
    for (;;) {
        size_t hit = v.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(v.substr(pos, hit - pos));
        out.append(to);
        // The search goes on behind the match in the old text, so inserted text is not searched
        // again. Replacing "aa" with "b" in "aaa" gives "ba" and a count of 1.
        pos = hit + from.size();
        ++count;
    }
    if (count == 0) return 0;
    out.append(v.substr(pos));
    *this = CString(out);
    return count;
}

int CString::Replace(char oldCh, char newCh) {
    int length = GetLength();
    int count = 0;
    for (int i = 0; i < length; ++i) {
        if (m_rep->Chars()[i] == oldCh) {
            // Copies at the first match only, so a string without oldCh keeps sharing its buffer.
            if (count == 0) MakeUnique(length);
            m_rep->Chars()[i] = newCh;
            ++count;
        }
    }
    return count;
}

int CString::Compare(const char* text) const noexcept {
    // Stops at the first zero character, and null compares as the empty string.
    return std::strcmp(GetString(), text != nullptr ? text : kEmpty);
}

int CString::CompareNoCase(const char* text) const noexcept {
    const unsigned char* a = reinterpret_cast<const unsigned char*>(GetString());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(text != nullptr ? text : kEmpty);
    for (;; ++a, ++b) {
        int ca = std::tolower(*a);
        int cb = std::tolower(*b);
        // If one text ends first, its 0 differs from the other's character, so neither is read
        // past its end.
        if (ca != cb || ca == 0) return ca - cb;
    }
}

CString& CString::Append(const char* text, int length) {
    if (text == nullptr || length <= 0) return *this;
    int old = GetLength();
    // m_rep may be null here, and the code below needs a buffer.
    if (old == 0) {
        Assign(text, static_cast<size_t>(length));
        return *this;
    }
    // text may point into our own buffer: remember its offset across a reallocation
    bool inside = text >= m_rep->Chars() && text < m_rep->Chars() + old;
    ptrdiff_t offset = inside ? text - m_rep->Chars() : 0;
    // Added in 64 bits, so the limit is tested before an int could overflow.
    long long total = static_cast<long long>(old) + length;
    if (total > 0x7FFFFFF0LL) throw std::bad_alloc();
    MakeUnique(static_cast<int>(total));
    // MakeUnique may have freed the old buffer, but the same characters stand at the same offset
    // in the new one.
    if (inside) text = m_rep->Chars() + offset;
    std::memmove(m_rep->Chars() + old, text, static_cast<size_t>(length));
    m_rep->length = static_cast<int>(total);
    m_rep->Chars()[total] = '\0';
    return *this;
}

CString& CString::operator+=(const CString& text) {
    // An empty target takes a share of the source's buffer and copies no characters.
    if (IsEmpty()) return *this = text;
    CString keep(text);  // keeps the source alive if it is this string
    return Append(keep.GetString(), keep.GetLength());
}

CString& CString::operator+=(const char* text) {
    return text != nullptr ? Append(text, static_cast<int>(std::strlen(text))) : *this;
}

CString& CString::operator+=(std::string_view text) { return Append(text.data(), ClampLength(text.size())); }

CString& CString::operator+=(char ch) { return Append(&ch, 1); }

char* CString::GetBuffer(int minLength) {
    if (minLength < GetLength()) minLength = GetLength();
    // Even a request for 0 gives a writable buffer. The length keeps its old value until
    // ReleaseBuffer.
    if (minLength <= 0) minLength = 1;
    MakeUnique(minLength);
    return m_rep->Chars();
}

void CString::ReleaseBuffer(int newLength) {
    if (m_rep == nullptr) return;
    // The closing writes would otherwise change a one-character buffer that the whole program
    // shares.
    if (m_rep->Lasting()) MakeUnique(m_rep->capacity);  // no GetBuffer came first
    // A negative length means up to the first zero; the bound stops the scan when the text fills
    // the whole capacity.
    if (newLength < 0) newLength = static_cast<int>(strnlen(m_rep->Chars(), static_cast<size_t>(m_rep->capacity)));
    if (newLength > m_rep->capacity) newLength = m_rep->capacity;
    m_rep->length = newLength;
    m_rep->Chars()[newLength] = '\0';
    // Returns an empty result to the form without a buffer.
    if (newLength == 0) Empty();
}

// Strings sharing a buffer are equal without reading it.
bool operator==(const CString& a, const CString& b) noexcept { return a.GetString() == b.GetString() || a.View() == b.View(); }
bool operator==(const CString& a, const char* b) noexcept { return a.Compare(b) == 0; }
bool operator==(const char* a, const CString& b) noexcept { return b.Compare(a) == 0; }
// Compares full lengths, so characters behind an embedded zero count, unlike in the overloads
// taking a pointer.
bool operator<(const CString& a, const CString& b) noexcept { return a.View() < b.View(); }
bool operator<(const CString& a, const char* b) noexcept { return a.Compare(b) < 0; }
// The operands are swapped, so a < b is asked as b > a.
bool operator<(const char* a, const CString& b) noexcept { return b.Compare(a) > 0; }

CString operator+(const CString& a, const CString& b) {
    // r starts by sharing a's buffer; the append gives r its own, so a is unchanged.
    CString r(a);
    r += b;
    return r;
}
CString operator+(const CString& a, const char* b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const char* a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const CString& a, char b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(char a, const CString& b) {
    // The count of 1 keeps a zero character as real content of length 1.
    CString r(a, 1);
    r += b;
    return r;
}
