// Parse-and-apply throughput of the messages the worker sees most, through the
// registry as the dispatcher uses it. Items per second = messages per second.
#include <benchmark/benchmark.h>

#include "kestrix/DataStore.h"
#include "parsing/ParserRegistry.h"

namespace {

void ParseApply(benchmark::State& state, const char* routingName, const char* message) {
    CParserRegistry registry;
    CDataStore store;
    CReplyParser* parser = registry.FindParser(routingName);
    const CString text(message);
    for (auto _ : state) {
        if (parser->Parse(text) == 0) parser->Apply(store);
        benchmark::DoNotOptimize(store.replyState);
    }
    state.SetItemsProcessed(state.iterations());
}

void FindAndParseApply(benchmark::State& state, const char* routingName, const char* message) {
    CParserRegistry registry;
    CDataStore store;
    const CString text(message);
    for (auto _ : state) {
        CReplyParser* parser = registry.FindParser(routingName);
        if (parser->Parse(text) == 0) parser->Apply(store);
        benchmark::DoNotOptimize(store.replyState);
    }
    state.SetItemsProcessed(state.iterations());
}

constexpr const char* kSession =
    "session|39|0|25|ok|0|8F3A2C11D0|13|TRADER01|22|1|191|HK|200|x|201|OEStopL|202|OEEnhanced|203|OEAO|204|OEFOK|"
    "205|OEFAK|206|OEMarketOrder|";
constexpr const char* kAccountSummary =
    "queryaccount|155|1250000.00|156|980000.50|185|0|186|12000|604|0|996|1|606|0|468|1250000.00|607|HKD|";
constexpr const char* kAccountImage =
    "image|ACCT_HKD|23|HKD|155|1250000.00|156|980000.50|185|0|186|12000|604|0|996|1|606|0|468|1250000.00|607|0|";
constexpr const char* kCustomQuery = "customquery|1/1|457|GetMarginRatio|0|HSIF5|609|0.125|";

}  // namespace

BENCHMARK_CAPTURE(ParseApply, session, "session", kSession);
BENCHMARK_CAPTURE(ParseApply, account_summary, "queryaccount", kAccountSummary);
BENCHMARK_CAPTURE(ParseApply, account_image, "image|ACC", kAccountImage);
BENCHMARK_CAPTURE(ParseApply, customquery, "customquery", kCustomQuery);
BENCHMARK_CAPTURE(FindAndParseApply, account_image_with_lookup, "image|ACC", kAccountImage);
