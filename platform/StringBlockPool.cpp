#include "platform/StringBlockPool.h"

#include <array>
#include <cstdlib>
#include <mutex>

#include "platform/ConstantMutex.h"

#if defined(_WIN32)
#define KX_STRING_POOL_OFF 1
#elif defined(__SANITIZE_ADDRESS__)
#define KX_STRING_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_STRING_POOL_OFF 1
#endif
#endif

namespace {

constexpr std::array<size_t, 7> kBlockSizes = {16, 24, 32, 48, 64, 96, 128};
constexpr size_t kClasses = kBlockSizes.size();
constexpr size_t kLargest = kBlockSizes.back();
constexpr size_t kSlabBytes = 64 * 1024;
constexpr int kBatch = 256;             // blocks moved between a thread and the shared lists at once
[[maybe_unused]] constexpr int kThreadKeeps = 2 * kBatch;  // free blocks of one size a thread keeps at most

struct FreeBlock {
    FreeBlock* next;
};

// Class of each request size 0..kLargest, in steps of 8 bytes.
constexpr std::array<unsigned char, kLargest / 8 + 1> MakeClassTable() {
    std::array<unsigned char, kLargest / 8 + 1> table{};
    for (size_t step = 0; step < table.size(); ++step) {
        size_t c = 0;
        while (kBlockSizes[c] < step * 8) ++c;
        table[step] = static_cast<unsigned char>(c);
    }
    return table;
}
constexpr auto kClassOf = MakeClassTable();

[[maybe_unused]] size_t ClassOf(size_t bytes) { return kClassOf[(bytes + 7) / 8]; }

// The lists every thread shares, one lock per size class; the slabs are
// never given back. Each list's lock guards its head and count.
struct SharedList {
    KxConstantMutex lock;
    FreeBlock* head = nullptr;  // lock
    int count = 0;              // lock
};
constinit std::array<SharedList, kClasses> gShared{};

// Takes up to kBatch blocks from the shared list, carving a new slab when
// it is empty. Returns the chain and its length in taken; nullptr when out of memory.
FreeBlock* TakeBatch(size_t c, int& taken) {
    SharedList& list = gShared[c];
    {
        std::lock_guard<KxConstantMutex> guard(list.lock);
        if (list.head != nullptr) {
            FreeBlock* first = list.head;
            FreeBlock* last = first;
            taken = 1;
            while (taken < kBatch && last->next != nullptr) {
                last = last->next;
                ++taken;
            }
            list.head = last->next;
            list.count -= taken;
            last->next = nullptr;
            return first;
        }
    }
    char* slab = static_cast<char*>(std::malloc(kSlabBytes));
    if (slab == nullptr) return nullptr;
    const size_t size = kBlockSizes[c];
    const size_t blocks = kSlabBytes / size;
    FreeBlock* head = nullptr;
    for (size_t i = blocks; i-- > 0;) {
        FreeBlock* block = reinterpret_cast<FreeBlock*>(slab + i * size);
        block->next = head;
        head = block;
    }
    taken = static_cast<int>(blocks);
    return head;
}

FreeBlock* LastOf(FreeBlock* chain) {
    while (chain->next != nullptr) chain = chain->next;
    return chain;
}

void GiveChain(size_t c, FreeBlock* first, FreeBlock* last, int count) {
    SharedList& list = gShared[c];
    std::lock_guard<KxConstantMutex> guard(list.lock);
    last->next = list.head;
    list.head = first;
    list.count += count;
}

// One thread's free blocks; only that thread touches it. At thread exit the
// blocks go back to the shared lists, and later calls on that thread (the
// destructors of static strings) use the shared lists directly.
struct ThreadCache {
    std::array<FreeBlock*, kClasses> head{};
    std::array<int, kClasses> count{};

    ~ThreadCache();
};

constinit thread_local bool tCacheGone = false;
thread_local ThreadCache tCache;

ThreadCache::~ThreadCache() {
    for (size_t c = 0; c < kClasses; ++c) {
        if (head[c] == nullptr) continue;
        GiveChain(c, head[c], LastOf(head[c]), count[c]);
        head[c] = nullptr;
        count[c] = 0;
    }
    tCacheGone = true;
}

// For a thread whose cache is gone: one block, the rest of the batch given back.
[[maybe_unused]] void* AllocateShared(size_t c) {
    int taken = 0;
    FreeBlock* chain = TakeBatch(c, taken);
    if (chain == nullptr) return nullptr;
    if (chain->next != nullptr) GiveChain(c, chain->next, LastOf(chain->next), taken - 1);
    return chain;
}

}  // namespace

size_t KxStringBlockSize(size_t bytes) noexcept {
#ifdef KX_STRING_POOL_OFF
    return bytes;
#else
    return bytes <= kLargest ? kBlockSizes[ClassOf(bytes)] : bytes;
#endif
}

void* KxStringBlockAllocate(size_t bytes) noexcept {
#ifndef KX_STRING_POOL_OFF
    if (bytes <= kLargest) {
        const size_t c = ClassOf(bytes);
        if (tCacheGone) return AllocateShared(c);
        ThreadCache& cache = tCache;
        if (cache.head[c] == nullptr) {
            int taken = 0;
            cache.head[c] = TakeBatch(c, taken);
            if (cache.head[c] == nullptr) return nullptr;
            cache.count[c] = taken;
        }
        FreeBlock* block = cache.head[c];
        cache.head[c] = block->next;
        --cache.count[c];
        return block;
    }
#endif
    return std::malloc(bytes);
}

void KxStringBlockFree(void* block, [[maybe_unused]] size_t bytes) noexcept {
    if (block == nullptr) return;
#ifndef KX_STRING_POOL_OFF
    if (bytes <= kLargest) {
        const size_t c = ClassOf(bytes);
        FreeBlock* freed = static_cast<FreeBlock*>(block);
        if (tCacheGone) {
            GiveChain(c, freed, freed, 1);
            return;
        }
        ThreadCache& cache = tCache;
        freed->next = cache.head[c];
        cache.head[c] = freed;
        if (++cache.count[c] > kThreadKeeps) {
            // hand the newest kBatch blocks to the other threads
            FreeBlock* last = freed;
            for (int i = 1; i < kBatch; ++i) last = last->next;
            cache.head[c] = last->next;
            cache.count[c] -= kBatch;
            GiveChain(c, freed, last, kBatch);
        }
        return;
    }
#endif
    std::free(block);
}

size_t KxStringBlockFreeBytes() noexcept {
    size_t bytes = 0;
#ifndef KX_STRING_POOL_OFF
    for (size_t c = 0; c < kClasses; ++c) {
        std::lock_guard<KxConstantMutex> guard(gShared[c].lock);
        bytes += static_cast<size_t>(gShared[c].count) * kBlockSizes[c];
    }
    if (!tCacheGone)
        for (size_t c = 0; c < kClasses; ++c) bytes += static_cast<size_t>(tCache.count[c]) * kBlockSizes[c];
#endif
    return bytes;
}
