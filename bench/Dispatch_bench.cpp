// Dispatching received items as the worker does: one pass over the item, each
// message routed by name through the registry, parsed and applied. Items of
// order images of a small book, every other message one no parser takes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/support/BenchMessages.h"
#include "engine/ProtocolHandler.h"
#include "store/StoreRows.h"

namespace {

void BM_DispatchItem(benchmark::State& state) {
    const int messages = static_cast<int>(state.range(0));
    CString item;
    for (int i = 0; i < messages; ++i) {
        const std::string line = i % 2 == 0 ? KxBenchOrderImage(1 + (i / 2) % 8) : std::string("other|0|x|");
        item += std::string_view(line);
        item += "\r\n";
    }
    CProtocolHandler handler;
    CStoreWithRows store;
    handler.Dispatch(item, store, store.rows, nullptr);
    if (store.rows.orderRows.GetSize() != std::min(8, (messages + 1) / 2) || store.dataId != 1) {
        state.SkipWithError("check failed: the item's order images were not applied");
        return;
    }
    for (auto _ : state) handler.Dispatch(item, store, store.rows, nullptr);
    state.SetItemsProcessed(state.iterations() * messages);
}
BENCHMARK(BM_DispatchItem)->Arg(1)->Arg(16)->Arg(256)->Arg(4096);

}  // namespace
