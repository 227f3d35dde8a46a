/*
 * Turns a log of one JSON object per line into the steps a replay walks through. ReadFile opens
 * the log, Read parses each line with ObjectReader, works out a millisecond time from stamp and
 * tick, and hands the record to Add, which filters it and appends a wait or a message with its
 * gap. Session count, user and last step time are members that Add carries from record to record,
 * so records must arrive in log order. A bad line stops the reading with its number, and steps
 * added before it remain.
 */
#include "sim/ReplayScript.h"

#include <fstream>
#include <map>

#include "sim/EventLoop.h"
#include "sim/RequestLine.h"
#include "sim/SimText.h"

namespace kxsim {
namespace {

using Fields = std::map<std::string, std::string>;

// One flat JSON object of strings, numbers, true, false and null, as logcat writes its records.
class ObjectReader {
public:
    // Only a reference is kept, so the text must outlive the reader.
    explicit ObjectReader(const std::string& text) : text_(text) {}

    // at_ moves forward through the text as each helper consumes its part. Nested objects and
    // arrays are refused because Value has no case for them, and a comma before the closing brace
    // fails since a name must follow it.
    bool Read(Fields& fields, std::string& error) {
        Space();
        if (!Take('{')) return Fail("not a JSON object", error);
        Space();
        if (Take('}')) return End(error);
        while (true) {
            std::string name, value;
            Space();
            if (!String(name)) return Fail("a field name must be a string", error);
            Space();
            if (!Take(':')) return Fail("':' missing after \"" + name + "\"", error);
            Space();
            if (!Value(value)) return Fail("the value of \"" + name + "\" does not read", error);
            // A name that occurs twice keeps its last value.
            fields[name] = value;
            Space();
            if (Take('}')) return End(error);
            if (!Take(',')) return Fail("',' or '}' missing", error);
        }
    }

private:
    bool End(std::string& error) {
        Space();
        return at_ == text_.size() || Fail("text after the object", error);
    }
    // Returns false so that callers can pass the failure on in one statement; the position counts
    // from 1.
    bool Fail(const std::string& reason, std::string& error) {
        error = reason + " (at character " + std::to_string(at_ + 1) + ")";
        return false;
    }
    void Space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r')) ++at_;
    }
    // On a mismatch the cursor stays put, which lets callers try one character after another.
    bool Take(char c) {
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    // A bare word runs to the next comma, brace or space and must then be a literal or a number
    // ParseInt accepts. Literals come out as their text, so null and the string "null" look alike
    // to the caller.
    bool Value(std::string& out) {
        if (at_ < text_.size() && text_[at_] == '"') return String(out);
        const size_t start = at_;
        while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}' && text_[at_] != ' ') ++at_;
        out = text_.substr(start, at_ - start);
        if (out == "true" || out == "false" || out == "null") return true;
        int64_t number = 0;
        return SimText::ParseInt(out, number);
    }
    bool Hex4(uint32_t& code) {
        if (at_ + 4 > text_.size()) return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) return false;
            code = code * 16 + static_cast<uint32_t>(digit);
        }
        return true;
    }
    // Lead byte first, then six bits per following byte: 0xE9 becomes C3 A9.
    static void Utf8(uint32_t code, std::string& out) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    bool String(std::string& out) {
        if (!Take('"')) return false;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return false;
            const char escaped = text_[at_++];
            // The two strings run in parallel: the character found at a place in kFrom stands for
            // the one at the same place in kTo.
            static const std::string kFrom = "\"\\/bfnrt", kTo = "\"\\/\b\f\n\r\t";
            if (const size_t which = kFrom.find(escaped); which != std::string::npos) {
                out += kTo[which];
                continue;
            }
            uint32_t code = 0;
            if (escaped != 'u' || !Hex4(code)) return false;
            // Code points above 0xFFFF come as two escapes. D83D DE00 gives 0x10000 + (0x3D << 10)
            // + 0x200 = 0x1F600. A high half without its low half fails the string.
            if (code >= 0xD800 && code < 0xDC00) {  // a surrogate pair
                uint32_t low = 0;
                if (!Take('\\') || !Take('u') || !Hex4(low) || low < 0xDC00 || low >= 0xE000) return false;
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            Utf8(code, out);
        }
        return false;
    }

    const std::string& text_;
    size_t at_ = 0;
};

// Days since 1970-01-01 in the Gregorian calendar. Years are counted from March, so the leap day
// falls at the end and month lengths follow one formula; January and February belong to the year
// before. For 1970-01-01 the sum is 4 x 146097 + 135080 - 719468 = 0.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

// No time zone is applied, which is enough because the times serve only for differences between
// records. ms is written only on success.
bool ReplayScript::StampMs(const std::string& stamp, int64_t& ms) {
    // YYYY-MM-DD HH:MM:SS
    if (stamp.size() != 19 || stamp[4] != '-' || stamp[7] != '-' || stamp[10] != ' ' || stamp[13] != ':' ||
        stamp[16] != ':')
        return false;
    int64_t part[6] = {};
    const size_t at[6] = {0, 5, 8, 11, 14, 17};
    const size_t width[6] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i) {
        if (!SimText::ParseInt(std::string_view(stamp).substr(at[i], width[i]), part[i]) || part[i] < 0) return false;
    }
    // Second 60 is let through for leap seconds and gives the same value as the start of the next
    // minute.
    if (part[1] < 1 || part[1] > 12 || part[2] < 1 || part[2] > 31 || part[3] > 23 || part[4] > 59 || part[5] > 60)
        return false;
    ms = ((DaysFromCivil(part[0], part[1], part[2]) * 24 + part[3]) * 60 + part[4]) * 60 * 1000 + part[5] * 1000;
    return true;
}

// The player builds its keys with this same function, so a recorded and a new request compare
// equal whatever their other fields hold.
std::string ReplayScript::RequestKey(const std::string& line) {
    RequestLine request = RequestLine::Parse(line);
    return request.Prefix().empty() ? request.Key() : request.Prefix() + "|" + request.Key();
}

size_t ReplayScript::Count(ReplayStep::Kind kind) const {
    size_t count = 0;
    for (const ReplayStep& step : steps_) count += step.kind == kind ? 1 : 0;
    return count;
}

// Binary mode leaves line ends untouched; a carriage return left at the end of a line is skipped
// as space by the reader.
bool ReplayScript::ReadFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    if (!Read(in, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool ReplayScript::Read(std::istream& in, std::string& error) {
    std::string line;
    int number = 0;
    bool haveTick = false;
    uint32_t lastTick = 0;
    int64_t lastStamp = 0;
    int64_t time = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        Fields fields;
        std::string reason;
        if (!ObjectReader(line).Read(fields, reason)) {
            error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
        int64_t stamp = 0;
        int64_t tick = 0;
        // A missing field reads as an empty string here, so it is refused like a malformed one.
        // The tick must fit 32 bits for the subtraction below.
        if (!StampMs(fields["stamp"], stamp) || !SimText::ParseInt(fields["tick"], tick) || tick < 0 ||
            tick > UINT32_MAX) {
            error = "line " + std::to_string(number) + ": not a log record (stamp and tick missing or bad)";
            return false;
        }
        // The stamp holds whole seconds; within a run of the writer's clock the tick gives the
        // milliseconds between records, as long as it stays inside the stamp's second.
        const uint32_t now = static_cast<uint32_t>(tick);
        if (haveTick && stamp >= lastStamp) {
            // The unsigned difference survives the tick counter wrapping: from 4294967290 to 10 is
            // 16 ms. With time at 5000 and 250 ticks passed, a stamp of second 5 gives 5250; 2000
            // ticks more with a stamp of second 6 would give 7250, outside that second, so the
            // time falls back to 6000.
            const int64_t ahead = time + static_cast<int64_t>(now - lastTick);
            time = ahead >= stamp && ahead < stamp + 1000 ? ahead : stamp;
        } else {
            // The first record, or a stamp that went back, starts a new run from the bare stamp.
            time = stamp;
        }
        haveTick = true;
        lastTick = now;
        lastStamp = stamp;
        Add(fields["direction"], fields["server"], fields["text"], time);
    }
    // A recording that begins after the login still counts as one session.
    if (sessions_ == 0 && !steps_.empty()) sessions_ = 1;
    return true;
}

void ReplayScript::Add(const std::string& direction, const std::string& server, const std::string& text, int64_t ms) {
    const bool sent = direction == "sent";
    if (!sent && direction != "received") return;  // a note of the engine's own
    if (server != "ssm" && server != "its" && server != "curr") return;
    const std::string key = sent ? RequestKey(text) : "";
    // Leaving before the time is noted means the next step's gap spans the ping and counts from
    // the last step kept.
    if (key == "ping") return;  // the host pings on its own rhythm: nothing to wait for
    if (sent && key == "login") {
        // Only a login after a logout opens another session; further logins without one, such as
        // those on another server, belong to the current session.
        if (loggedOut_ || sessions_ == 0) ++sessions_;
        loggedOut_ = false;
        if (user_.empty()) user_ = RequestLine::Parse(text).Value(13);
    }
    // A logout in either direction counts. Its own step is still kept with the first session,
    // because the count rises only at the next login.
    if (text.starts_with("logout|")) loggedOut_ = true;
    if (sessions_ > 1) return;  // a later session: counted only
    ReplayStep step;
    step.kind = sent ? ReplayStep::kAwait : ReplayStep::kSend;
    step.server = server == "ssm" ? kSsm : kIts;
    step.text = text.ends_with("\r\n") ? text.substr(0, text.size() - 2) : text;  // logcat drops it; a hand may not
    step.key = key;
    // The first step has no gap, and a time that went back gives 0 instead of a negative wait.
    step.gapMs = haveTime_ && ms > lastMs_ ? ms - lastMs_ : 0;
    haveTime_ = true;
    lastMs_ = ms;
    steps_.push_back(std::move(step));
}

}  // namespace kxsim
