// The simulator's state file: the broker's prices, clock, order book (with the next order and fill
// numbers) and each account's positions, fills, beginning-of-day positions and money, so that a
// simulator stopped or killed and started again takes up the day where it was. Sessions are not
// kept: clients log in again.
//
// The file is text, one record per line, fields separated by "|" ("%", "|", CR and LF inside a
// field written as %25, %7C, %0D and %0A), starting with a version line and ending with "end".
// It is written whole to FILE.tmp beside it, flushed to disk and renamed over FILE, so a reader
// (or a restart after a kill at any moment) sees the old state or the new one, never a mix.
#pragma once

#include <string>

#include "sim/Broker.h"

namespace kxsim {

class StateFile {
public:
    // The whole state as the file holds it.
    static std::string Encode(Broker& broker);
    // Applies a state read back; false with the reason (line number included) and the broker
    // unchanged when the text is not a whole state file of this version or names a contract the
    // broker does not trade.
    static bool Decode(const std::string& text, Broker& broker, std::string& error);

    // Reads `path` into the broker; true and nothing changed when there is no such file yet.
    // found, when given, says whether there was one.
    static bool Load(const std::string& path, Broker& broker, std::string& error, bool* found = nullptr);
    // Writes `text` to `path` atomically (see above).
    static bool Write(const std::string& path, const std::string& text, std::string& error);
};

}  // namespace kxsim
