// A long run of messages of one kind, each with its own key, dispatched by
// one worker-side handler into one store: the work per message must not grow
// with the number of messages already applied. The input is a message; every
// "@" in it becomes the message's sequence number (so order numbers, currency
// codes, keywords and page numbers differ from message to message). The run
// is timed at two lengths; when the time per message of the long run is more
// than kSlack times that of the short one, three times over, the input is a
// finding (a scan of the stored messages per message shows as about 16).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ProtocolHandler.h"
#include "kestrix/DataStore.h"
#include "tests/fuzz/FuzzTarget.h"
#include "store/StoreRows.h"

namespace {

constexpr int kShortRun = 1000;
constexpr int kLongRun = 16000;
// A linear cost keeps the ratio near 1 (caches, more so on a busy machine,
// make it up to about 3); a cost that grows with what is stored makes it
// about kLongRun / kShortRun.
constexpr double kSlack = 6.0;
// Below this the long run is too short to judge against timer noise.
constexpr double kLeastJudgedSeconds = 0.02;
constexpr int kAttempts = 3;

// The message with every "@" replaced by seq, ended by CR LF.
std::string Numbered(std::string_view pattern, int seq) {
    std::string message;
    const std::string number = std::to_string(seq);
    for (char c : pattern) {
        if (c == '@')
            message += number;
        else
            message += c;
    }
    if (message.size() < 2 || message.compare(message.size() - 2, 2, "\r\n") != 0) message += "\r\n";
    return message;
}

// Seconds the handler takes per message over count messages into a fresh store.
double SecondsPerMessage(std::string_view pattern, int count) {
    CProtocolHandler worker;
    CStoreWithRows store;
    std::vector<CString> items;
    items.reserve(static_cast<size_t>(count));
    for (int seq = 1; seq <= count; ++seq) items.emplace_back(Numbered(pattern, seq));
    const auto start = std::chrono::steady_clock::now();
    for (const CString& item : items) worker.Dispatch(item, store, store.rows, nullptr);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count() / count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view pattern(reinterpret_cast<const char*>(data), size);
    // One message: what follows a line end or an item separator is not part of it.
    pattern = pattern.substr(0, std::min(pattern.find('\n'), pattern.find('\x1e')));
    if (pattern.empty() || pattern.size() > 512) return 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const double shortRun = SecondsPerMessage(pattern, kShortRun);
        const double longRun = SecondsPerMessage(pattern, kLongRun);
        if (longRun * kLongRun < kLeastJudgedSeconds || longRun <= kSlack * shortRun) return 0;
        std::fprintf(stderr, "growth: %.0f ns per message after %d, %.0f ns after %d\n", shortRun * 1e9, kShortRun,
                     longRun * 1e9, kLongRun);
    }
    KX_FUZZ_CHECK(!"the time per message grows with the messages applied");
    return 0;
}
