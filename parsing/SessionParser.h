#pragma once

#include "parsing/SessionReplyParser.h"

// "session": the reply to a login; publishes the session record, reply state 2.
class CSessionParser : public CSessionReplyParser {
public:
    static constexpr int kReplyState = 2;
    CSessionParser() : CSessionReplyParser("session", kReplyState) {}
};
