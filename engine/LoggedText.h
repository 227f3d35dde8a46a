#pragma once

#include <string_view>

#include "engine/ProtocolHandler.h"

// What a line of the engine's own log was, read back from its text alone:
// the log keeps no direction or connection, so both are told from the text
// as the engine would have made or routed it.
struct KxLoggedText {
    enum Direction { kNote = 0, kSent = 1, kReceived = 2 };
    Direction direction = kNote;
    // kSsmConnection or kItsConnection for a sent or received text, else 0.
    // Replies on the curr connection read as ITS (their text does not say).
    int connection = 0;
};

// Tells the lines of a log apart. Owns a protocol handler of its own (the
// worker's routing and parser names); one thread at a time.
class CLoggedTextClassifier {
public:
    // text: a log line after its stamp.
    //  - sent: it starts as one of the request rows does (a masked field
    //    does not matter); the connection is the one that request goes out on;
    //  - received: the first message has a parser; SSM for the session
    //    server's replies (session, logout, disconnect, password), else ITS;
    //  - otherwise a note the engine wrote (connections, status, failures).
    KxLoggedText Classify(std::string_view text);

    static const char* DirectionName(KxLoggedText::Direction direction);  // "note", "sent", "received"
    static const char* ConnectionName(int connection);                    // "ssm", "its", "curr", ""

private:
    CProtocolHandler m_handler;
};
