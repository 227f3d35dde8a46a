// The session server: login, verify, logout, password check and change. One session per user; a
// second login of the same user sends the first connection a "disconnect" notice and closes it.
#pragma once

#include <map>
#include <string>

#include "sim/AccountBook.h"
#include "sim/Service.h"
#include "sim/SimRng.h"

namespace kxsim {

class SsmService : public Service {
public:
    SsmService(AccountBook& accounts, SimRng& rng) : accounts_(accounts), rng_(rng) {}

    void OnLine(int conn, const RequestLine& request, Outbox& out) override;
    void OnClosed(int conn) override;

    bool SessionValid(const std::string& sessionId, const std::string& user) const;
    bool LoggedIn(const std::string& user) const { return sessions_.count(user) != 0; }
    // The user who logged in last and is still logged in, or "".
    std::string LastUser() const;
    // Ends a user's session as a second login would: "disconnect" notice, then close. False
    // when the user has no session.
    bool Kick(const std::string& user, Outbox& out);
    // A server restart: every session ends without a notice (the connections are gone).
    void ForgetSessions() { sessions_.clear(); }

private:
    struct Session {
        std::string id;
        int conn = 0;
        int64_t order = 0;  // login sequence number
    };
    void Login(int conn, const RequestLine& request, Outbox& out);
    void Verify(int conn, const RequestLine& request, Outbox& out);
    void Logout(int conn, const RequestLine& request, Outbox& out);
    void CheckPassword(int conn, const RequestLine& request, Outbox& out);
    void ChangePassword(int conn, const RequestLine& request, Outbox& out);

    AccountBook& accounts_;
    SimRng& rng_;
    std::map<std::string, Session> sessions_;  // by user
    int64_t logins_ = 0;
};

}  // namespace kxsim
