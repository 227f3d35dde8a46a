// The logs under load, measured side by side in one process: 1, 4, 16 and 64
// engines each doing blocking calls against its own loopback broker, with
// logging on and off, the configurations taken in turn (interleaved) round
// after round; and a record write against the open/append/close floor.
// Each figure is the median over rounds; *_min and *_max give the spread.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchSupport.h"
#include "bench/support/LoopbackBroker.h"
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

struct Phase {
    double callsPerSecond = 0;
    double medianNs = 0;
    bool failed = false;
};

// The first engines seats call for seconds, all at once.
Phase RunPhase(std::vector<Seat>& seats, size_t engines, double seconds) {
    std::vector<std::vector<double>> times(engines);
    std::atomic<bool> failed{false};
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> callers;
    for (size_t e = 0; e < engines; ++e) {
        callers.emplace_back([&, e] {
            times[e].reserve(1 << 16);
            while (Clock::now() < end && !failed.load()) {
                CAction_Verify verify;
                verify.m_sessionId = "S123456";
                verify.m_userId = "user01";
                const Clock::time_point begin = Clock::now();
                if (seats[e].engine->DoBlockAction(verify) != 1 || verify.m_done != 1) failed = true;
                times[e].push_back(std::chrono::duration<double, std::nano>(Clock::now() - begin).count());
            }
        });
    }
    for (std::thread& caller : callers) caller.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const std::vector<double>& t : times) all.insert(all.end(), t.begin(), t.end());
    Phase phase;
    phase.failed = failed.load();
    phase.callsPerSecond = static_cast<double>(all.size()) / elapsed;
    phase.medianNs = Median(std::move(all));
    return phase;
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
    struct Config {
        size_t engines;
        bool logging;
        std::string name;
    };
    std::vector<Config> configs;
    for (size_t engines : {size_t{1}, size_t{4}, size_t{16}, size_t{64}}) {
        if (engines > maxEngines) continue;
        configs.push_back({engines, true, "e" + std::to_string(engines)});
        configs.push_back({engines, false, "e" + std::to_string(engines) + "_off"});
    }
    std::map<std::string, std::vector<Phase>> results;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            for (const Config& config : configs) {
                KxSetEventLogging(config.logging);
                Phase phase = RunPhase(seats, config.engines, seconds);
                KxSetEventLogging(true);
                if (phase.failed) {
                    state.SkipWithError("check failed: a blocking call was not answered");
                    return;
                }
                results[config.name].push_back(phase);
            }
        }
    }
    // Per configuration: calls/s and median; per round: the ratios the targets name.
    for (const auto& [name, phases] : results) {
        std::vector<double> rate, median;
        for (const Phase& p : phases) {
            rate.push_back(p.callsPerSecond);
            median.push_back(p.medianNs);
        }
        state.counters[name + "_calls/s"] = Median(rate);
        state.counters[name + "_median_ns"] = Median(median);
    }
    auto ratios = [&](const std::string& a, const std::string& b, bool ofRate) {
        std::vector<double> out;
        if (!results.count(a) || !results.count(b)) return out;
        for (size_t r = 0; r < results[a].size() && r < results[b].size(); ++r) {
            const Phase& x = results[a][r];
            const Phase& y = results[b][r];
            out.push_back(ofRate ? x.callsPerSecond / y.callsPerSecond : x.medianNs / y.medianNs);
        }
        return out;
    };
    ReportSpread(state, "calls16_vs_1", ratios("e16", "e1", true));
    ReportSpread(state, "calls64_vs_1", ratios("e64", "e1", true));
    ReportSpread(state, "median64_vs_1", ratios("e64", "e1", false));
    // The same ratios with logging off: what the machine and the engine allow.
    ReportSpread(state, "calls16_vs_1_off", ratios("e16_off", "e1_off", true));
    ReportSpread(state, "median64_vs_1_off", ratios("e64_off", "e1_off", false));
    ReportSpread(state, "median_on_vs_off", ratios("e1", "e1_off", false));
    ReportSpread(state, "calls16_on_vs_off", ratios("e16", "e16_off", true));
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
