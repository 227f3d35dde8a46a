/*
 * Reads an order's condition text into an OrderCondition and can rewrite the execution price
 * inside such a text. Parse cuts the text at semicolons into parts, ReadItems cuts each part's
 * body at commas into key and value pairs, and the part's kind picks ParseStop, ParseTime or
 * ParseGroup. The first failure ends the parse with an error message, and the output may then hold
 * the parts read so far, so use it only when Parse returns true.
 */
#include "sim/OrderCondition.h"

#include <map>

#include "sim/SimClock.h"
#include "sim/SimText.h"

namespace kxsim {
namespace {

// Empty pieces are kept: "a;;b" gives three parts and an empty text gives one. A trailing
// separator therefore yields an empty part, which Parse refuses. The views point into the caller's
// text, which must outlive them.
std::vector<std::string_view> SplitOn(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

// Items "KEY=value" in their order; false on an item without "=" or a repeated key.
bool ReadItems(std::string_view body, std::vector<std::pair<std::string, std::string>>& items) {
    for (std::string_view item : SplitOn(body, ',')) {
        // Only the first equals sign splits, so a value may contain more of them. An empty body
        // gives one empty item and fails here.
        size_t eq = item.find('=');
        if (eq == std::string_view::npos) return false;
        std::string key(item.substr(0, eq));
        for (const auto& seen : items) {
            if (seen.first == key) return false;
        }
        items.emplace_back(key, std::string(item.substr(eq + 1)));
    }
    return true;
}

bool ParseStop(const std::vector<std::pair<std::string, std::string>>& items, int decimals, StopRule& stop,
               std::string& error) {
    // Keys in the order they must appear; the first is the activation.
    if (items.empty() || (items[0].first != "ACTUP" && items[0].first != "ACTDOWN")) {
        error = "stop condition must start with ACTUP or ACTDOWN";
        return false;
    }
    stop.present = true;
    stop.up = items[0].first == "ACTUP";
    const std::string exeKey = stop.up ? "EXEUP" : "EXEDOWN";
    static const char* const kOrder[] = {"EXE", "TOLER", "TRAIL", "STEP"};
    size_t rank = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& [key, value] = items[i];
        int64_t units = 0;
        if (!value.empty() && !SimText::ParseUnits(value, decimals, units)) {
            error = "bad value for " + key;
            return false;
        }
        if (i == 0) {
            if (value.empty()) {
                error = "empty activation price";
                return false;
            }
            stop.activation = units;
            continue;
        }
        // Maps the execution key of the stop's own direction to a common name, so EXEDOWN in an
        // ACTUP stop stays unknown and is refused.
        std::string kind = key == exeKey ? "EXE" : key;
        size_t at = 0;
        while (at < 4 && kind != kOrder[at]) ++at;
        if (at == 4 || at < rank) {
            error = "unexpected stop item " + key;
            return false;
        }
        // Items may be left out but not reordered: after TRAIL the rank is 3, so STEP (3) may
        // follow but TOLER (1) may not. An empty item also advances the rank.
        rank = at + 1;
        if (value.empty()) continue;  // an empty item is written by some clients and means "not given"
        if (kind == "EXE") {
            stop.hasExec = true;
            stop.exec = units;
        } else if (kind == "TOLER") {
            stop.toler = units;
        } else if (kind == "TRAIL") {
            stop.trail = units;
        } else {
            stop.step = units;
        }
    }
    return true;
}

bool ParseTime(const std::vector<std::pair<std::string, std::string>>& items, TimeRule& time, std::string& error) {
    std::map<std::string, std::string> values(items.begin(), items.end());
    // Four entries with all four names present leave no room for an extra key. Repeated keys were
    // already refused by ReadItems, so the map loses nothing.
    if (values.size() != 4 || !values.count("ACTDATE") || !values.count("ACTTIME") || !values.count("ENDDATE") ||
        !values.count("ENDTIME")) {
        error = "time condition needs ACTDATE, ACTTIME, ENDDATE and ENDTIME";
        return false;
    }
    auto read = [&](const char* date, const char* clock, int64_t& stamp) {
        if (values[date].empty() && values[clock].empty()) return true;  // not given
        return SimClock::StampOf(values[date], values[clock], stamp);
    };
    time.present = true;
    if (!read("ACTDATE", "ACTTIME", time.start) || !read("ENDDATE", "ENDTIME", time.end)) {
        error = "bad date or time in time condition";
        return false;
    }
    // An end of 0 counts as no end. Equal start and end are refused, as the window would be empty.
    if (time.end != 0 && time.end <= time.start) {
        error = "time condition ends before it starts";
        return false;
    }
    return true;
}

bool ParseGroup(const std::vector<std::pair<std::string, std::string>>& items, const std::string& groupKey,
                GroupRef& ref, std::string& error) {
    for (const auto& [key, value] : items) {
        if (key == groupKey) {
            ref.group = value;
        } else if (key == "SEQ") {
            // SEQ may be missing here, which leaves seq at 0; a written 0 is refused by the range.
            // Parse relies on this to demand a SEQ for OAO but not for OCO.
            if (!SimText::ParseInt(value, ref.seq) || ref.seq < 1 || ref.seq > 3) {
                error = "bad SEQ " + value;
                return false;
            }
        } else {
            error = "unexpected group item " + key;
            return false;
        }
    }
    if (ref.group.empty()) {
        error = "missing " + groupKey;
        return false;
    }
    return true;
}

}  // namespace

bool ConditionParser::Parse(std::string_view text, int decimals, OrderCondition& out, std::string& error) {
    out = OrderCondition{};
    if (text.empty()) return true;
    for (std::string_view part : SplitOn(text, ';')) {
        size_t colon = part.find(':');
        std::string kind(part.substr(0, colon));
        std::vector<std::pair<std::string, std::string>> items;
        if (colon == std::string_view::npos || !ReadItems(part.substr(colon + 1), items)) {
            error = "bad condition part " + std::string(part);
            return false;
        }
        bool ok = false;
        // What earlier parts filled in doubles as the repeat check, so a second STOP falls through
        // to the error below. For groups this works because ParseGroup never succeeds with an
        // empty name.
        if (kind == "STOP" && !out.stop.present) {
            ok = ParseStop(items, decimals, out.stop, error);
        } else if (kind == "TTS" && !out.time.present) {
            ok = ParseTime(items, out.time, error);
        } else if (kind == "OCO" && out.oco.group.empty()) {
            ok = ParseGroup(items, "OCOGROUP", out.oco, error);
        } else if (kind == "OAO" && out.oao.group.empty()) {
            ok = ParseGroup(items, "OAOGROUP", out.oao, error);
            if (ok && out.oao.seq == 0) {
                error = "OAO leg without SEQ";
                ok = false;
            }
        } else {
            error = "unknown or repeated condition " + kind;
        }
        if (!ok) return false;
    }
    return true;
}

// Copies the text and replaces only the execution value in the STOP part: with price 12,
// "STOP:ACTUP=10,EXEUP=11" becomes "STOP:ACTUP=10,EXEUP=12". An empty EXEUP item is filled in too,
// but a stop without such an item gets none added. Nothing is validated here.
std::string ConditionParser::WithExecution(std::string_view text, const std::string& price) {
    std::string out;
    for (std::string_view part : SplitOn(text, ';')) {
        if (!out.empty()) out += ';';
        if (part.substr(0, 5) != "STOP:") {
            out += part;
            continue;
        }
        out += "STOP:";
        bool first = true;
        for (std::string_view item : SplitOn(part.substr(5), ',')) {
            if (!first) out += ',';
            first = false;
            const std::string_view key = item.substr(0, item.find('='));
            out += key == "EXEUP" || key == "EXEDOWN" ? std::string(key) + "=" + price : std::string(item);
        }
    }
    return out;
}

}  // namespace kxsim
