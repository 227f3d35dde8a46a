// The peer: QuickFIX parsing an ExecutionReport of about the size of an order
// image (the same twenty-odd fields) from a string, with no data dictionary.
#include <benchmark/benchmark.h>
#include <quickfix/FieldNumbers.h>
#include <quickfix/Message.h>

#include <string>

namespace {

// Body fields of an ExecutionReport; the header's length and the trailer's
// checksum are computed so the message is well formed.
std::string MakeExecutionReport() {
    const std::string fields[] = {
        "35=8",      "34=12",     "49=ITS",    "52=20260102-03:04:05.006",
        "56=ACC001", "37=100001", "11=A1",     "17=E1",
        "150=0",     "39=0",      "55=IF2701", "54=1",
        "38=2",      "44=3810.2", "32=0",      "31=0",
        "151=2",     "14=0",      "6=0",       "40=2",
        "59=0",      "15=HKD",    "1=ACC001",  "58=ok",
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

void BM_Peer_QuickFixParseExecutionReport(benchmark::State& state) {
    const std::string text = MakeExecutionReport();
    {
        // Checked once: a parse that drops fields must not pass as fast.
        FIX::Message message(text, true);
        if (message.getField(FIX::FIELD::OrderID) != "100001" || message.getField(FIX::FIELD::Price) != "3810.2") {
            state.SkipWithError("check failed: the ExecutionReport parsed wrong");
            return;
        }
    }
    for (auto _ : state) {
        FIX::Message message(text, false);
        benchmark::DoNotOptimize(message);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Peer_QuickFixParseExecutionReport);

}  // namespace
