#pragma once

#include <functional>
#include <string>
#include <vector>

// One long option of a command: its name (without the dashes), whether it
// takes a value, an optional one-letter short form, and what to do with it.
// take returns false with error set when the value cannot be used.
struct LongOption {
    enum class Value { kNone, kRequired, kOptional };  // kOptional: only as --opt=value
    const char* name;
    Value value;
    char shortName;  // 0 = none
    std::function<bool(const std::string& value, std::string& error)> take;
};

// Reads argv[1..argc-1] (argv[0] is the command's name) the usual way:
// --opt value, --opt=value, unambiguous abbreviations, -x, and "--" before
// operands. Operands go to operands, or are an error when it is null. false
// with error set at the first option that is unknown, lacks its value or has
// one it does not take; the message never repeats an option's value (it may be secret).
// Not reentrant: getopt_long keeps its state in globals.
bool ParseLongOptions(int argc, char** argv, const std::vector<LongOption>& table,
                      std::vector<std::string>* operands, std::string& error);
