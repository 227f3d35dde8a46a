/*
 * Answers the session server's requests: login, verify, logout and the two password calls. OnLine
 * picks a handler by the request's key, and each handler checks its fields against the accounts or
 * the session table and pushes one reply to the outbox. The table is keyed by user name, so a user
 * has at most one session; Login creates it, while Logout and Kick remove it. A session is
 * separate from its connection and can survive it.
 */
#include "sim/SsmService.h"

#include <cstdio>

#include "sim/ReplyFormats.h"
#include "sim/SimText.h"

namespace kxsim {
namespace {

// Accepts 1 to 64 bytes. Control characters and the space fall below 0x21, and the bar is refused
// because it separates the fields of a protocol line. The loop reads unsigned char so that bytes
// from 0x80 up pass; as signed values they would count as below 0x21.
bool UsableSecret(const std::string& text) {
    if (text.empty() || text.size() > 64) return false;
    for (unsigned char c : text) {
        if (c < 0x21 || c == '|' || c == 0x7f) return false;
    }
    return true;
}

}  // namespace

void SsmService::OnLine(int conn, const RequestLine& request, Outbox& out) {
    using Handler = void (SsmService::*)(int, const RequestLine&, Outbox&);
    static const std::map<std::string, Handler> kHandlers = {
        {"login", &SsmService::Login},
        {"verify", &SsmService::Verify},
        {"logout", &SsmService::Logout},
        {"checkpwd", &SsmService::CheckPassword},
        {"password", &SsmService::ChangePassword},
    };
    // A request with a prefix is not looked up at all, even if its key matches a handler, and ends
    // as an unknown request.
    auto it = request.Prefix().empty() ? kHandlers.find(request.Key()) : kHandlers.end();
    if (it == kHandlers.end()) {
        // A ping is accepted silently, without a reply.
        if (request.Key() == "ping") return;
        out.push_back(
            {conn, ReplyFormats::Error(SimText::Upper(request.Verb()), reject::kBadRequest, "unknown request")});
        return;
    }
    (this->*(it->second))(conn, request, out);
}

void SsmService::OnClosed(int conn) {
    // The session outlives its connection (the client may reconnect and verify); only the
    // connection it would be kicked on is forgotten.
    for (auto& [user, session] : sessions_) {
        // Connection 0 stands for none, and Kick then sends no notice.
        if (session.conn == conn) session.conn = 0;
    }
}

// Only user and id are compared, not the connection, so a client may present its id from a new
// connection.
bool SsmService::SessionValid(const std::string& sessionId, const std::string& user) const {
    auto it = sessions_.find(user);
    return it != sessions_.end() && it->second.id == sessionId;
}

std::string SsmService::LastUser() const {
    std::string last;
    // Starting below zero lets the first session win. With login numbers 1 and 3 the user of 3 is
    // returned; without sessions the result is empty.
    int64_t latest = -1;
    for (const auto& [user, session] : sessions_) {
        if (session.order > latest) {
            latest = session.order;
            last = user;
        }
    }
    return last;
}

bool SsmService::Kick(const std::string& user, Outbox& out) {
    auto it = sessions_.find(user);
    if (it == sessions_.end()) return false;
    if (it->second.conn != 0) out.push_back({it->second.conn, ReplyFormats::Notice("disconnect"), true});
    sessions_.erase(it);
    return true;
}

void SsmService::Login(int conn, const RequestLine& request, Outbox& out) {
    std::string name = request.Value(13);
    SimUser* user = accounts_.FindUser(name);
    if (user == nullptr) {
        out.push_back({conn, ReplyFormats::Error("LOGIN", reject::kUnknownUser, "unknown user")});
        return;
    }
    if (request.Value(21) != user->password) {
        out.push_back({conn, ReplyFormats::Error("LOGIN", reject::kWrongPassword, "wrong password")});
        return;
    }
    auto existing = sessions_.find(name);
    // Only a login from another connection kicks the old session; on the same connection it is
    // simply replaced. The kick must come before the new session is stored, because it erases by
    // user name and would remove the new one.
    if (existing != sessions_.end() && existing->second.conn != conn) Kick(name, out);
    // The id is 16 hex digits plus the terminator, which fits in 24 bytes.
    char id[24];
    std::snprintf(id, sizeof id, "%016llX", static_cast<unsigned long long>(rng_.Next()));
    sessions_[name] = Session{id, conn, ++logins_};
    out.push_back({conn, ReplyFormats::Session("session", id, *user)});
}

void SsmService::Verify(int conn, const RequestLine& request, Outbox& out) {
    std::string name = request.Value(13);
    SimUser* user = accounts_.FindUser(name);
    // Success returns the same id and leaves the session table unchanged.
    if (user == nullptr || !SessionValid(request.Value(0), name)) {
        out.push_back({conn, ReplyFormats::Error("VERIFY", reject::kNoSession, "session not valid")});
        return;
    }
    out.push_back({conn, ReplyFormats::Session("session", request.Value(0), *user)});
}

void SsmService::Logout(int conn, const RequestLine& request, Outbox& out) {
    std::string name = request.Value(13);
    if (!SessionValid(request.Value(0), name)) {
        out.push_back({conn, ReplyFormats::Error("LOGOUT", reject::kNoSession, "session not valid")});
        return;
    }
    sessions_.erase(name);
    out.push_back({conn, ReplyFormats::Notice("logout")});
}

// Needs no session and changes nothing; it only compares the password given.
void SsmService::CheckPassword(int conn, const RequestLine& request, Outbox& out) {
    SimUser* user = accounts_.FindUser(request.Value(13));
    if (user == nullptr || request.Value(21) != user->password) {
        out.push_back({conn, ReplyFormats::Error("CHECKPWD", user ? reject::kWrongPassword : reject::kUnknownUser,
                                                 user ? "wrong password" : "unknown user")});
        return;
    }
    out.push_back({conn, ReplyFormats::Notice("checkpwd")});
}

void SsmService::ChangePassword(int conn, const RequestLine& request, Outbox& out) {
    SimUser* user = accounts_.FindUser(request.Value(13));
    if (user == nullptr || request.Value(21) != user->password) {
        out.push_back({conn, ReplyFormats::Error("PASSWORD", user ? reject::kWrongPassword : reject::kUnknownUser,
                                                 user ? "wrong password" : "unknown user")});
        return;
    }
    std::string next = request.Value(25);
    // The new password is checked only after the current one matched, and a refusal leaves the old
    // one in force.
    if (!UsableSecret(next)) {
        out.push_back({conn, ReplyFormats::Error("PASSWORD", reject::kBadNewPassword, "new password not acceptable")});
        return;
    }
    // Later logins compare against this value. Existing sessions are not touched and stay valid.
    user->password = next;
    out.push_back({conn, ReplyFormats::Password(next)});
}

}  // namespace kxsim
