#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "parsing/ReplyScan.h"

// A tag table indexed by tag number, for the parsers on the hot path: one
// array read finds a tag's entries instead of a walk over the whole table.
// Same rule as KxAssignTag: a tag listed twice fills every member it names.
// Built once from the table, read-only afterwards (safe to share by threads).
template <class Fields, size_t N>
class KxTagIndex {
public:
    explicit KxTagIndex(const KxTagField<Fields> (&table)[N]) {
        static_assert(N < kNone, "the index keeps entry positions in a byte");
        std::copy(std::begin(table), std::end(table), m_entries.begin());
        // Entries of one tag side by side, in table order.
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [](const KxTagField<Fields>& a, const KxTagField<Fields>& b) { return a.tag < b.tag; });
        m_first.fill(kNone);
        for (size_t i = N; i-- > 0;) {
            const int tag = m_entries[i].tag;
            if (tag >= 0 && tag < kDirectTags) m_first[static_cast<size_t>(tag)] = static_cast<uint8_t>(i);
        }
    }

    // Assigns value to every member the table names for tag; false when none.
    bool Assign(Fields& fields, int tag, std::string_view value) const {
        size_t at = FirstOf(tag);
        if (at == N) return false;
        for (; at < N && m_entries[at].tag == tag; ++at) fields.*m_entries[at].member = value;
        return true;
    }

private:
    static constexpr int kDirectTags = 1024;  // tags below are found directly, the rare others by search
    static constexpr uint8_t kNone = 0xFF;

    size_t FirstOf(int tag) const {
        if (tag >= 0 && tag < kDirectTags) {
            const uint8_t first = m_first[static_cast<size_t>(tag)];
            return first == kNone ? N : first;
        }
        auto found = std::lower_bound(m_entries.begin(), m_entries.end(), tag,
                                      [](const KxTagField<Fields>& entry, int t) { return entry.tag < t; });
        return found != m_entries.end() && found->tag == tag ? static_cast<size_t>(found - m_entries.begin()) : N;
    }

    std::array<KxTagField<Fields>, N> m_entries{};
    std::array<uint8_t, kDirectTags> m_first{};
};

// The pair loop with every pair going through an index; unlisted tags are
// skipped. False = rejected.
template <class Fields, size_t N>
bool KxScanIndexed(std::string_view message, int position, const KxTagIndex<Fields, N>& index, Fields& fields) {
    return KxScanPairs(message, position, [&](int tag, std::string_view value) { index.Assign(fields, tag, value); });
}
