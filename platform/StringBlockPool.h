#pragma once

#include <cstddef>

// Size-class pool for the short buffers of CString: blocks of 16 to 128
// bytes carved from 64 KiB slabs, so a short string costs no malloc header
// and, most of the time, no call into malloc. Each thread keeps a few free
// blocks of each size; a thread with too many hands a batch to the shared
// lists, a thread with none takes a batch back, so blocks move freely between
// threads (a string made on one thread may die on another). Slabs are kept
// for the life of the process: the pool's size is the peak of short strings.
// Larger requests, and every request under AddressSanitizer (so overruns are
// still caught), go to malloc and free.

// The block size a request of `bytes` is served with (bytes itself when the
// pool does not serve it).
size_t KxStringBlockSize(size_t bytes) noexcept;

// A block of KxStringBlockSize(bytes) bytes; nullptr when memory ran out.
void* KxStringBlockAllocate(size_t bytes) noexcept;

// Gives back a block; bytes is the size it was allocated for, or any size
// with the same KxStringBlockSize.
void KxStringBlockFree(void* block, size_t bytes) noexcept;

// Bytes the pool holds free: the shared lists and the calling thread's own
// free blocks (not other threads' ones). For measuring what is in use: heap
// in use less this, taken while no other thread keeps free blocks.
size_t KxStringBlockFreeBytes() noexcept;
