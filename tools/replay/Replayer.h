#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ReplayFeed.h"
#include "kestrix/Kestrix.h"
#include "tools/logrecords/LogRecord.h"
#include "tools/replay/ReplayOptions.h"

// The records of the files, in order, each taken apart and told sent,
// received or a note; damage and unreadable records reported on err as
// kestrix-logcat reports them. false when a file could not be read.
struct ReadOutcome {
    bool filesRead = true;
    bool skipped = false;  // damaged records, or records that are not text under the key
    bool noneReadable = false;  // records found, none of them text under the key
};
ReadOutcome ReadLogRecords(const std::vector<std::string>& files, const std::string& key, FILE* out, FILE* err,
                           std::vector<LogRecord>& records);

// One engine that replays records: started with no connection, logging to a
// folder of its own (removed at the end) so that it never writes into the
// logs it reads.
class Replayer {
public:
    Replayer(const ReplayOptions& options, FILE* out) : m_options(options), m_out(out) {}
    ~Replayer();
    Replayer(const Replayer&) = delete;
    Replayer& operator=(const Replayer&) = delete;

    // false with error set when the engine cannot be made or started.
    bool Start(std::string& error);
    // Replays records [from, to) up to the --at time; prints what --events and
    // --orders ask for as it goes (text output), and the state at the end.
    // false with error set when the engine did not take a line.
    bool Run(const std::vector<LogRecord>& records, size_t from, size_t to, std::string& error);

    // Received lines the log had cut short (reported on standard error).
    size_t CutLines() const { return m_cut; }
    // The engine, for a look at what it holds after Run (null before Start).
    CKestrix* Engine() { return m_engine.get(); }

private:
    static void Heard(const KxEvent* event, void* context);
    std::vector<std::string> TakeHeard();
    void Follow(const LogRecord& record, const std::string& time);
    void PrintLine(const LogRecord& record, const std::string& time);
    // times: the records' times of day (RecordTimesOfDay).
    void PrintJson(const std::vector<LogRecord>& records, const std::vector<int64_t>& times, size_t from, size_t to,
                   const std::string& reached);

    const ReplayOptions& m_options;
    FILE* m_out;
    std::unique_ptr<CKestrix> m_engine;
    CReplayReload m_reload;
    std::string m_logFolder;

    std::mutex m_heardLock;
    std::vector<std::string> m_heard;  // m_heardLock: event names since the last look

    std::vector<std::string> m_eventsJson;  // one object per event
    std::vector<std::string> m_orderJson;   // one object per step of the followed order
    std::string m_lastOrderText;
    int m_lastOrderId = -1;  // the order counter when the followed order was last looked up
    size_t m_counts[3] = {};  // by KxLoggedText::Direction
    size_t m_cut = 0;
};

// The name of an event kind as --events prints it ("orders", "fills", ...).
std::string EventKindName(int kind);
