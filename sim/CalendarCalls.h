// Calendar conversions of the simulated clock: the POSIX calls, or the C runtime's on Windows
// (whose UTC conversions cover the years 1970 to 3000 only).
#pragma once

#include <ctime>

namespace kxsim {

#if defined(_WIN32)
inline time_t UtcSeconds(std::tm& fields) { return ::_mkgmtime(&fields); }
inline bool UtcFields(time_t seconds, std::tm& fields) { return ::gmtime_s(&fields, &seconds) == 0; }
inline bool LocalFields(time_t seconds, std::tm& fields) { return ::localtime_s(&fields, &seconds) == 0; }
#else
inline time_t UtcSeconds(std::tm& fields) { return ::timegm(&fields); }
inline bool UtcFields(time_t seconds, std::tm& fields) { return ::gmtime_r(&seconds, &fields) != nullptr; }
inline bool LocalFields(time_t seconds, std::tm& fields) { return ::localtime_r(&seconds, &fields) != nullptr; }
#endif

}  // namespace kxsim
