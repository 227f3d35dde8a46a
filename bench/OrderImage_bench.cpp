/*
 * Times two costs of the order store: one image text going through Parse and Apply, and the rows
 * being copied out under the order lock. Both benchmarks first fill a local store through the same
 * kind of parser, outside the timed loop. Apply is given no text, so it relies on the Parse just
 * before it on the same parser.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "parsing/OrderImageParser.h"

namespace {

// Image(7, 2) starts with image|ORD_7|6|100000007| and carries 5|2. The offset keeps the number at
// nine digits for each book size used here.
std::string Image(int orderNo, int status) {
    return "image|ORD_" + std::to_string(orderNo) + "|6|" + std::to_string(100000000 + orderNo) +
           "|0|ESZ4|11|0|4|3|3|4125.25|5|" + std::to_string(status) +
           "|33|x|34|1|39|0|501|y|25|ok|440||400|20240611|23|USD|122|z|42|w|40|2|41|v|490|u|";
}

// A book of `orders` distinct orders, then images updating random ones of
// them: Parse and Apply as the worker runs them.
void BM_OrderImageApply(benchmark::State& state) {
    const int orders = static_cast<int>(state.range(0));
    CDataStore store;
    COrderImageParser parser;
    for (int i = 0; i < orders; ++i) {
        parser.Parse(CString(Image(i, 1)));
        parser.Apply(store);
    }
    // The fixed seed gives every run the same picks.
    std::mt19937 random(1);
    std::uniform_int_distribution<int> pick(0, orders - 1);
    std::vector<CString> images;
    // Built ahead so that making the text is not timed. 4096 is a power of two, so the mask below
    // wraps the index: 4096 & 4095 is 0.
    for (int i = 0; i < 4096; ++i) images.emplace_back(Image(pick(random), 2));
    size_t next = 0;
    for (auto _ : state) {
        const CString& image = images[next++ & 4095];
        parser.Parse(image);
        parser.Apply(store);
    }
    state.SetItemsProcessed(state.iterations());
    benchmark::DoNotOptimize(store.order.rows.GetSize());
}
BENCHMARK(BM_OrderImageApply)->Arg(10)->Arg(1000)->Arg(100000);

// The copy a GetOrder snapshot makes of a 10,000-order book under order.lock.
void BM_OrderSnapshot(benchmark::State& state) {
    CDataStore store;
    COrderImageParser parser;
    for (int i = 0; i < 10000; ++i) {
        parser.Parse(CString(Image(i, 1)));
        parser.Apply(store);
    }
    for (auto _ : state) {
        USER_QX_DATA::order copy;
        {
            // The copy is declared outside this block, so it is destroyed after the lock is
            // released.
            CLockGuard guard(store.order.lock);
            copy.rows.Copy(store.order.rows);
            copy.id = store.order.id;
        }
        benchmark::DoNotOptimize(copy.rows.GetData());
    }
    // Counts rows, not snapshots.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_OrderSnapshot);

}  // namespace
