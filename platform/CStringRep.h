#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

#include "kestrix/CString.h"
#include "platform/StringBlockPool.h"

// The inside of a CString, for platform/CString.cpp and the library's own
// fast paths (platform/CStringAccess.h); hosts see only the pointer.

// Shared buffer: a reference count, the length, the capacity (not counting the
// terminating zero) and the characters. An empty string has no buffer at all;
// a one-character string shares one of 256 buffers that live as long as the
// program (most order fields are a single character, so a stored order
// takes no heap for them and copying them touches no count).
struct CString::Rep {
    std::atomic<int> refs;
    int length;
    int capacity;
    // The characters and their zero (see Chars). Two declared (they fit in
    // the padding one left, so the record's size is the same) give a
    // one-character buffer the place of its zero, written when it is made.
    char data[2];

    Rep() = default;
    constexpr explicit Rep(char ch) : refs(kLasting), length(1), capacity(1), data{ch, '\0'} {}

    // The characters, reached from the start of the record: a longer
    // string's run past data into the rest of its block.
    char* Chars() noexcept { return reinterpret_cast<char*>(this) + offsetof(Rep, data); }
    const char* Chars() const noexcept { return reinterpret_cast<const char*>(this) + offsetof(Rep, data); }

    // A lasting buffer's count stays at this; it never reads as one owner,
    // so the first change of such a string copies it.
    static constexpr int kLasting = 1 << 30;

    // Short buffers come from the string block pool; the capacity is the
    // whole block, so the block's size can be told from it when it is freed.
    static size_t Bytes(int capacity) { return offsetof(Rep, data) + static_cast<size_t>(capacity) + 1; }
    static Rep* Allocate(int capacity) {
        const size_t bytes = Bytes(capacity);
        void* mem = KxStringBlockAllocate(bytes);
        if (mem == nullptr) throw std::bad_alloc();
        Rep* rep = static_cast<Rep*>(mem);
        new (&rep->refs) std::atomic<int>(1);
        rep->length = 0;
        rep->capacity = capacity + static_cast<int>(KxStringBlockSize(bytes) - bytes);
        rep->Chars()[0] = '\0';
        return rep;
    }
    static Rep* OneChar(char ch) noexcept {
        static_assert(Rep('x').data[1] == '\0', "a one-character buffer holds its own zero");
        return &oneChar[static_cast<unsigned char>(ch)];
    }
    bool Lasting() const noexcept { return this >= oneChar.data() && this < oneChar.data() + oneChar.size(); }

    static std::array<Rep, 256> oneChar;
    template <size_t... Ch>
    static constexpr std::array<Rep, sizeof...(Ch)> MakeOneChar(std::index_sequence<Ch...>) {
        return {{Rep(static_cast<char>(Ch))...}};
    }

    // Whether the text of length characters may be written over this
    // buffer: it has room, holds no more than about twice what a new buffer
    // for it would (a string does not keep a large buffer for a short text),
    // and its one owner is the string asking. A lasting buffer's count is
    // never one. Only a copy of a reference raises a count, so a count of
    // one read by its owner stays one; the acquire orders the releases of
    // former owners on other threads before the write.
    bool Reusable(size_t length) const noexcept {
        const size_t room = static_cast<size_t>(capacity);
        return length <= room && room <= 2 * length + kReuseSlack && refs.load(std::memory_order_acquire) == 1;
    }
    static constexpr size_t kReuseSlack = 24;
    // Writes text over a Reusable buffer. text may lie in the buffer itself.
    void WriteOver(const char* text, size_t count) noexcept {
        std::memmove(Chars(), text, count);
        Chars()[count] = '\0';
        length = static_cast<int>(count);
    }

    void AddRef() noexcept {
        if (!Lasting()) refs.fetch_add(1, std::memory_order_relaxed);
    }
    // The sole owner frees without a read-modify-write: no other thread holds
    // a reference it could copy, and the acquire load orders every earlier
    // release by another owner before the free.
    void Release() noexcept {
        if (Lasting()) return;
        if (refs.load(std::memory_order_acquire) == 1 || refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            refs.~atomic();
            KxStringBlockFree(this, Bytes(capacity));
        }
    }
};
