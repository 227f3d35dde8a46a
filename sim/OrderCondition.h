// The condition text an order carries in tag 440, taken apart: a price stop (STOP:ACTUP/ACTDOWN
// with EXEUP/EXEDOWN, TOLER, TRAIL, STEP), a time window (TTS:ACTDATE,ACTTIME,ENDDATE,ENDTIME), an
// OCO group and an OAO chain position. Parts are separated by ";", items by ",".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kxsim {

struct StopRule {
    bool present = false;
    bool up = true;  // ACTUP: activates when the price rises to the level; ACTDOWN: when it falls to it
    int64_t activation = 0;
    bool hasExec = false;
    int64_t exec = 0;
    int64_t toler = 0;
    int64_t trail = 0;  // 0 = no trailing distance given
    int64_t step = 0;   // 0 = no step given
};

struct TimeRule {
    bool present = false;
    int64_t start = 0;  // 0 = active at once
    int64_t end = 0;    // 0 = no end
};

struct GroupRef {
    std::string group;
    int64_t seq = 0;
};

struct OrderCondition {
    StopRule stop;
    TimeRule time;
    GroupRef oco;
    GroupRef oao;
};

class ConditionParser {
public:
    // Reads `text` with prices in units of 10^-decimals; false with a reason when it is not a
    // condition this broker accepts. An empty text is no condition.
    static bool Parse(std::string_view text, int decimals, OrderCondition& out, std::string& error);
    // The same condition text with the stop's execution value (EXEUP or EXEDOWN) set to price;
    // the text as it is when its stop has no execution value (the order works at its own price).
    static std::string WithExecution(std::string_view text, const std::string& price);
};

}  // namespace kxsim
