// kestrix-replay: replays encrypted Kestrix logs into an engine with no network.

#include <cstdio>
#include <string>
#include <vector>

#include "kestrix/Version.h"
#include "tools/replay/ReplayOptions.h"
#include "tools/replay/Replayer.h"
#include "tools/replay/Sessions.h"

// Exits with 2 when the options, files, session number or replay fail, 1 when the replay ran but
// records were skipped or lines cut, and 0 otherwise.
int main(int argc, char** argv) {
    ReplayOptions options;
    std::string error;
    if (!ParseReplayOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "kestrix-replay: %s\n%s", error.c_str(), kReplayUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(kReplayUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("kestrix-replay %s\n", KESTRIX_VERSION_STRING);
        return 0;
    }

    std::vector<LogRecord> records;
    const ReadOutcome read = ReadLogRecords(options.files, options.key, stdout, stderr, records);
    if (!read.filesRead) return 2;
    if (read.noneReadable) {
        // Flushed first so that what was already reported on stdout comes before the error when
        // both streams share a terminal.
        std::fflush(stdout);
        std::fputs("kestrix-replay: no record reads under the key\n", stderr);
        return 2;
    }
    size_t from = 0, to = records.size();
    if (options.session != 0) {
        const std::vector<size_t> starts = SessionStarts(records);
        // The cast makes a negative number huge, so it is refused here too.
        if (static_cast<size_t>(options.session) > starts.size()) {
            std::fprintf(stderr, "kestrix-replay: the logs hold %zu sessions, not %d\n", starts.size(),
                         options.session);
            return 2;
        }
        // Sessions count from 1 and to is exclusive: with starts 0, 40 and 90 in 120 records,
        // session 2 replays 40 to 89 and session 3 runs from 90 to the end.
        from = starts[options.session - 1];
        to = static_cast<size_t>(options.session) < starts.size() ? starts[options.session] : records.size();
    }
    Replayer replayer(options, stdout);
    // Run is reached only after Start succeeded; whichever fails leaves its reason in error.
    if (!replayer.Start(error) || !replayer.Run(records, from, to, error)) {
        std::fflush(stdout);
        std::fprintf(stderr, "kestrix-replay: %s\n", error.c_str());
        return 2;
    }
    std::fflush(stdout);
    return read.skipped || replayer.CutLines() > 0 ? 1 : 0;
}
