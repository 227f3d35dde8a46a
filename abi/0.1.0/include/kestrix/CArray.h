/*
 * Keeps its elements in a std::vector and offers them through int indexes, so GetSize and the
 * index methods cast between int and size_t. SetSize, SetAtGrow and InsertAt fill any gap they
 * open with value-initialised elements, while Add and Append work at the end and return the index
 * where the new data starts. Whatever makes the vector reallocate also invalidates references,
 * iterators and the GetData pointer obtained earlier. CStringArray is the ready-made form for
 * CString elements.
 */
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "kestrix/CString.h"

// A growable array. ARG_TYPE is the type in which elements are passed in
// (usually a const reference). Indexes are ints; an index outside the array is
// the caller's fault, as with any array.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
public:
    CArray() = default;
    CArray(const CArray&) = default;
    CArray(CArray&&) noexcept = default;
    CArray& operator=(const CArray&) = default;
    CArray& operator=(CArray&&) noexcept = default;
    virtual ~CArray() = default;

    int GetSize() const noexcept { return static_cast<int>(m_items.size()); }
    int GetCount() const noexcept { return GetSize(); }
    // Gives -1 for an empty array, so a loop running up to and including this bound does nothing.
    int GetUpperBound() const noexcept { return GetSize() - 1; }
    bool IsEmpty() const noexcept { return m_items.empty(); }

    // growBy is a hint for how many elements to reserve when growing.
    void SetSize(int newSize, int growBy = -1) {
        // The hint is remembered only when positive; a later call with the default -1 leaves the
        // earlier hint in force.
        if (growBy > 0) m_growBy = growBy;
        // A negative size must become 0 before the cast, which would otherwise turn it into a huge
        // size_t.
        if (newSize < 0) newSize = 0;
        m_items.resize(static_cast<size_t>(newSize));
    }
    void FreeExtra() { m_items.shrink_to_fit(); }
    // Destroys the elements but keeps the capacity for reuse; FreeExtra asks the vector to give it
    // back.
    void RemoveAll() noexcept { m_items.clear(); }

    const TYPE& GetAt(int index) const { return m_items[static_cast<size_t>(index)]; }
    TYPE& GetAt(int index) { return m_items[static_cast<size_t>(index)]; }
    void SetAt(int index, ARG_TYPE element) { m_items[static_cast<size_t>(index)] = element; }
    TYPE& ElementAt(int index) { return m_items[static_cast<size_t>(index)]; }
    const TYPE& ElementAt(int index) const { return m_items[static_cast<size_t>(index)]; }
    const TYPE* GetData() const noexcept { return m_items.data(); }
    TYPE* GetData() noexcept { return m_items.data(); }

    void SetAtGrow(int index, ARG_TYPE element) {
        // With size 2 and index 5 the array grows to 6, and elements 2 to 4 are left
        // value-initialised.
        if (index >= GetSize()) SetSize(index + 1);
        m_items[static_cast<size_t>(index)] = element;
    }
    int Add(ARG_TYPE element) {
        Reserve();
        m_items.push_back(element);
        return GetSize() - 1;
    }
    int Append(const CArray& src) {
        int first = GetSize();
        m_items.insert(m_items.end(), src.m_items.begin(), src.m_items.end());
        return first;
    }
    // The destination ends with exactly the source's items, in its order.
    void Copy(const CArray& src) {
        if (this != &src) m_items = src.m_items;
    }
    void InsertAt(int index, ARG_TYPE element, int count = 1) {
        if (count <= 0) return;
        if (index >= GetSize()) {
            // Pads up to index first: with size 3, index 5 and count 2, elements 3 and 4 are
            // value-initialised, the copies land at 5 and 6, and the size becomes 7.
            SetSize(index);
            m_items.insert(m_items.end(), static_cast<size_t>(count), element);
        } else {
            m_items.insert(m_items.begin() + index, static_cast<size_t>(count), element);
        }
    }
    void RemoveAt(int index, int count = 1) {
        if (index < 0 || count <= 0 || index >= GetSize()) return;
        // Trims count to what remains, so size 5, index 3 and count 10 removes two elements.
        if (count > GetSize() - index) count = GetSize() - index;
        m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
    }

    TYPE& operator[](int index) { return m_items[static_cast<size_t>(index)]; }
    const TYPE& operator[](int index) const { return m_items[static_cast<size_t>(index)]; }

    // Range-for support.
    auto begin() noexcept { return m_items.begin(); }
    auto end() noexcept { return m_items.end(); }
    auto begin() const noexcept { return m_items.begin(); }
    auto end() const noexcept { return m_items.end(); }

private:
    void Reserve() {
        // Acts only when the vector is full and a hint was set: at size and capacity 32 with a
        // hint of 16, room for 48 is requested. Otherwise push_back grows the vector by its own
        // policy.
        if (m_items.size() == m_items.capacity() && m_growBy > 0) m_items.reserve(m_items.size() + static_cast<size_t>(m_growBy));
    }
    std::vector<TYPE> m_items;
    int m_growBy = 0;
};

class CStringArray : public CArray<CString, const CString&> {
public:
    using CArray<CString, const CString&>::CArray;
    // Declaring Add here hides the base overloads, so both forms are restated and forward to the
    // base; this one builds the CString first.
    int Add(const char* text) { return CArray<CString, const CString&>::Add(CString(text)); }
    int Add(const CString& text) { return CArray<CString, const CString&>::Add(text); }
};
