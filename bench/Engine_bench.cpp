// The engine end to end over loopback, plain mode, logging on as always:
// the blocking round trip (DoBlockAction answered by the broker) and inbound
// throughput (order images pushed by a raw sender until the host sees the last).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchMessages.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/LoopbackBroker.h"
#include "bench/support/RoundTripTimes.h"
#include "engine/KestrixInternals.h"
#include "kestrix/Kestrix.h"
#include "store/OrderBook.h"
#include "store/StoreRows.h"

namespace {

using Clock = std::chrono::steady_clock;

// A started, logged-in engine on a broker; null (and the reason) when the
// engine could not log in.
std::unique_ptr<CKestrix> LoggedIn(CLoopbackBroker& broker, const char*& why) {
    if (!broker.Listening()) {
        why = "no loopback port";
        return nullptr;
    }
    auto engine = std::make_unique<CKestrix>();
    engine->SetTimeOut(5000);
    if (engine->Start(0) != 1) {
        why = "the engine did not start";
        return nullptr;
    }
    CAction_CreatSession login;
    login.m_userId = "user01";
    login.m_password = "secret";
    if (engine->Login(login, "127.0.0.1", broker.SsmPort(), "127.0.0.1", broker.ItsPort(), "", 0) != 1) {
        why = "login failed: server connections or login not in this build";
        return nullptr;
    }
    return engine;
}

// A verify: the one kind of blocking call whose answer (the SSM's session
// reply) is copied back, so DoBlockAction returns 1 exactly when it came. A
// query's answer goes to the store only and its call returns 0 either way.
void BM_BlockingRoundTrip(benchmark::State& state) {
    CLoopbackBroker broker("");
    const char* why = "";
    std::unique_ptr<CKestrix> engine = LoggedIn(broker, why);
    if (!engine) {
        state.SkipWithError(why);
        return;
    }
    const size_t calls = KxBenchScale(10000, 200);
    CRoundTripTimes times;
    times.Reserve(calls);
    for (auto _ : state) {
        times.Clear();
        for (size_t i = 0; i < calls; ++i) {
            CAction_Verify verify;
            verify.m_sessionId = "S123456";
            verify.m_userId = "user01";
            const Clock::time_point start = Clock::now();
            const int answered = engine->DoBlockAction(verify);
            times.Add(start);
            if (answered != 1 || verify.m_done != 1) {
                state.SkipWithError("check failed: a blocking call was not answered");
                engine->Stop();
                return;
            }
        }
    }
    times.Report(state);
    state.counters["calls"] = static_cast<double>(calls);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * calls));
    engine->StopNet();
    engine->Stop();
}
// One pass of the calls per repetition; the repetitions are the run's own
// (interleaved with the others), each on a fresh engine and broker.
BENCHMARK(BM_BlockingRoundTrip)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Images over a book of 1,000 orders, then one of a new order that marks the
// end. Chunks hold whole messages only, so none is cut by the sender.
struct InboundStream {
    size_t images = 0;
    size_t bytes = 0;
    std::vector<std::string> chunks{1};
};

InboundStream MakeStream(size_t images) {
    InboundStream stream;
    stream.images = images;
    auto add = [&](const std::string& line) {
        if (stream.chunks.back().size() + line.size() > 60000) stream.chunks.emplace_back();
        stream.chunks.back() += line;
        stream.bytes += line.size();
    };
    for (size_t i = 0; i < images; ++i) add(KxBenchOrderImage(static_cast<long>(1 + i % 1000)) + "\r\n");
    add(KxBenchOrderImage(999999999) + "\r\n");
    return stream;
}

// order.id after count images from a reset book: 1..32001, then 1 again.
int ExpectedOrderId(size_t count) { return count == 0 ? 0 : static_cast<int>((count - 1) % 32001) + 1; }

void BM_InboundThroughput(benchmark::State& state) {
    // Made once for all repetitions (not timed either way).
    static const InboundStream stream = MakeStream(KxBenchScale(1000000, 10000));
    const size_t images = stream.images;
    const std::vector<std::string>& chunks = stream.chunks;
    CLoopbackBroker broker("");
    const char* why = "";
    std::unique_ptr<CKestrix> engine = LoggedIn(broker, why);
    if (!engine) {
        state.SkipWithError(why);
        return;
    }
    CDataStore& store = CKestrixInternals::Data(*engine);
    CStoreRows& rows = CKestrixInternals::Rows(*engine);
    for (auto _ : state) {
        engine->InitData();
        const Clock::time_point start = Clock::now();
        std::thread sender([&] { broker.PushToIts(chunks); });
        bool seen = false;
        const Clock::time_point limit = start + std::chrono::seconds(120);
        while (!seen && Clock::now() < limit) {
            {
                CLockGuard guard(store.order.lock);
                seen = KxFindOrderRow(rows, CString("999999999")) >= 0;
            }
            if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        sender.join();
        state.SetIterationTime(seconds);
        int count, id;
        {
            CLockGuard guard(store.order.lock);
            count = rows.orderRows.GetSize();
            id = store.order.id;
        }
        if (!seen || count != 1001 || id != ExpectedOrderId(images + 1)) {
            state.SkipWithError(!seen ? "check failed: the last image never arrived"
                                      : "check failed: images were lost or cut");
            break;
        }
        state.counters["msgs/s"] = static_cast<double>(images + 1) / seconds;
        state.counters["MB/s"] = static_cast<double>(stream.bytes) / seconds / 1e6;
    }
    engine->StopNet();
    engine->Stop();
}
// One pass of the stream per repetition, the run's repetitions as for the
// round trip: the ratio to the in-memory rate is taken repetition by repetition.
BENCHMARK(BM_InboundThroughput)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
