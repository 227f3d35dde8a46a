/*
 * Reads log files into records and plays them through a real engine, reporting what happens on the
 * way and what the engine holds at the end. The list from ReadLogRecords goes whole to Run, with
 * the range to replay; Start must have succeeded first, as Run uses the engine without a check.
 * For each record Run informs the reload helper, feeds a received line, collects the events heard
 * through the hook and then looks at the followed order. Text is printed along the way, while JSON
 * pieces are gathered and printed as one object.
 */
#include "tools/replay/Replayer.h"

#include <stdlib.h>

#include <filesystem>

#include "kestrix/Events.h"
#include "engine/ReplayFeed.h"
#include "logging/BlowfishCipher.h"
#include "tools/logrecords/CheckedRecords.h"
#include "transport/TrafficLog.h"
#include "tools/logrecords/LogFileFeeder.h"
#include "tools/replay/RecordTimes.h"
#include "tools/replay/Sessions.h"
#include "tools/replay/StateReport.h"

namespace {

constexpr const char* kProgram = "kestrix-replay";
// Under the time, the direction and the server.
constexpr const char* kIndent = "                   ";
// A line the worker has not applied in this time never will be.
constexpr int kFeedLimitMs = 30000;

const char* DirectionMark(KxLoggedText::Direction direction) {
    switch (direction) {
        case KxLoggedText::kSent:
            return ">";
        case KxLoggedText::kReceived:
            return "<";
        default:
            return "-";
    }
}

}  // namespace

std::string EventKindName(int kind) {
    static const char* const kNames[] = {nullptr,   "orders", "positions", "fills",    "account", "session",
                                         "error",   "history", "bod_data", "kick_out", "other"};
    // Entry 0 of the table is null and is kept out by the lower bound. A kind with no name here
    // still prints, as "kind " and its number.
    if (kind >= 1 && kind <= 10) return kNames[kind];
    switch (kind) {
        case kKxEventLogFailure:
            return "log_failure";
        case kKxEventStoreCapReached:
            return "store_cap_reached";
        default:
            return "kind " + std::to_string(kind);
    }
}

ReadOutcome ReadLogRecords(const std::vector<std::string>& files, const std::string& key, FILE* out, FILE* err,
                           std::vector<LogRecord>& records) {
    ReadOutcome outcome;
    CBlowfishCipher cipher;
    cipher.SetKey(reinterpret_cast<const unsigned char*>(key.data()), key.size());
    CLoggedTextClassifier classifier;
    CheckedRecords checked(kProgram, out, err, [&](uint64_t offset, std::string_view line) {
        LogRecord record;
        // A line that does not split into a stamp and its text gives no record, so it takes no
        // place in the indices used later.
        if (!SplitStampedLine(line, record)) return;
        record.file = checked.FileName();
        record.offset = offset;
        record.kind = classifier.Classify(record.text);
        records.push_back(std::move(record));
    });
    LogFileFeeder feeder(kProgram, cipher, checked);
    bool damage = false;
    for (const std::string& file : files) {
        // The name has to be set before reading, as the callback above copies it into each record
        // of the file.
        checked.SetFileName(file);
        // A file that fails does not end the loop: the files after it are still read, and the
        // outcome keeps the failure.
        if (!feeder.Read(file, false, damage)) outcome.filesRead = false;
        checked.FinishFile();
    }
    outcome.skipped = damage || checked.UnreadableFound();
    outcome.noneReadable = checked.NoneReadable();
    return outcome;
}

Replayer::~Replayer() {
    // The engine goes first because its own log lies in the folder removed next. The folder name
    // is empty when Start never made one, and the error code keeps a failed removal from throwing
    // out of the destructor.
    m_engine.reset();
    if (!m_logFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_logFolder, ignored);
    }
}

bool Replayer::Start(std::string& error) {
    std::error_code failed;
    const std::string base = std::filesystem::temp_directory_path(failed).string();
    if (failed) {
        error = "no folder for temporary files (TMPDIR) for the replaying engine's own log";
        return false;
    }
    std::string folder = base + "/kestrix-replay-XXXXXX";
    // mkdtemp replaces the six X characters in place, so folder holds the real name afterwards.
    if (::mkdtemp(folder.data()) == nullptr) {
        error = "cannot make a folder for the replaying engine's own log under " + base;
        return false;
    }
    // Stored at once, so that the destructor removes the folder even if a later step of Start
    // fails.
    m_logFolder = folder;
    // The log folder is set before the engine is made, so that the engine does not begin with
    // another one.
    CKestrix::SetLogFolder((folder + "/").c_str());
    m_engine = std::make_unique<CKestrix>();
    if (m_engine->Start(0) != 1) {
        error = "the engine could not be started";
        return false;
    }
    // The hook keeps this object's address, so the Replayer must not move while the engine lives;
    // its copy operations are deleted.
    m_engine->SetEventHook(&Replayer::Heard, this);
    return true;
}

void Replayer::Heard(const KxEvent* event, void* context) {
    auto* self = static_cast<Replayer*>(context);
    // The lock allows the engine to call this from a thread of its own while Run empties the list.
    // Only the kind's name is kept, not the event pointer.
    std::lock_guard<std::mutex> guard(self->m_heardLock);
    self->m_heard.push_back(EventKindName(event->kind));
}

std::vector<std::string> Replayer::TakeHeard() {
    std::lock_guard<std::mutex> guard(m_heardLock);
    std::vector<std::string> heard;
    // Swapping under the lock leaves an empty list behind, so each event is handed out once.
    heard.swap(m_heard);
    return heard;
}

void Replayer::PrintLine(const LogRecord& record, const std::string& time) {
    std::string_view text = TextWithoutLineEnd(record.text);
    const char* server = CLoggedTextClassifier::ConnectionName(record.kind.connection);
    std::fprintf(m_out, "%s %s %-4s ", time.c_str(), DirectionMark(record.kind.direction), server);
    // Each message of the line on a line of its own, under the first.
    for (bool first = true; first || !text.empty(); first = false) {
        size_t end = text.find('\n');
        std::string_view message = TextWithoutLineEnd(text.substr(0, end));
        // The length is passed along because a view into the text does not end in a null
        // character.
        std::fprintf(m_out, "%s%.*s\n", first ? "" : kIndent, static_cast<int>(message.size()), message.data());
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

void Replayer::Follow(const LogRecord& record, const std::string& time) {
    // The closing bar keeps a longer number from matching: for order 123 the search is "|6|123|",
    // which "|6|1234|" does not contain.
    const std::string named = "|6|" + m_options.order + "|";
    const bool request = record.kind.direction == KxLoggedText::kSent && record.text.find(named) != std::string::npos;
    OrderRow row;
    // The book's text is taken only when an order in it changed.
    if (record.kind.direction == KxLoggedText::kReceived && m_engine->GetOrderID() != m_lastOrderId) {
        m_lastOrderId = m_engine->GetOrderID();
        row = FindOrderRow(*m_engine, m_options.order);
        // The counter also moves for other orders, so a row that reads as it did last time is
        // dropped and makes no step.
        if (row.text == m_lastOrderText) row = {};
    }
    if (!request && row.text.empty()) return;
    // Only a row that was found replaces the remembered text. A request, or a lookup that finds
    // nothing new, leaves it as the base for the next comparison.
    if (!row.text.empty()) m_lastOrderText = row.text;
    const std::string_view text = TextWithoutLineEnd(record.text);
    if (m_options.json) {
        m_orderJson.push_back("{\"time\":" + JsonQuoted(time) + ",\"direction\":" +
                              JsonQuoted(CLoggedTextClassifier::DirectionName(record.kind.direction)) +
                              ",\"text\":" + JsonQuoted(text) + (row.json.empty() ? "" : ",\"order\":" + row.json) +
                              "}");
        return;
    }
    // With --events Run has already printed this line, and printing it here would show it twice.
    if (!m_options.events) PrintLine(record, time);
    if (!row.text.empty()) std::fprintf(m_out, "%sorder %s\n", kIndent, row.text.c_str());
}

bool Replayer::Run(const std::vector<LogRecord>& records, size_t from, size_t to, std::string& error) {
    // Times are worked out over all records, not just the range: records outside it can narrow the
    // offset of a run that crosses its edge, and the indices stay those of records.
    const std::vector<int64_t> times = RecordTimesOfDay(records);
    std::string reached;
    for (size_t i = from; i < to; ++i) {
        const LogRecord& record = records[i];
        // A record exactly at the limit is still replayed: "10:00:00" takes one at 10:00:00.000
        // and stops at 10:00:00.001. Nothing after the first later record is looked at.
        if (m_options.hasAt && times[i] > m_options.at) break;
        const std::string time = TimeOfDayText(times[i]);
        reached = time;
        ++m_counts[record.kind.direction];
        if (m_options.events && !m_options.json) PrintLine(record, time);
        // The reload helper hears of every record before any feeding, and Applied follows only
        // once a received line is in the engine; the two calls must stay on either side of the
        // feed.
        m_reload.Logged(*m_engine, record.kind, record.text);
        if (record.kind.direction == KxLoggedText::kReceived) {
            // Length alone does not show a cut: a text that reaches the limit but ends in a line
            // feed is taken as whole.
            if (record.text.size() >= kTrafficLogLimit && !record.text.ends_with('\n')) {
                ++m_cut;
                // The output and standard error are buffered apart, so this flush keeps the
                // warning behind the lines already printed when both go to one place.
                std::fflush(m_out);
                std::fprintf(stderr,
                             "%s: %s: the line at byte %llu was cut in the log after %zu characters: what followed "
                             "its last whole message is missing from the replay\n",
                             kProgram, record.file.c_str(), static_cast<unsigned long long>(record.offset),
                             kTrafficLogLimit);
            }
            if (!KxFeedRecorded(*m_engine, record.kind.connection, CString(record.text.c_str()), kFeedLimitMs)) {
                error = "the engine did not apply the line of " + record.file + " at byte " +
                        std::to_string(record.offset);
                return false;
            }
            m_reload.Applied(*m_engine);
        }
        // The list is taken even when events are not wanted, as it would otherwise grow for the
        // whole replay.
        for (const std::string& kind : TakeHeard()) {
            if (!m_options.events) continue;
            if (m_options.json) {
                m_eventsJson.push_back("{\"time\":" + JsonQuoted(time) + ",\"kind\":" + JsonQuoted(kind) + "}");
            } else {
                std::fprintf(m_out, "%sevent %s\n", kIndent, kind.c_str());
            }
        }
        // This comes after the feed, so the order is looked up as the line left it.
        if (!m_options.order.empty()) Follow(record, time);
    }
    if (m_options.json) {
        PrintJson(records, times, from, to, reached);
        return true;
    }
    if (m_options.events || !m_options.order.empty()) std::fputc('\n', m_out);
    std::fprintf(m_out, "replayed %zu records (%zu received, %zu sent, %zu notes) up to %s\n",
                 m_counts[0] + m_counts[1] + m_counts[2], m_counts[KxLoggedText::kReceived],
                 m_counts[KxLoggedText::kSent], m_counts[KxLoggedText::kNote], reached.empty() ? "-" : reached.c_str());
    std::fputs(StateText(*m_engine).c_str(), m_out);
    return true;
}

void Replayer::PrintJson(const std::vector<LogRecord>& records, const std::vector<int64_t>& times, size_t from,
                         size_t to, const std::string& reached) {
    auto joined = [](const std::vector<std::string>& items) {
        std::string text;
        for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
        return "[" + text + "]";
    };
    std::vector<std::string> files;
    for (const std::string& file : m_options.files) files.push_back(JsonQuoted(file));
    std::vector<std::string> sessions;
    // The sessions are those of all records, even when only one is replayed, so their numbers
    // match what --session takes.
    const std::vector<size_t> starts = SessionStarts(records);
    for (size_t i = 0; i < starts.size(); ++i)
        sessions.push_back("{\"session\":" + std::to_string(i + 1) + ",\"from\":" +
                           JsonQuoted(TimeOfDayText(times[starts[i]])) + "}");
    std::string json = "{\"replay\":{\"files\":" + joined(files);
    json += ",\"records\":" + std::to_string(m_counts[0] + m_counts[1] + m_counts[2]);
    json += ",\"received\":" + std::to_string(m_counts[KxLoggedText::kReceived]);
    json += ",\"sent\":" + std::to_string(m_counts[KxLoggedText::kSent]);
    json += ",\"notes\":" + std::to_string(m_counts[KxLoggedText::kNote]);
    json += ",\"cut\":" + std::to_string(m_cut);
    // "first" depends on the range alone, so it can hold a time while "reached" is null, when --at
    // lies before the first record.
    json += ",\"first\":" + (from < to ? JsonQuoted(TimeOfDayText(times[from])) : std::string("null"));
    json += ",\"reached\":" + (reached.empty() ? std::string("null") : JsonQuoted(reached));
    json += ",\"at\":" + (m_options.hasAt ? JsonQuoted(TimeOfDayText(m_options.at)) : std::string("null"));
    json += ",\"session\":" + (m_options.session != 0 ? std::to_string(m_options.session) : std::string("null"));
    json += ",\"sessions\":" + joined(sessions) + "},";
    // These are bare members without outer braces, which is why "replay" was closed with a comma
    // and the whole object is closed below.
    json += StateJsonMembers(*m_engine);
    if (m_options.events) json += ",\"events\":" + joined(m_eventsJson);
    if (!m_options.order.empty())
        json += ",\"order\":{\"order_no\":" + JsonQuoted(m_options.order) + ",\"steps\":" + joined(m_orderJson) + "}";
    json += "}\n";
    std::fputs(json.c_str(), m_out);
}
