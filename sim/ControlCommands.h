// The control port's commands: one text line in, one answer line out ("ok[ <result>]" or
// "error <reason>"). Each command maps onto a call of the in-process API; the table of names,
// arguments and usage is data in ControlCommands.cpp, and `help` reads it.
#pragma once

#include <string>

namespace kxsim {

class Simulator;

class ControlCommands {
public:
    // Runs one command line against `sim` and returns its answer; sets `close` for `quit`.
    static std::string Run(Simulator& sim, const std::string& line, bool& close);
    // The text of `send` and `send-raw`: \r, \n, \t, \\ and \xHH read as the bytes they name;
    // false with the reason for any other escape.
    static bool DecodeEscapes(const std::string& text, std::string& bytes, std::string& error);
};

}  // namespace kxsim
