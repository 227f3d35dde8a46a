// The broker's wall clock, used for time stamps and for time-conditioned orders. It follows the
// local time unless it is set by hand, after which it moves only when told to (tests and demos
// that need a repeatable day). Stamps are 14-digit numbers YYYYMMDDHHMMSS.
#pragma once

#include <cstdint>
#include <string>

namespace kxsim {

class SimClock {
public:
    // Accepts a 14-digit stamp of a real calendar time; false leaves the clock as it was.
    bool SetManual(int64_t stamp);
    void UseLocalTime() { manual_ = false; }
    bool Manual() const { return manual_; }
    int64_t Now() const;
    // Moves a hand-set clock forward; ignored while following the local time.
    void Advance(int64_t seconds);
    std::string Date() const { return std::to_string(Now() / 1000000); }
    std::string Time() const;
    // Builds a stamp from a date text YYYYMMDD and a time text HHMMSS or HH:MM:SS; false when
    // either is not such a text.
    static bool StampOf(const std::string& date, const std::string& time, int64_t& stamp);

private:
    bool manual_ = false;
    int64_t epochSeconds_ = 0;  // of the hand-set time, read as UTC calendar fields
};

}  // namespace kxsim
