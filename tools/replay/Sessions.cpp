#include "tools/replay/Sessions.h"

#include <string_view>

namespace {

constexpr std::string_view kLogin = "login|";
constexpr std::string_view kLogout = "logout|";
// The note a login writes once its connections are up, before it sends the
// login: "ssm(host:port) net status:OK, its(...) ...".
constexpr std::string_view kStatusNoteStart = "ssm(";
constexpr std::string_view kStatusNoteWords = ") net status:";

bool IsStatusNote(const LogRecord& record) {
    return record.kind.direction == KxLoggedText::kNote && record.text.starts_with(kStatusNoteStart) &&
           record.text.find(kStatusNoteWords) != std::string::npos;
}

// The record the session of the login at index login starts with: the
// status note among the notes right before it, after the logout at index
// logout; else the login.
size_t StartOf(const std::vector<LogRecord>& records, size_t logout, size_t login) {
    for (size_t i = login; i > logout + 1;) {
        const LogRecord& before = records[--i];
        if (before.kind.direction != KxLoggedText::kNote) break;
        if (IsStatusNote(before)) return i;
    }
    return login;
}

}  // namespace

std::vector<size_t> SessionStarts(const std::vector<LogRecord>& records) {
    std::vector<size_t> starts;
    bool loggedOut = false;
    size_t logout = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const LogRecord& record = records[i];
        if (i == 0) starts.push_back(0);
        const bool sent = record.kind.direction == KxLoggedText::kSent;
        if ((sent || record.kind.direction == KxLoggedText::kReceived) && record.text.starts_with(kLogout)) {
            loggedOut = true;
            logout = i;
        }
        if (sent && record.text.starts_with(kLogin)) {
            if (loggedOut && i != 0) starts.push_back(StartOf(records, logout, i));
            loggedOut = false;
        }
    }
    return starts;
}
