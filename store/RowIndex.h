#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kestrix/CArray.h"
#include "kestrix/CString.h"

// Position of the first row with each key in a list that its one writer only
// appends to or replaces in place, so finding a row costs O(1) instead of a
// scan of the list. When the list no longer has the size the writer left (it
// was cleared, or another list is given), the index is rebuilt from the list.
// The caller holds whatever lock guards the list.
template <class Row, CString Row::*Key>
class KxRowIndex {
public:
    using Rows = CArray<Row, Row&>;

    // Index in rows of the first row whose key is key, or -1.
    int Find(const Rows& rows, const CString& key) {
        if (m_rows != &rows || m_size != rows.GetSize()) Rebuild(rows);
        auto found = m_index.find(key.View());
        return found == m_index.end() ? -1 : found->second;
    }

    // Appends row (whose key Find has just not found) and indexes it.
    int Append(Rows& rows, Row& row) {
        const int at = rows.Add(row);
        m_index.emplace((row.*Key).View(), at);
        m_size = rows.GetSize();
        return at;
    }

private:
    void Rebuild(const Rows& rows) {
        m_index.clear();
        m_index.reserve(static_cast<size_t>(rows.GetSize()));
        for (int i = 0; i < rows.GetSize(); ++i) m_index.emplace((rows[i].*Key).View(), i);  // the first row of a key wins
        m_rows = &rows;
        m_size = rows.GetSize();
    }

    // Keys held as their own text (short ones inside the entry), so a look-up
    // compares without reaching into the rows.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>()(key); }
    };
    std::unordered_map<std::string, int, Hash, std::equal_to<>> m_index;
    const Rows* m_rows = nullptr;
    int m_size = 0;
};
