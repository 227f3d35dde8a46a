// Parse and apply, per message kind: what the worker does for one message
// once it has found its parser (the message copied into a string, parsed,
// applied to the store). The floor is the parser's own scan of the same text.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMessages.h"
#include "bench/support/BenchParsers.h"
#include "engine/EventHook.h"
#include "engine/LiveRefresh.h"
#include "engine/ParserNotes.h"
#include "engine/ReloadWatch.h"
#include "kestrix/DataStore.h"
#include "store/StoreRows.h"

namespace {

void BM_ParseApply(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const std::string_view message = KxBenchMessage(kind);
    std::unique_ptr<CReplyParser> parser = KxBenchParser(kind);
    CStoreWithRows store;
    size_t refused = 0;
    for (auto _ : state) {
        if (parser->Parse(CString(message)) != 0 || parser->Apply(store, store.rows) != 0) ++refused;
    }
    if (refused != 0 || store.replyState == 0)
        state.SkipWithError("check failed: the message was not accepted and applied");
    state.counters["fields"] = static_cast<double>(KxBenchPairCount(kind));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseApply)->DenseRange(0, kBenchKindCount - 1)->ArgNames({"kind"});

// As above, with an engine's parser notes beside the rows, as the worker's
// store has them: what the parsers tell beside the store is in the figure.
// The order image and the position page are the kinds that tell.
void BM_ParseApplyTold(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const std::string_view message = KxBenchMessage(kind);
    std::unique_ptr<CReplyParser> parser = KxBenchParser(kind);
    CStoreWithRows store;
    CEventHookSlot events;
    CReloadWatch reloadWatch;
    CLiveRefresh liveRefresh;
    CParserNotes notes(events, reloadWatch, liveRefresh);
    store.rows.notes = &notes;
    size_t refused = 0;
    for (auto _ : state) {
        if (parser->Parse(CString(message)) != 0 || parser->Apply(store, store.rows) != 0) ++refused;
    }
    if (refused != 0 || store.replyState == 0)
        state.SkipWithError("check failed: the message was not accepted and applied");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseApplyTold)->Arg(kBenchOrderImage)->Arg(kBenchPositionPage)->ArgNames({"kind"});

}  // namespace
