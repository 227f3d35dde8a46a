// The peer: QuickFIX parsing an ExecutionReport from a string, with no data
// dictionary. The message has as many fields (header and trailer included)
// as the order image has tag/value pairs, so per message and per field
// compare alike.
#include <benchmark/benchmark.h>
#include <quickfix/FieldNumbers.h>
#include <quickfix/Message.h>

#include <cstdio>
#include <string>

namespace {

// Fields of the order image's count: 8, 9 and 10 around sixteen body fields.
const int kFieldCount = 19;

// The header's length and the trailer's checksum are computed so the message
// is well formed.
std::string MakeExecutionReport() {
    const std::string fields[] = {
        "35=8",  "49=ITS",    "56=ACC001", "37=100001", "11=A1",     "17=E1",
        "150=0", "39=0",      "55=IF2701", "54=1",      "38=2",      "44=3810.2",
        "14=0",  "40=2",      "15=HKD",    "58=ok",
    };
    std::string body;
    for (const std::string& field : fields) body += field + '\x01';
    std::string message =
        "8=FIX.4.4\x01"
        "9=" +
        std::to_string(body.size()) + '\x01' + body;
    unsigned sum = 0;
    for (unsigned char c : message) sum += c;
    char trailer[16];
    std::snprintf(trailer, sizeof trailer, "10=%03u\x01", sum % 256);
    return message + trailer;
}

int FieldCount(const std::string& text) {
    int count = 0;
    for (char c : text) count += c == '\x01';
    return count;
}

// A parse that drops fields must not pass as fast: checked on every repetition.
bool ParsedRight(const FIX::Message& message) {
    return message.getField(FIX::FIELD::OrderID) == "100001" && message.getField(FIX::FIELD::Price) == "3810.2" &&
           message.getField(FIX::FIELD::Text) == "ok";
}

void BM_Peer_QuickFixParseExecutionReport(benchmark::State& state) {
    const std::string text = MakeExecutionReport();
    if (FieldCount(text) != kFieldCount) {
        state.SkipWithError("check failed: the ExecutionReport has the wrong field count");
        return;
    }
    for (auto _ : state) {
        FIX::Message message(text, false);
        benchmark::DoNotOptimize(message);
    }
    if (!ParsedRight(FIX::Message(text, true)))
        state.SkipWithError("check failed: the ExecutionReport parsed wrong");
    state.counters["fields"] = kFieldCount;
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Peer_QuickFixParseExecutionReport);

}  // namespace
