#include "tools/replay/Sessions.h"

namespace {

constexpr std::string_view kLogin = "login|";
constexpr std::string_view kLogout = "logout|";

}  // namespace

std::vector<size_t> SessionStarts(const std::vector<LogRecord>& records) {
    std::vector<size_t> starts;
    bool loggedOut = false;
    for (size_t i = 0; i < records.size(); ++i) {
        const LogRecord& record = records[i];
        if (i == 0) starts.push_back(0);
        if (record.kind.direction == KxLoggedText::kReceived && record.text.starts_with(kLogout)) loggedOut = true;
        if (record.kind.direction == KxLoggedText::kSent && record.text.starts_with(kLogin)) {
            if (loggedOut && i != 0) starts.push_back(i);
            loggedOut = false;
        }
    }
    return starts;
}
