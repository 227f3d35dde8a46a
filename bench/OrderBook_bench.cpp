// The order book at scale: merging an order image into a book of 10 to
// 100,000 orders, the host's GetOrder snapshot of 10,000 orders, and the
// memory a stored order takes beyond its field text.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "bench/support/BenchMessages.h"
#include "bench/support/BenchSupport.h"
#include "engine/KestrixInternals.h"
#include "kestrix/Kestrix.h"
#include "parsing/OrderImageParser.h"

namespace {

// Fills store with orders 1..count through the parser; false when one was refused.
bool FillBook(COrderImageParser& parser, CDataStore& store, size_t count) {
    for (size_t i = 1; i <= count; ++i) {
        if (parser.Parse(CString(KxBenchOrderImage(static_cast<long>(i)))) != 0) return false;
        parser.Apply(store);
    }
    return static_cast<size_t>(store.order.rows.GetSize()) == count;
}

// One image of an order already in the book, cycling through the book, so
// the book keeps its size and every merge has to find its row.
void BM_OrderMerge(benchmark::State& state) {
    const size_t orders = static_cast<size_t>(state.range(0));
    COrderImageParser parser;
    CDataStore store;
    if (!FillBook(parser, store, orders)) {
        state.SkipWithError("check failed: the book was not built");
        return;
    }
    // The images of a few hundred orders spread over the book, made up front.
    std::vector<CString> images;
    for (size_t i = 0; i < 256; ++i)
        images.emplace_back(KxBenchOrderImage(static_cast<long>(1 + i * 7919 % orders), i % 2 ? "2" : "1"));
    size_t at = 0;
    for (auto _ : state) {
        if (parser.Parse(images[at]) == 0) parser.Apply(store);
        at = (at + 1) % images.size();
    }
    if (static_cast<size_t>(store.order.rows.GetSize()) != orders)
        state.SkipWithError("check failed: a merge added a row");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OrderMerge)->Arg(10)->Arg(1000)->Arg(100000)->ArgNames({"orders"});

void BM_GetOrderSnapshot(benchmark::State& state) {
    const size_t orders = KxBenchScale(static_cast<size_t>(state.range(0)), 100);
    CKestrix engine;
    COrderImageParser parser;
    if (!FillBook(parser, CKestrixInternals::Data(engine), orders)) {
        state.SkipWithError("check failed: the book was not built");
        return;
    }
    for (auto _ : state) {
        USER_QX_DATA::order out;
        engine.GetOrder(out);
        if (static_cast<size_t>(out.rows.GetSize()) != orders) {
            state.SkipWithError("check failed: the snapshot lost orders");
            break;
        }
        benchmark::DoNotOptimize(out.rows.GetData());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(orders));
}
BENCHMARK(BM_GetOrderSnapshot)->Arg(10000)->ArgNames({"orders"})->Unit(benchmark::kMicrosecond);

size_t FieldText(const USER_QX_DATA::orderItem& o) {
    const CString* fields[] = {&o.orderNo, &o.contract,  &o.side,           &o.quantity, &o.price,
                               &o.status,  &o.tag33,     &o.filledQuantity, &o.tag39,    &o.tag501,
                               &o.tag25,   &o.condition, &o.tag1118,        &o.tag400,   &o.tag23,
                               &o.tag122,  &o.tag42,     &o.tag40,          &o.tag41,    &o.tag490};
    size_t total = 0;
    for (const CString* field : fields) total += static_cast<size_t>(field->GetLength());
    return total;
}

// Heap in use (glibc's count) before and after 100,000 distinct orders are
// merged, less the characters of their fields, per order. The parser is made
// before the first count so only the book is measured.
void BM_MemoryPerOrder(benchmark::State& state) {
    const size_t orders = KxBenchScale(100000, 1000);
    for (auto _ : state) {
        COrderImageParser parser;
        auto store = std::make_unique<CDataStore>();
        const size_t before = mallinfo2().uordblks;
        if (!FillBook(parser, *store, orders)) {
            state.SkipWithError("check failed: the book was not built");
            return;
        }
        const size_t after = mallinfo2().uordblks;
        size_t text = 0;
        for (int i = 0; i < store->order.rows.GetSize(); ++i) text += FieldText(store->order.rows[i]);
        state.counters["bytes_per_order"] =
            (static_cast<double>(after - before) - static_cast<double>(text)) / static_cast<double>(orders);
        state.counters["text_per_order"] = static_cast<double>(text) / static_cast<double>(orders);
    }
}
BENCHMARK(BM_MemoryPerOrder)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

}  // namespace
