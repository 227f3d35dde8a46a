#pragma once

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "kestrix/CArray.h"

// Rows kept in blocks shared copy-on-write between the store and the
// snapshots taken of it. Copying a CSharedRows takes one reference, whatever
// the number of rows; the first change after a copy clones the block
// directory (one pointer per kBlockRows rows) and the one block it changes,
// never the whole list. A host's snapshot so holds the family's lock for a
// reference only and copies the rows out after releasing it, while the
// thread that applies replies changes its own clones.
//
// Threads: an object is read and changed only under the lock of the family
// it holds; a copy taken under that lock may then be read, and destroyed, on
// any thread without it, because nothing changes a block or a directory that
// another copy shares. The counts are atomic. An owner changes a block or
// directory in place only while its count reads 1, loaded with acquire, so
// every read of a former co-owner, and its release, came before the change;
// a count of 1 stays 1, since only a holder can make another reference.
template <class Row>
class CSharedRows {
public:
    static constexpr int kBlockShift = 8;
    static constexpr int kBlockRows = 1 << kBlockShift;

    CSharedRows() noexcept = default;
    CSharedRows(const CSharedRows& other) noexcept : m_dir(other.m_dir) {
        if (m_dir != nullptr) m_dir->AddRef();
    }
    CSharedRows(CSharedRows&& other) noexcept : m_dir(std::exchange(other.m_dir, nullptr)) {}
    CSharedRows& operator=(CSharedRows other) noexcept {
        std::swap(m_dir, other.m_dir);
        return *this;
    }
    ~CSharedRows() { RemoveAll(); }

    int GetSize() const noexcept { return m_dir != nullptr ? m_dir->size : 0; }
    bool IsEmpty() const noexcept { return GetSize() == 0; }
    // The row at index, 0 <= index < GetSize().
    const Row& operator[](int index) const noexcept {
        return m_dir->blocks[static_cast<size_t>(index >> kBlockShift)]->rows[static_cast<size_t>(index & (kBlockRows - 1))];
    }
    const Row& GetAt(int index) const noexcept { return (*this)[index]; }

    // Reads the rows in order (range for); changing the rows invalidates it.
    class ConstIterator {
    public:
        ConstIterator(const CSharedRows* rows, int index) noexcept : m_rows(rows), m_index(index) {}
        const Row& operator*() const noexcept { return (*m_rows)[m_index]; }
        ConstIterator& operator++() noexcept {
            ++m_index;
            return *this;
        }
        bool operator==(const ConstIterator& other) const noexcept { return m_index == other.m_index; }

    private:
        const CSharedRows* m_rows;
        int m_index;
    };
    ConstIterator begin() const noexcept { return ConstIterator(this, 0); }
    ConstIterator end() const noexcept { return ConstIterator(this, GetSize()); }

    // The row at index to change in place; its block (and the directory) are
    // cloned first when a copy shares them. Throws std::bad_alloc when a clone
    // cannot be made, the rows unchanged.
    Row& Edit(int index) {
        Block*& block = OwnDirectory().blocks[static_cast<size_t>(index >> kBlockShift)];
        OwnBlock(block);
        return block->rows[static_cast<size_t>(index & (kBlockRows - 1))];
    }

    // Appends a copy of row and returns its index; a reference to a row of
    // this list does not outlive it. Throws std::bad_alloc, the rows
    // unchanged, when there is no room.
    int Add(const Row& row) {
        Directory& dir = OwnDirectory();
        const size_t at = static_cast<size_t>(dir.size >> kBlockShift);
        if (at == dir.blocks.size()) {
            dir.blocks.reserve(dir.blocks.size() + 1);
            dir.blocks.push_back(new Block);  // cannot throw after the reserve
        }
        Block*& block = dir.blocks[at];
        OwnBlock(block);
        std::vector<Row>& rows = block->rows;
        // Doubling from a few rows up to a full block and never past it: a
        // short list (one page, a few currencies) takes little room, a full
        // block none to spare.
        if (rows.size() == rows.capacity()) rows.reserve(std::min<size_t>(kBlockRows, std::max<size_t>(4, 2 * rows.size())));
        rows.push_back(row);
        return dir.size++;
    }

    // Empties the rows. While no copy shares the directory or its first
    // block, both stay with their room, so the next rows need no allocation;
    // otherwise as RemoveAll.
    void Clear() noexcept {
        if (m_dir == nullptr) return;
        std::vector<Block*>& blocks = m_dir->blocks;
        if (!m_dir->Sole() || blocks.empty() || !blocks.front()->Sole()) {
            RemoveAll();
            return;
        }
        for (size_t i = 1; i < blocks.size(); ++i) blocks[i]->Release();
        blocks.resize(1);
        blocks.front()->rows.clear();
        m_dir->size = 0;
    }

    void RemoveAll() noexcept {
        if (m_dir != nullptr) std::exchange(m_dir, nullptr)->Release();
    }

    // out ends with exactly these rows, in order: the host's own copy, which
    // shares only the rows' string buffers. Throws std::bad_alloc, out
    // unchanged, when there is no room.
    void CopyTo(CArray<Row, Row&>& out) const {
        CArray<Row, Row&> fresh;
        fresh.SetSize(0, GetSize());  // room for every row, reserved once
        ForEach([&](const Row& row) { fresh.Add(const_cast<Row&>(row)); });  // Add only reads its argument
        out = std::move(fresh);  // the rows out held are released after the copy
    }

    // The same with only the rows keep accepts. keep is asked once a row: the
    // rows it accepts are noted by address (one pointer a row, not a second
    // copy of the row), then copied into room reserved for just them.
    template <class Keep>
    void CopyTo(CArray<Row, Row&>& out, Keep keep) const {
        std::vector<const Row*> kept;
        kept.reserve(static_cast<size_t>(GetSize()));
        ForEach([&](const Row& row) {
            if (keep(row)) kept.push_back(&row);
        });
        CArray<Row, Row&> fresh;
        fresh.SetSize(0, static_cast<int>(kept.size()));
        for (const Row* row : kept) fresh.Add(const_cast<Row&>(*row));
        out = std::move(fresh);
    }

    // Calls visit(row) for every row, in order.
    template <class Visit>
    void ForEach(Visit visit) const {
        if (m_dir == nullptr) return;
        for (const Block* block : m_dir->blocks)
            for (const Row& row : block->rows) visit(row);
    }

private:
    template <class Self>
    struct Counted {
        std::atomic<int> refs{1};
        void AddRef() noexcept { refs.fetch_add(1, std::memory_order_relaxed); }
        bool Sole() const noexcept { return refs.load(std::memory_order_acquire) == 1; }
        void Release() noexcept {
            if (Sole() || refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete static_cast<Self*>(this);
        }
    };

    struct Block : Counted<Block> {
        Block() = default;
        Block(const Block& other) : rows(other.rows) {}
        std::vector<Row> rows;  // at most kBlockRows; only the last block has fewer
    };

    struct Directory : Counted<Directory> {
        Directory() = default;
        Directory(const Directory& other) : size(other.size), blocks(other.blocks) {
            for (Block* block : blocks) block->AddRef();
        }
        ~Directory() {
            for (Block* block : blocks) block->Release();
        }
        int size = 0;
        std::vector<Block*> blocks;  // each holds one count of its block
    };

    Directory& OwnDirectory() {
        if (m_dir == nullptr) {
            m_dir = new Directory;
        } else if (!m_dir->Sole()) {
            Directory* clone = new Directory(*m_dir);
            m_dir->Release();
            m_dir = clone;
        }
        return *m_dir;
    }

    static void OwnBlock(Block*& block) {
        if (block->Sole()) return;
        Block* clone = new Block(*block);
        block->Release();
        block = clone;
    }

    Directory* m_dir = nullptr;
};
