#pragma once

#include "parsing/SessionReplyParser.h"
#include "store/ReplyKind.h"

// "session": the reply to a login; publishes the session record, reply state 2.
class CSessionParser : public CSessionReplyParser {
public:
    static constexpr int kReplyState = kReplySession;
    CSessionParser() : CSessionReplyParser("session", kReplyState) {}
};
