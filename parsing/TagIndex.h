#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "parsing/ReplyScan.h"
#include "platform/CStringAccess.h"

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
        // Where each entry's run of entries of its tag ends.
        for (size_t i = N; i-- > 0;)
            m_runEnd[i] =
                static_cast<uint8_t>(i + 1 < N && m_entries[i + 1].tag == m_entries[i].tag ? m_runEnd[i + 1] : i + 1);
        // A member named by several entries has one mark: its first entry's.
        for (size_t i = 0; i < N; ++i) {
            size_t first = 0;
            while (m_entries[first].member != m_entries[i].member) ++first;
            m_mark[i] = static_cast<uint8_t>(first);
            if (first == i) {
                m_members[m_memberCount++] = static_cast<uint8_t>(i);
                m_allMembers.Set(i);
            }
        }
    }

    // Which members of the table a message filled, one bit each (by the
    // position of the member's first entry); starts with none.
    class Marks {
    public:
        void Set(size_t at) noexcept { m_words[at / 64] |= uint64_t{1} << (at % 64); }
        bool Test(size_t at) const noexcept { return (m_words[at / 64] >> (at % 64)) & 1u; }
        bool operator==(const Marks&) const = default;

    private:
        std::array<uint64_t, (N + 63) / 64> m_words{};
    };

    // Assigns value to every member the table names for tag; false when none.
    bool Assign(Fields& fields, int tag, std::string_view value) const {
        size_t at = FirstOf(tag);
        if (at == N) return false;
        const size_t end = m_runEnd[at];
        for (; at < end; ++at) KxCStringAccess::Assign(fields.*m_entries[at].member, value);
        return true;
    }

    // The same, marking the members filled in filled.
    bool Assign(Fields& fields, int tag, std::string_view value, Marks& filled) const {
        size_t at = FirstOf(tag);
        if (at == N) return false;
        const size_t end = m_runEnd[at];
        for (; at < end; ++at) {
            KxCStringAccess::Assign(fields.*m_entries[at].member, value);
            filled.Set(m_mark[at]);
        }
        return true;
    }

    // Empties every member of the table that filled does not mark.
    void EmptyUnfilled(Fields& fields, const Marks& filled) const {
        if (filled == m_allMembers) return;  // the usual message names them all
        for (size_t i = 0; i < m_memberCount; ++i)
            if (!filled.Test(m_members[i])) (fields.*m_entries[m_members[i]].member).Empty();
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
    std::array<uint8_t, N> m_runEnd{};   // entry -> the end of the run of its tag's entries
    std::array<uint8_t, N> m_mark{};     // entry -> the entry whose mark stands for its member
    std::array<uint8_t, N> m_members{};  // the first entry of each distinct member
    size_t m_memberCount = 0;
    Marks m_allMembers;  // every member marked
};

// The pair loop with every pair going through an index; unlisted tags are
// skipped. False = rejected.
template <class Fields, size_t N>
bool KxScanIndexed(std::string_view message, int position, const KxTagIndex<Fields, N>& index, Fields& fields) {
    return KxScanPairs(message, position, [&](int tag, std::string_view value) { index.Assign(fields, tag, value); });
}

// The pair loop for a message that replaces every value the table names:
// each member ends up holding the message's value for it, or empty when the
// message has none, as if the members were emptied first. The members are
// written in place, so a buffer a member owns alone takes the new text
// without being freed and made anew. False = rejected (the members the
// message filled before the fault hold their values, the others are empty).
template <class Fields, size_t N>
bool KxScanIndexedAfresh(std::string_view message, int position, const KxTagIndex<Fields, N>& index, Fields& fields) {
    typename KxTagIndex<Fields, N>::Marks filled;
    const bool closed = KxScanPairs(message, position,
                                    [&](int tag, std::string_view value) { index.Assign(fields, tag, value, filled); });
    index.EmptyUnfilled(fields, filled);
    return closed;
}
