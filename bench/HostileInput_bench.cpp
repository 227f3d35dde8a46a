// Server input built to make the worker's work grow faster than the input:
// a session reply carrying a mebibyte of distinct unknown keywords, and
// account images for 100,000 distinct currencies. Each must apply in a time
// proportional to its size.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchSupport.h"
#include "kestrix/DataStore.h"
#include "parsing/AccountImageParser.h"
#include "parsing/SessionParser.h"
#include "store/StoreRows.h"

namespace {

// A session reply of distinct unknown keywords, about bytes long, followed by
// one order type so the check sees that the whole reply was read.
CString SessionReplyOfUnknownKeywords(size_t bytes) {
    std::string text = "session|0|S1|13|U1|";
    for (long i = 0; text.size() < bytes; ++i) text += "201|K" + std::to_string(i) + "|";
    text += "201|OEFAK|";
    return CString(text);
}

void BM_SessionReplyUnknownKeywords(benchmark::State& state) {
    const CString reply = SessionReplyOfUnknownKeywords(KxBenchScale(1 << 20, 1 << 14));
    for (auto _ : state) {
        CSessionParser parser;
        CStoreWithRows store;
        if (parser.Parse(reply) != 0 || parser.Apply(store, store.rows) != 0 || store.session.orderTypes.GetCount() != 1) {
            state.SkipWithError("check failed: the reply was not applied");
            return;
        }
        // A second reply on the same parser: what the first left must not make it dearer.
        if (parser.Parse(reply) != 0 || parser.Apply(store, store.rows) != 0 || store.session.id != 2) {
            state.SkipWithError("check failed: the second reply was not applied");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * reply.GetLength());
}
BENCHMARK(BM_SessionReplyUnknownKeywords)->Unit(benchmark::kMillisecond);

// Account images for count distinct currency codes, each once.
void BM_AccountImagesManyCurrencies(benchmark::State& state) {
    const size_t count = KxBenchScale(100000, 1000);
    std::vector<CString> images;
    images.reserve(count);
    for (size_t i = 0; i < count; ++i) images.emplace_back(("image|ACCT|23|C" + std::to_string(i) + "|156|1|").c_str());
    for (auto _ : state) {
        // A fresh parser and store each time, made and freed outside the measured part.
        state.PauseTiming();
        auto parser = std::make_unique<CAccountImageParser>();
        auto store = std::make_unique<CStoreWithRows>();
        state.ResumeTiming();
        for (const CString& image : images)
            if (parser->Parse(image) == 0) parser->Apply(*store, store->rows);
        state.PauseTiming();
        const bool oneEach = static_cast<size_t>(store->rows.currencies.GetSize()) == count;
        parser.reset();
        store.reset();
        state.ResumeTiming();
        if (!oneEach) {
            state.SkipWithError("check failed: not one entry per currency");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_AccountImagesManyCurrencies)->Unit(benchmark::kMillisecond);

}  // namespace
