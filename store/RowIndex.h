#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "kestrix/CArray.h"
#include "kestrix/CString.h"

// The library's own index of the store's keyed rows (currencies, update
// items, the order book's numbers).

// The hash's seed: made once per process at random.
uint64_t KxRowKeySeed() noexcept;

namespace kx_row_key {

constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

inline uint64_t Mix(uint64_t x) noexcept {
    x ^= x >> 32;
    x *= 0xD6E8FEB86659FD93ull;
    x ^= x >> 32;
    return x;
}

inline uint64_t Load64(const char* p) noexcept {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

inline uint64_t Load32(const char* p) noexcept {
    uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

}  // namespace kx_row_key

// A keyed hash of short texts (codes and keys of a few bytes), eight bytes a
// step, every byte read (the last step and keys under eight bytes by loads
// that overlap) and the length mixed in. Seeded once per process at random,
// so a server cannot choose keys that all land on one slot.
inline uint64_t KxRowKeyHash(std::string_view key) noexcept {
    using namespace kx_row_key;
    static const uint64_t seed = KxRowKeySeed();
    const char* p = key.data();
    const size_t n = key.size();
    uint64_t h = seed ^ (n * kMultiplier);
    uint64_t last = 0;
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8) h = Mix(h ^ Load64(p + i)) * kMultiplier;
        last = Load64(p + n - 8);
    } else if (n >= 4) {
        last = Load32(p) | Load32(p + n - 4) << 32;
    } else if (n > 0) {
        last = static_cast<uint64_t>(static_cast<unsigned char>(p[0])) << 16 |
               static_cast<uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 | static_cast<unsigned char>(p[n - 1]);
    }
    return Mix(Mix(h ^ last) * kMultiplier);
}

// Position of the first row with each key in a list that its one writer only
// appends to or replaces in place, so finding a row costs O(1) instead of a
// scan of the list. When the list no longer has the size the writer left (it
// was cleared, or another list is given), the index is rebuilt from the list.
// The caller holds whatever lock guards the list.
//
// Open addressing over one flat array of slots, each a row's position and
// the low half of its key's hash (which also places it, so growing never
// reads a key): an insertion allocates only when the array doubles, and a
// probe reads the row's key only when the hash half matches, which in
// practice is only for the row sought.
// Rows is a CArray of the rows or their CSharedRows: anything with
// GetSize(), a const operator[] and an Add that returns the new index.
template <class Row, CString Row::*Key, class Rows = CArray<Row, Row&>>
class KxRowIndex {
public:
    using RowList = Rows;

    // Index in rows of the first row whose key is key, or -1.
    int Find(const Rows& rows, const CString& key) {
        if (m_rows != &rows || m_size != rows.GetSize()) Rebuild(rows);
        const std::string_view text = key.View();
        return FindIn(rows, text, Half(KxRowKeyHash(text)));
    }

    // Appends row (whose key Find has just not found in rows) and indexes it.
    int Append(Rows& rows, const Row& row) {
        const int at = rows.Add(const_cast<Row&>(row));  // either list's Add only reads the row
        Insert(Half(KxRowKeyHash((row.*Key).View())), at);
        m_size = rows.GetSize();
        return at;
    }

    // Distinct keys indexed.
    size_t Size() const noexcept { return m_used; }

    // Forgets every row: the next Find indexes the list it is given afresh.
    void Clear() noexcept {
        m_slots.clear();
        m_mask = 0;
        m_used = 0;
        m_rows = nullptr;
        m_size = 0;
    }

private:
    struct Slot {
        uint32_t hash = 0;  // low half of the key's hash
        int32_t row = -1;    // -1: empty
    };

    static uint32_t Half(uint64_t hash) { return static_cast<uint32_t>(hash); }

    int FindIn(const Rows& rows, std::string_view key, uint32_t hash) const {
        if (m_slots.empty()) return -1;
        for (size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
            const Slot& slot = m_slots[at];
            if (slot.row < 0) return -1;
            if (slot.hash == hash && (rows[slot.row].*Key).View() == key) return slot.row;
        }
    }

    // Adds row under hash, growing first so the table stays at most half full.
    void Insert(uint32_t hash, int row) {
        if (2 * (m_used + 1) > m_slots.size()) Grow(m_slots.empty() ? kFirstSlots : 2 * m_slots.size());
        Place(Slot{hash, row});
        ++m_used;
    }

    void Place(const Slot& slot) {
        size_t at = slot.hash & m_mask;
        while (m_slots[at].row >= 0) at = (at + 1) & m_mask;
        m_slots[at] = slot;
    }

    // Moves every slot into a table of slots entries (a power of two).
    void Grow(size_t slots) {
        std::vector<Slot> old(slots);
        old.swap(m_slots);
        m_mask = slots - 1;
        for (const Slot& slot : old)
            if (slot.row >= 0) Place(slot);
    }

    void Rebuild(const Rows& rows) {
        m_rows = &rows;
        m_slots.clear();
        m_used = 0;
        for (int i = 0; i < rows.GetSize(); ++i) {
            const std::string_view key = (rows[i].*Key).View();
            const uint32_t hash = Half(KxRowKeyHash(key));
            if (FindIn(rows, key, hash) < 0) Insert(hash, i);  // the first row of a key wins
        }
        m_size = rows.GetSize();
    }

    static constexpr size_t kFirstSlots = 16;

    std::vector<Slot> m_slots;  // a power of two entries (at most 2^32), at most half used, or none
    size_t m_mask = 0;
    size_t m_used = 0;
    const Rows* m_rows = nullptr;
    int m_size = 0;
};
