/*
 * Works out from a log line's text whether it was sent, received or a note, and on which
 * connection. Classify tries the request rows first, then the parsers' message names; a text that
 * matches neither keeps the defaults of a note.
 */
#include "engine/LoggedText.h"

#include "engine/HostProtocol.h"
#include "platform/ConnectionState.h"
#include "requests/RequestTemplates.h"

namespace {

// The replies the session server sends (to login, logout, a password change).
constexpr std::string_view kSsmReplies[] = {"session", "logout", "disconnect", "password"};

}  // namespace

KxLoggedText CLoggedTextClassifier::Classify(std::string_view text) {
    KxLoggedText out;
    if (const int code = KxRequestCodeOfText(text); code != 0) {
        out.direction = KxLoggedText::kSent;
        // Uses the engine's own routing rule: code 4 reads as SSM, code 501 as ITS.
        out.connection = KxSendsToSsm(code) ? kSsmConnection : kItsConnection;
        return out;
    }
    // Only the first line names the message; without a line break, find gives npos and substr
    // keeps the whole text.
    const size_t end = text.find("\r\n");
    const CString name = m_handler.GetMessageName(CString(text.substr(0, end)));
    if (name.IsEmpty() || m_handler.m_registry.FindParser(name.View()) == nullptr) return out;
    out.direction = KxLoggedText::kReceived;
    // ITS unless the name is in kSsmReplies, so "password" ends as SSM.
    out.connection = kItsConnection;
    for (std::string_view reply : kSsmReplies)
        if (name.View() == reply) out.connection = kSsmConnection;
    return out;
}

const char* CLoggedTextClassifier::DirectionName(KxLoggedText::Direction direction) {
    switch (direction) {
        case KxLoggedText::kSent:
            return "sent";
        case KxLoggedText::kReceived:
            return "received";
        default:
            return "note";
    }
}

// The 0 of a note falls to the default and gives an empty name.
const char* CLoggedTextClassifier::ConnectionName(int connection) {
    switch (connection) {
        case kSsmConnection:
            return "ssm";
        case kItsConnection:
            return "its";
        case kCurrConnection:
            return "curr";
        default:
            return "";
    }
}
