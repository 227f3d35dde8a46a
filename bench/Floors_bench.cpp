// Floors: what the hardware and the kernel allow for the engine's hot paths,
// measured in the same run as the engine's own figures.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "bench/support/BenchMessages.h"
#include "bench/support/RoundTripTimes.h"
#include "parsing/ReplyScan.h"

namespace {

// The parser's own scan of the message's head and of every tag/value pair,
// tag numbers read, nothing stored: the tightest loop that reads the tokens
// a parser reads. The pair count is checked on every repetition.
void BM_Floor_RawTokenize(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const std::string_view msg = KxBenchMessage(kind);
    const bool hasHeader = kind == kBenchOrderImage || kind == kBenchPositionPage;
    const size_t expected = KxBenchPairCount(kind);
    size_t wrong = 0;
    for (auto _ : state) {
        KxMessageHead head;
        size_t pairs = 0;
        const bool closed = KxScanHead(msg, nullptr, hasHeader, head) &&
                            KxScanPairs(msg, head.position, [&](int tag, std::string_view value) {
                                benchmark::DoNotOptimize(tag);
                                benchmark::DoNotOptimize(value);
                                ++pairs;
                            });
        wrong += !closed || pairs != expected;
    }
    if (wrong != 0) state.SkipWithError("check failed: the scan did not read every pair");
    state.counters["fields"] = static_cast<double>(expected);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Floor_RawTokenize)->DenseRange(0, kBenchKindCount - 1)->ArgNames({"msg"});

// A connected loopback TCP pair.
struct LoopbackPair {
    int a = -1, b = -1;
    LoopbackPair() {
        int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
        listen(listener, 1);
        a = socket(AF_INET, SOCK_STREAM, 0);
        connect(a, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        b = accept(listener, nullptr, nullptr);
        close(listener);
        int one = 1;
        setsockopt(a, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        setsockopt(b, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~LoopbackPair() {
        close(a);
        close(b);
    }
};

bool ReadExactly(int fd, char* buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = recv(fd, buf + got, n - got, 0);
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

// 63 characters and a line feed: one 64-byte request line.
const char kLine[] = "ORD|add|0|IF2701|10|A1|11|0|4|1|3|3800|40|2|191||400|Z|510|x|..\n";
static_assert(sizeof kLine == 65);

// Direct ping-pong: the echo thread reads and answers on the same thread.
void BM_Floor_LoopbackPingPong_Direct(benchmark::State& state) {
    LoopbackPair pair;
    std::thread echo([&] {
        char buf[64];
        while (ReadExactly(pair.b, buf, 64)) send(pair.b, buf, 64, MSG_NOSIGNAL);
    });
    char buf[64];
    CRoundTripTimes times;
    for (auto _ : state) {
        const CRoundTripTimes::Clock::time_point start = CRoundTripTimes::Clock::now();
        send(pair.a, kLine, 64, MSG_NOSIGNAL);
        ReadExactly(pair.a, buf, 64);
        times.Add(start);
    }
    shutdown(pair.a, SHUT_RDWR);
    echo.join();
    times.Report(state);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Floor_LoopbackPingPong_Direct)->UseRealTime();

// The engine's own path: a receive thread hands each reply to a worker through
// a mutex and condition variable, and the worker wakes the waiting thread.
void BM_Floor_LoopbackPingPong_TwoHops(benchmark::State& state) {
    LoopbackPair pair;
    std::thread echo([&] {
        char buf[64];
        while (ReadExactly(pair.b, buf, 64)) send(pair.b, buf, 64, MSG_NOSIGNAL);
    });
    std::mutex m;
    std::condition_variable toWorker, toCaller;
    long queued = 0, dispatched = 0;
    bool stop = false;
    std::thread receiver([&] {
        char buf[64];
        while (ReadExactly(pair.a, buf, 64)) {
            std::lock_guard<std::mutex> g(m);
            ++queued;
            toWorker.notify_one();
        }
        std::lock_guard<std::mutex> g(m);
        stop = true;
        toWorker.notify_one();
    });
    std::thread worker([&] {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            toWorker.wait(lock, [&] { return queued > dispatched || stop; });
            if (queued > dispatched) {
                ++dispatched;
                toCaller.notify_one();
            } else if (stop) {
                return;
            }
        }
    });
    long expected = 0;
    CRoundTripTimes times;
    for (auto _ : state) {
        const CRoundTripTimes::Clock::time_point start = CRoundTripTimes::Clock::now();
        send(pair.a, kLine, 64, MSG_NOSIGNAL);
        ++expected;
        {
            std::unique_lock<std::mutex> lock(m);
            toCaller.wait(lock, [&] { return dispatched >= expected; });
        }
        times.Add(start);
    }
    shutdown(pair.a, SHUT_RDWR);
    shutdown(pair.b, SHUT_RDWR);
    echo.join();
    receiver.join();
    worker.join();
    if (dispatched != expected) state.SkipWithError("check failed: lost a reply");
    times.Report(state);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Floor_LoopbackPingPong_TwoHops)->UseRealTime();

// Open, append a 60-byte record and close, on the disk the logs use.
void BM_Floor_FileOpenAppendClose(benchmark::State& state) {
    char path[] = "/tmp/kestrix-floor-XXXXXX";
    int fd = mkstemp(path);
    close(fd);
    char record[60];
    std::memset(record, 'r', sizeof record);
    for (auto _ : state) {
        FILE* f = std::fopen(path, "ab");
        std::fwrite(record, 1, sizeof record, f);
        std::fclose(f);
    }
    std::remove(path);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Floor_FileOpenAppendClose);

}  // namespace
