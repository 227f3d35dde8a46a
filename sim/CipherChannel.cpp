/*
 * Bridges the cipher session's callbacks to plain calls that return their results. Receive and
 * Seal push data into the session, which calls OnMessage and OnSend; these gather text in inbox_
 * and outbox_, and Collect then hands it to the caller.
 */
#include "sim/CipherChannel.h"

#include <climits>

#include "cipher/SessionCipher.h"

namespace kxsim {

CipherChannel::CipherChannel(std::shared_ptr<const CServerIdentity> identity) {
    // The session keeps this object's address as its callback context, so the object must stay in
    // place while the session lives.
    session_ = CreateServerSession(std::move(identity), OnMessage, OnSend, this);
    try {
        StartSession(session_);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the session is released here.
        DisposeSession(session_);
        throw;
    }
}

CipherChannel::~CipherChannel() { DisposeSession(session_); }

bool CipherChannel::Receive(const char* bytes, size_t count, std::string& messages, std::string& wire,
                            std::string& error) {
    bool ok = true;
    try {
        PushIncomingMsg(session_, bytes, static_cast<int>(count));
    } catch (const CipherError& failure) {
        error = failure.what();
        ok = false;
    }
    // Runs after a failure as well, so bytes the session produced before it failed still reach the
    // caller.
    Collect(&messages, wire);
    return ok;
}

bool CipherChannel::Seal(std::string_view replies, std::string& wire, std::string& error) {
    bool ok = true;
    try {
        size_t start = 0;
        while (start < replies.size()) {
            size_t end = replies.find("\r\n", start);
            // The CR LF stays with its reply: "A\r\nB\r\n" is pushed as two messages of 3 bytes
            // each.
            end = end == std::string_view::npos ? replies.size() : end + 2;
            if (end - start > static_cast<size_t>(INT_MAX)) throw CipherError("reply too long to seal");
            PushOutgoingMsg(session_, replies.data() + start, static_cast<int>(end - start));
            start = end;
        }
    } catch (const CipherError& failure) {
        error = failure.what();
        ok = false;
    }
    Collect(nullptr, wire);
    return ok;
}

void CipherChannel::Collect(std::string* messages, std::string& wire) {
    // A message can only come from received bytes; one that arrives otherwise waits for the next
    // Receive, so none is lost.
    if (messages != nullptr) {
        messages->append(inbox_);
        inbox_.clear();
    }
    wire.append(outbox_);
    outbox_.clear();
}

void CipherChannel::OnMessage(const char* text, int length, void* context) {
    auto* self = static_cast<CipherChannel*>(context);
    self->inbox_.append(text, static_cast<size_t>(length));
    // One message is one request line, whether or not it carries its own "\n".
    if (length == 0 || text[length - 1] != '\n') self->inbox_.push_back('\n');
}

void CipherChannel::OnSend(const char* bytes, int count, void* context) {
    static_cast<CipherChannel*>(context)->outbox_.append(bytes, static_cast<size_t>(count));
}

}  // namespace kxsim
