// The order book at scale: merging order images drawn uniformly over a book
// of 10 to 1,000,000 orders, the host's GetOrder snapshot per order, how long
// one GetOrder keeps the worker from applying images, and the heap a stored
// order takes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "bench/support/BenchMessages.h"
#include "bench/support/BenchSupport.h"
#include "engine/KestrixInternals.h"
#include "kestrix/Kestrix.h"
#include "parsing/OrderImageParser.h"
#include "platform/StringBlockPool.h"
#include "store/StoreRows.h"

namespace {

// Order numbers of seven digits whatever the book's size, so an image of any
// order is the same text with other digits at the same place.
constexpr long kFirstOrderNo = 1000000;
constexpr size_t kOrderNoDigits = 7;
constexpr size_t kOrderNoAt = sizeof "image|ORD_1|6|" - 1;

// Fills store with orders kFirstOrderNo onwards through the parser; false
// when one was refused.
bool FillBook(COrderImageParser& parser, CDataStore& store, CStoreRows& rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (parser.Parse(CString(KxBenchOrderImage(kFirstOrderNo + static_cast<long>(i)))) != 0) return false;
        parser.Apply(store, rows);
    }
    return static_cast<size_t>(rows.orderRows.GetSize()) == count;
}

// Images of orders drawn uniformly from a book: one text whose order number
// is rewritten in place for each draw (the same few instructions at every
// book size).
class UniformImages {
public:
    explicit UniformImages(size_t orders) : m_orders(orders), m_text(KxBenchOrderImage(kFirstOrderNo, "2")) {}

    std::string_view Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        uint64_t n = static_cast<uint64_t>(kFirstOrderNo) + ((m_state >> 32) * m_orders >> 32);
        for (size_t d = kOrderNoDigits; d-- > 0; n /= 10) m_text[kOrderNoAt + d] = static_cast<char>('0' + n % 10);
        return m_text;
    }

private:
    uint64_t m_orders;
    std::string m_text;
    uint64_t m_state = 0x9E3779B97F4A7C15ull;
};

// Every merge finds its row: the book keeps its size. Checked on every repetition.
void BM_OrderMerge(benchmark::State& state) {
    const size_t orders = KxBenchScale(static_cast<size_t>(state.range(0)), std::min<size_t>(state.range(0), 1000));
    COrderImageParser parser;
    CStoreWithRows store;
    if (!FillBook(parser, store, store.rows, orders)) {
        state.SkipWithError("check failed: the book was not built");
        return;
    }
    UniformImages images(orders);
    size_t refused = 0;
    for (auto _ : state) {
        if (parser.Parse(CString(images.Next())) == 0)
            parser.Apply(store, store.rows);
        else
            ++refused;
    }
    if (refused != 0 || static_cast<size_t>(store.rows.orderRows.GetSize()) != orders)
        state.SkipWithError("check failed: an image was refused or a merge added a row");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OrderMerge)->Arg(10)->Arg(1000)->Arg(100000)->Arg(1000000)->ArgNames({"orders"});

void BM_GetOrderSnapshot(benchmark::State& state) {
    const size_t orders = KxBenchScale(static_cast<size_t>(state.range(0)), 100);
    CKestrix engine;
    COrderImageParser parser;
    if (!FillBook(parser, CKestrixInternals::Data(engine), CKestrixInternals::Rows(engine), orders)) {
        state.SkipWithError("check failed: the book was not built");
        return;
    }
    size_t wrong = 0;
    for (auto _ : state) {
        USER_QX_DATA::order out;
        wrong += engine.GetOrder(out) != 1 || static_cast<size_t>(out.rows.GetSize()) != orders;
        benchmark::DoNotOptimize(out.rows.GetData());
    }
    if (wrong != 0) state.SkipWithError("check failed: the snapshot lost orders");
    state.counters["orders"] = static_cast<double>(orders);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(orders));
}
BENCHMARK(BM_GetOrderSnapshot)->Arg(10000)->Arg(100000)->ArgNames({"orders"})->Unit(benchmark::kMicrosecond);

// The worker's stall: a thread applies images of the book's orders as the
// worker does while the host takes GetOrder snapshots, one after another
// with the worker's images between them. Before each image it takes and
// releases order.lock: when a snapshot holds it, the wait is timed, and
// stall_ns is the longest such wait, how long a snapshot kept the worker
// from applying (a lock taken at once waits nothing, so the machine's own
// preemption of the worker counts only while the lock is really held).
// apply_ns is the longest single parse and apply seen meanwhile, the
// lock's wait and every hiccup of the machine included, and apply_alone_ns
// the same over as many images with no snapshot taken: with two busy
// threads on the two pinned CPUs of a shared machine, the gap between these
// two is mostly time the scheduler gave to other programs.
void BM_GetOrderWorkerStall(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const size_t orders = KxBenchScale(static_cast<size_t>(state.range(0)), 100);
    CKestrix engine;
    CDataStore& store = CKestrixInternals::Data(engine);
    CStoreRows& rows = CKestrixInternals::Rows(engine);
    COrderImageParser parser;
    if (!FillBook(parser, store, rows, orders)) {
        state.SkipWithError("check failed: the book was not built");
        return;
    }
    std::atomic<bool> stop{false};
    std::atomic<long> applied{0};
    UniformImages images(orders);
    struct Longest {
        double wait = 0;
        double apply = 0;
    };
    auto longestApply = [&](long count) {  // count < 0: until stop
        Clock::duration wait{};
        Clock::duration apply{};
        for (long i = 0; count < 0 ? !stop.load(std::memory_order_relaxed) : i < count; ++i) {
            const Clock::time_point start = Clock::now();
            if (!store.order.lock.TryLock()) {  // a snapshot holds it
                store.order.lock.Lock();
                wait = std::max(wait, Clock::now() - start);
            }
            store.order.lock.Unlock();
            if (parser.Parse(CString(images.Next())) == 0) parser.Apply(store, rows);
            apply = std::max(apply, Clock::now() - start);
            applied.fetch_add(1, std::memory_order_relaxed);
        }
        return Longest{std::chrono::duration<double, std::nano>(wait).count(),
                       std::chrono::duration<double, std::nano>(apply).count()};
    };
    Longest during;
    std::thread worker([&] { during = longestApply(-1); });
    size_t wrong = 0;
    for (auto _ : state) {
        USER_QX_DATA::order out;
        wrong += engine.GetOrder(out) != 1 || static_cast<size_t>(out.rows.GetSize()) != orders;
        // The worker applies two images before the next snapshot, so a stall
        // is that of one GetOrder, not of several back to back.
        state.PauseTiming();
        const long seen = applied.load();
        while (applied.load() < seen + 2) std::this_thread::yield();
        state.ResumeTiming();
    }
    stop = true;
    worker.join();
    const long count = applied.load();
    const Longest alone = longestApply(count);
    if (wrong != 0 || rows.orderRows.GetSize() != static_cast<int>(orders))
        state.SkipWithError("check failed: a snapshot lost orders or a merge added a row");
    state.counters["stall_ns"] = during.wait;
    state.counters["apply_ns"] = during.apply;
    state.counters["apply_alone_ns"] = alone.apply;
    state.counters["applied"] = static_cast<double>(count);
}
BENCHMARK(BM_GetOrderWorkerStall)->Arg(100000)->ArgNames({"orders"})->UseRealTime()->Unit(benchmark::kMillisecond);

// Every heap byte in use (glibc's count of its arenas plus the blocks it
// mapped on its own, such as the row array and the index's buckets, less
// what the string pool holds free in its slabs) before and after the book
// is built, per order, the field text included. The parser is made before
// the first count so only the book is measured.
size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd - KxStringBlockFreeBytes();
}

size_t FieldText(const USER_QX_DATA::orderItem& o) {
    const CString* fields[] = {&o.orderNo, &o.contract,  &o.side,           &o.quantity, &o.price,
                               &o.status,  &o.tag33,     &o.filledQuantity, &o.tag39,    &o.tag501,
                               &o.tag25,   &o.condition, &o.tag1118,        &o.tag400,   &o.tag23,
                               &o.tag122,  &o.tag42,     &o.tag40,          &o.tag41,    &o.tag490};
    size_t total = 0;
    for (const CString* field : fields) total += static_cast<size_t>(field->GetLength());
    return total;
}

void BM_MemoryPerOrder(benchmark::State& state) {
    const size_t orders = KxBenchScale(100000, 1000);
    for (auto _ : state) {
        COrderImageParser parser;
        auto store = std::make_unique<CStoreWithRows>();
        const size_t before = HeapInUse();
        if (!FillBook(parser, *store, store->rows, orders)) {
            state.SkipWithError("check failed: the book was not built");
            return;
        }
        const size_t after = HeapInUse();
        size_t text = 0;
        for (int i = 0; i < store->rows.orderRows.GetSize(); ++i) text += FieldText(store->rows.orderRows[i]);
        state.counters["bytes_per_order"] = static_cast<double>(after - before) / static_cast<double>(orders);
        state.counters["text_per_order"] = static_cast<double>(text) / static_cast<double>(orders);
    }
}
BENCHMARK(BM_MemoryPerOrder)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
