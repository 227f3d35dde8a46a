#pragma once

#include "parsing/SessionReplyParser.h"
#include "store/ReplyKind.h"

// "session_its": a session reply from the order server; reply state 14.
class CSessionItsParser : public CSessionReplyParser {
public:
    static constexpr int kReplyState = kReplySessionIts;
    CSessionItsParser() : CSessionReplyParser("session_its", kReplyState) {}
};
