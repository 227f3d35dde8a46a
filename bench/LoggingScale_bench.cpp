// The logs under load, measured side by side in one process: 1, 4, 16 and 64
// engines each doing blocking calls against its own loopback broker, with
// logging on and off, and the floor beside them (as many seats of the same
// threads passing the same bytes with no engine), the three configurations
// of an engine count taken in turn in short slices, round after round; and a record write against the
// open/append/close floor. Each figure is the median over rounds; *_min and
// *_max give the spread.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchMessages.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/LoopbackBroker.h"
#include "bench/support/PingPongSeat.h"
#include "engine/ProtocolHandler.h"
#include "kestrix/Kestrix.h"
#include "logging/EncryptedLog.h"
#include "logging/EventLog.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path BenchFolder(const char* name) {
    fs::path folder = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
    fs::create_directories(folder);
    return folder;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The q-quantile (0..1) of sorted values.
double Quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0;
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())))];
}

// Median, lowest and highest of a figure's rounds as counters name, name_min, name_max.
void ReportSpread(benchmark::State& state, const std::string& name, const std::vector<double>& rounds) {
    if (rounds.empty()) return;
    state.counters[name] = Median(rounds);
    state.counters[name + "_min"] = *std::min_element(rounds.begin(), rounds.end());
    state.counters[name + "_max"] = *std::max_element(rounds.begin(), rounds.end());
}

// One engine logged in to its own broker.
struct Seat {
    std::unique_ptr<CLoopbackBroker> broker;
    std::unique_ptr<CKestrix> engine;
};

bool LogIn(Seat& seat) {
    seat.broker = std::make_unique<CLoopbackBroker>("");
    if (!seat.broker->Listening()) return false;
    seat.engine = std::make_unique<CKestrix>();
    seat.engine->SetTimeOut(5000);
    if (seat.engine->Start(0) != 1) return false;
    CAction_CreatSession login;
    login.m_userId = "user01";
    login.m_password = "secret";
    return seat.engine->Login(login, "127.0.0.1", seat.broker->SsmPort(), "127.0.0.1", seat.broker->ItsPort(), "",
                              0) == 1;
}

CAction_Verify VerifyAction() {
    CAction_Verify verify;
    verify.m_sessionId = "S123456";
    verify.m_userId = "user01";
    return verify;
}

bool CallEngine(CKestrix& engine) {
    CAction_Verify verify = VerifyAction();
    return engine.DoBlockAction(verify) == 1 && verify.m_done == 1;
}

// The floor's bytes are the engine's: the request line it sends for the
// call, and the broker's reply.
std::string VerifyRequestLine() {
    CDataStore store;
    CProtocolHandler handler;
    CAction_Verify verify = VerifyAction();
    return std::string(handler.ComposeRequest(verify, store).View());
}

std::string SessionReplyLine() { return std::string(KxBenchMessage(kBenchSessionReply)) + "\r\n"; }

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

struct Phase {
    double callsPerSecond = 0;
    double medianNs = 0;
    double p90Ns = 0;   // the tail the median leaves out: calls that waited behind others
    double meanNs = 0;
    double cpuNsPerCall = 0;  // the whole process's CPU time (servers included) per call
    bool failed = false;
};

// What one slice of a configuration measured: its calls' times, the time it
// ran and the process's CPU time meanwhile.
struct Slice {
    std::vector<double> times;
    double elapsed = 0;
    double cpu = 0;
    bool failed = false;
};

// call(seat) for the first seats seats, each on its own thread, all at once, for seconds.
Slice RunSlice(const std::function<bool(size_t)>& call, size_t seats, double seconds) {
    std::vector<std::vector<double>> times(seats);
    std::atomic<bool> failed{false};
    const double cpuBefore = ProcessCpuSeconds();
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> callers;
    for (size_t e = 0; e < seats; ++e) {
        callers.emplace_back([&, e] {
            times[e].reserve(1 << 14);
            while (Clock::now() < end && !failed.load()) {
                const Clock::time_point begin = Clock::now();
                if (!call(e)) failed = true;
                times[e].push_back(std::chrono::duration<double, std::nano>(Clock::now() - begin).count());
            }
        });
    }
    for (std::thread& caller : callers) caller.join();
    Slice slice;
    slice.elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    slice.cpu = ProcessCpuSeconds() - cpuBefore;
    slice.failed = failed.load();
    for (const std::vector<double>& t : times) slice.times.insert(slice.times.end(), t.begin(), t.end());
    return slice;
}

// A configuration's slices of one round taken together.
Phase Combine(const std::vector<Slice>& slices) {
    Phase phase;
    std::vector<double> all;
    double elapsed = 0, cpu = 0;
    for (const Slice& slice : slices) {
        all.insert(all.end(), slice.times.begin(), slice.times.end());
        elapsed += slice.elapsed;
        cpu += slice.cpu;
        phase.failed = phase.failed || slice.failed;
    }
    phase.callsPerSecond = elapsed > 0 ? static_cast<double>(all.size()) / elapsed : 0;
    phase.cpuNsPerCall = all.empty() ? 0 : cpu * 1e9 / static_cast<double>(all.size());
    double sum = 0;
    for (double t : all) sum += t;
    phase.meanNs = all.empty() ? 0 : sum / static_cast<double>(all.size());
    std::sort(all.begin(), all.end());
    phase.medianNs = Quantile(all, 0.5);
    phase.p90Ns = Quantile(all, 0.9);
    return phase;
}

enum class Metric { kRate, kMedian, kP90, kMean, kCpu };

double ValueOf(const Phase& phase, Metric metric) {
    switch (metric) {
        case Metric::kRate: return phase.callsPerSecond;
        case Metric::kMedian: return phase.medianNs;
        case Metric::kP90: return phase.p90Ns;
        case Metric::kMean: return phase.meanNs;
        case Metric::kCpu: return phase.cpuNsPerCall;
    }
    return 0;
}

// Per configuration: calls/s, median and CPU per call (median of rounds);
// per round, the ratios the targets name, then their median and spread.
void ReportScale(benchmark::State& state, const std::map<std::string, std::vector<Phase>>& results) {
    for (const auto& [name, phases] : results) {
        std::vector<double> rate, median, p90, mean, cpu;
        for (const Phase& p : phases) {
            rate.push_back(p.callsPerSecond);
            median.push_back(p.medianNs);
            p90.push_back(p.p90Ns);
            mean.push_back(p.meanNs);
            cpu.push_back(p.cpuNsPerCall);
        }
        state.counters[name + "_calls/s"] = Median(rate);
        state.counters[name + "_median_ns"] = Median(median);
        state.counters[name + "_p90_ns"] = Median(p90);
        state.counters[name + "_mean_ns"] = Median(mean);
        state.counters[name + "_cpu_ns"] = Median(cpu);
    }
    auto ratio = [&](const std::string& counter, const std::string& a, const std::string& b, Metric metric) {
        auto x = results.find(a), y = results.find(b);
        if (x == results.end() || y == results.end()) return;
        std::vector<double> out;
        for (size_t r = 0; r < x->second.size() && r < y->second.size(); ++r)
            out.push_back(ValueOf(x->second[r], metric) / ValueOf(y->second[r], metric));
        ReportSpread(state, counter, out);
    };
    ratio("calls16_vs_1", "e16", "e1", Metric::kRate);
    ratio("calls64_vs_1", "e64", "e1", Metric::kRate);
    ratio("median64_vs_1", "e64", "e1", Metric::kMedian);
    // The median counts calls, so a few slow calls behind many quick ones
    // barely move it: the tail and the mean (64 / calls per second) say
    // what the median leaves out.
    ratio("p90_64_vs_1", "e64", "e1", Metric::kP90);
    ratio("mean64_vs_1", "e64", "e1", Metric::kMean);
    ratio("p90_64_vs_1_off", "e64_off", "e1_off", Metric::kP90);
    // The same ratios with logging off: what the machine and the engine allow.
    ratio("calls16_vs_1_off", "e16_off", "e1_off", Metric::kRate);
    ratio("median64_vs_1_off", "e64_off", "e1_off", Metric::kMedian);
    ratio("median_on_vs_off", "e1", "e1_off", Metric::kMedian);
    ratio("calls16_on_vs_off", "e16", "e16_off", Metric::kRate);
    // The floor's own scaling: what the machine allows the same threads and bytes.
    ratio("floor_calls16_vs_1", "floor16", "floor1", Metric::kRate);
    ratio("floor_median64_vs_1", "floor64", "floor1", Metric::kMedian);
    // What the engine adds over the floor, logging on.
    ratio("e1_median_vs_floor", "e1", "floor1", Metric::kMedian);
    ratio("e16_calls_vs_floor", "e16", "floor16", Metric::kRate);
    ratio("e64_calls_vs_floor", "e64", "floor64", Metric::kRate);
    ratio("e64_median_vs_floor", "e64", "floor64", Metric::kMedian);
    ratio("e16_cpu_vs_floor", "e16", "floor16", Metric::kCpu);
    state.counters["cpus"] = UsableCpus();
}

void BM_LoggingScale(benchmark::State& state) {
    const fs::path folder = BenchFolder("kestrix-bench-logscale");
    CKestrix::SetLogFolder(folder.c_str());
    const size_t maxEngines = KxBenchScale(64, 4);
    const int rounds = static_cast<int>(KxBenchScale(5, 1));
    const double seconds = KxBenchSmoke() ? 0.05 : 0.6;
    std::vector<Seat> seats(maxEngines);
    for (Seat& seat : seats) {
        if (!LogIn(seat)) {
            state.SkipWithError("login failed: server connections or login not in this build");
            return;
        }
    }
    std::vector<std::unique_ptr<CPingPongSeat>> floorSeats;
    for (size_t i = 0; i < maxEngines; ++i) {
        floorSeats.push_back(std::make_unique<CPingPongSeat>(VerifyRequestLine(), SessionReplyLine()));
        if (!floorSeats.back()->Ready()) {
            state.SkipWithError("check failed: no loopback pair for the floor");
            return;
        }
    }
    const std::function<bool(size_t)> engineCall = [&](size_t e) { return CallEngine(*seats[e].engine); };
    const std::function<bool(size_t)> floorCall = [&](size_t e) { return floorSeats[e]->Call(); };
    struct Config {
        size_t engines;
        bool floor;
        bool logging;
        std::string name;
    };
    std::vector<Config> configs;
    for (size_t engines : {size_t{1}, size_t{4}, size_t{16}, size_t{64}}) {
        if (engines > maxEngines) continue;
        const std::string n = std::to_string(engines);
        configs.push_back({engines, false, true, "e" + n});
        configs.push_back({engines, false, false, "e" + n + "_off"});
        configs.push_back({engines, true, false, "floor" + n});
    }
    // The configurations of one engine count (logging on, off, the floor)
    // take turns. With one engine they do so in six short slices each, in the
    // order A B C C B A ..., so that the machine's load, which changes from
    // second to second on a shared machine, weighs on the three alike: the
    // logging on/off ratio of the round trip is a few percent and would
    // otherwise measure the machine. With more engines each runs in one
    // piece, as a slice of 64 threads would be mostly their start.
    std::map<std::string, std::vector<Phase>> results;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            for (size_t group = 0; group + 2 < configs.size(); group += 3) {
                const int slicesEach = configs[group].engines == 1 ? 6 : 1;
                std::vector<std::vector<Slice>> slices(3);
                for (int turn = 0; turn < slicesEach; ++turn) {
                    for (size_t k = 0; k < 3; ++k) {
                        const size_t which = turn % 2 == 0 ? k : 2 - k;
                        const Config& config = configs[group + which];
                        KxSetEventLogging(config.logging);
                        slices[which].push_back(RunSlice(config.floor ? floorCall : engineCall, config.engines,
                                                         seconds / slicesEach));
                        KxSetEventLogging(true);
                    }
                }
                for (size_t k = 0; k < 3; ++k) {
                    Phase phase = Combine(slices[k]);
                    if (phase.failed) {
                        state.SkipWithError("check failed: a blocking call was not answered");
                        return;
                    }
                    results[configs[group + k].name].push_back(phase);
                }
            }
        }
    }
    ReportScale(state, results);
    floorSeats.clear();
    for (Seat& seat : seats) {
        seat.engine->StopNet();
        seat.engine->Stop();
    }
    seats.clear();
    CKestrix::SetLogFolder(nullptr);
    fs::remove_all(folder);
}
BENCHMARK(BM_LoggingScale)->Iterations(1)->Repetitions(1)->UseRealTime()->Unit(benchmark::kSecond);

// A masked order request of the usual size (about 150 bytes).
const char* const kText =
    "send: 10|orderadd|21|***|6|ACC001|11|HSI2612|12|1|13|25000|14|1|15|0|16|1|17|0|19|0|20|1|30|2026010203040001|"
    "31|0|";

// The encrypted writer (file kept open, one thread) against the floor it
// replaces: open, append a record of the same size, close. Batches of each
// taken in turn.
void BM_CipherLogWriteVsOpenClose(benchmark::State& state) {
    const fs::path folder = BenchFolder("kestrix-bench-logwrite");
    const size_t batch = KxBenchScale(20000, 200);
    const int rounds = static_cast<int>(KxBenchScale(7, 1));
    CCipherLog log;
    const std::string logPath = (folder / "write.mrs").string();
    const std::string floorPath = (folder / "floor.mrs").string();
    log.Init(logPath.c_str(), 0);
    log.Write(kText);
    const size_t recordSize = fs::file_size(logPath);
    std::vector<char> record(recordSize, 'r');
    std::vector<double> ratios, writeNs, floorNs;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            // Both files start small each round: rotation is not what is measured.
            fs::remove(logPath);
            fs::remove(floorPath);
            Clock::time_point t0 = Clock::now();
            for (size_t i = 0; i < batch; ++i) {
                if (i % 3000 == 0 && i != 0) fs::remove(logPath);
                if (log.Write(kText) != 1) {
                    state.SkipWithError("check failed: a record was not written");
                    return;
                }
            }
            Clock::time_point t1 = Clock::now();
            for (size_t i = 0; i < batch; ++i) {
                if (i % 3000 == 0 && i != 0) fs::remove(floorPath);
                FILE* f = std::fopen(floorPath.c_str(), "ab");
                std::fwrite(record.data(), 1, record.size(), f);
                std::fclose(f);
            }
            Clock::time_point t2 = Clock::now();
            const double w = std::chrono::duration<double, std::nano>(t1 - t0).count() / static_cast<double>(batch);
            const double f = std::chrono::duration<double, std::nano>(t2 - t1).count() / static_cast<double>(batch);
            writeNs.push_back(w);
            floorNs.push_back(f);
            ratios.push_back(w / f);
        }
    }
    state.counters["write_ns"] = Median(writeNs);
    state.counters["floor_ns"] = Median(floorNs);
    ReportSpread(state, "write_vs_floor", ratios);
    fs::remove_all(folder);
}
BENCHMARK(BM_CipherLogWriteVsOpenClose)->Iterations(1)->Repetitions(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
