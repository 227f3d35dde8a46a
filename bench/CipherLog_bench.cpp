// Encrypted log throughput: records written per second by one writer (the
// engines' configuration, keep open off), and reading a log back
// with kestrix-logcat's reader and with the kestrix-logcat program itself.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "logging/BlowfishCipher.h"
#include "logging/EncryptedLog.h"
#include "logging/LogReader.h"

namespace {

namespace fs = std::filesystem;

// A log line of the usual size: a masked order request of about 150 bytes.
const char* const kText =
    "send: 10|orderadd|21|***|6|ACC001|11|HSI2612|12|1|13|25000|14|1|15|0|16|1|17|0|19|0|20|1|30|2026010203040001|"
    "31|0|";

fs::path BenchFolder() {
    fs::path folder = fs::temp_directory_path() / ("kestrix-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    return folder;
}

// A log of about megabytes MB: one file's worth of records from the
// encrypted writer (below its rotation limit), repeated.
fs::path MakeLog(const fs::path& folder, int megabytes) {
    fs::path part = folder / "part.mrs";
    fs::remove(part);
    CCipherLog log;
    log.Init(part.c_str(), 1);
    for (int i = 0; i < 3000; ++i) log.Write(kText);
    log.Init((folder / "unused.mrs").c_str(), 0);  // closes part.mrs
    std::ifstream in(part, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    fs::path path = folder / "read.mrs";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (uintmax_t size = 0; size < static_cast<uintmax_t>(megabytes) << 20; size += bytes.size()) out << bytes;
    return path;
}

void BM_CipherLogWriteOpenClosePerRecord(benchmark::State& state) {
    fs::path folder = BenchFolder();
    fs::path path = folder / "write.mrs";
    CCipherLog log;
    log.Init(path.c_str(), 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(log.Write(kText));
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    fs::remove_all(folder);
}
BENCHMARK(BM_CipherLogWriteOpenClosePerRecord);

struct CountingSink : CLogRecordSink {
    size_t records = 0;
    void OnRecord(uint64_t, std::string_view line) override { records += line.empty() ? 0 : 1; }
    void OnDamage(uint64_t, std::string_view) override {}
};

void BM_LogReaderThroughput(benchmark::State& state) {
    fs::path folder = BenchFolder();
    fs::path path = MakeLog(folder, 8);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CBlowfishCipher cipher;
    cipher.SetKey(reinterpret_cast<const unsigned char*>("MOLV_PYX"), 8);
    for (auto _ : state) {
        CountingSink sink;
        CLogReader reader(cipher);
        for (size_t at = 0; at < bytes.size(); at += 1 << 20)
            reader.Feed(std::string_view(bytes).substr(at, 1 << 20), sink);
        reader.Finish(sink);
        benchmark::DoNotOptimize(sink.records);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    fs::remove_all(folder);
}
BENCHMARK(BM_LogReaderThroughput)->Unit(benchmark::kMillisecond);

// The program itself, output to /dev/null; found beside this benchmark in the build tree.
void BM_LogcatProgramThroughput(benchmark::State& state) {
    fs::path program = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools/logcat/kestrix-logcat";
    if (!fs::exists(program)) {
        state.SkipWithError("kestrix-logcat is not built");
        return;
    }
    fs::path folder = BenchFolder();
    fs::path path = MakeLog(folder, 16);
    std::string command = program.string() + " " + path.string() + " > /dev/null";
    for (auto _ : state) {
        int status = std::system(command.c_str());
        if (status != 0) state.SkipWithError("check failed: kestrix-logcat failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(path)));
    fs::remove_all(folder);
}
BENCHMARK(BM_LogcatProgramThroughput)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
