// Lines of the engine's own log told apart by their text alone: what the
// engine sent (and on which connection), what it received, and its notes.
#include <gtest/gtest.h>

#include <string>

#include "engine/LoggedText.h"
#include "platform/ConnectionState.h"

namespace {

struct Case {
    const char* text;
    KxLoggedText::Direction direction;
    int connection;
};

constexpr KxLoggedText::Direction kSent = KxLoggedText::kSent;
constexpr KxLoggedText::Direction kReceived = KxLoggedText::kReceived;
constexpr KxLoggedText::Direction kNote = KxLoggedText::kNote;

// Requests and replies that share a first word are told apart by what
// follows it: a logout request names the session, its reply the code.
const Case kCases[] = {
    {"login|13|***|21|***|157|Internet|115|", kSent, kSsmConnection},
    {"logout|0|910A2DEC89025CC1|13|desk7|", kSent, kSsmConnection},
    {"logout|39|0|\r\n", kReceived, kSsmConnection},
    {"password|13|desk7|21|***|25|***|157|Internet|", kSent, kSsmConnection},
    {"session|39|0|0|910A2DEC89025CC1|13|desk7|191|DESK701|\r\n", kReceived, kSsmConnection},
    {"queryaccount|10|DESK701|", kSent, kItsConnection},
    {"queryaccount|155|464000.00|156|1000000.00|\r\nimage|ACCT1|23|USD|155|1.00|\r\n", kReceived, kItsConnection},
    {"ITS|querytrade|10|DESK701|", kSent, kItsConnection},
    {"ORD|add|0|FUTA|10|DESK701|11|0|4|2|3|4499.00|40|2|191||400|Z|510|***|", kSent, kItsConnection},
    {"ORD|add|0|FUTA|3|4520.00|4|1|11|1|40|32|440|OCO:OCOGROUP=1,SEQ=1|489|134217728|10|D|400|Z|510||\n"
     "ORD|add|0|FUTA|3|4520.00|4|1|11|1|40|32|440|OCO:OCOGROUP=1,SEQ=2|489|134217728|10|D|400|Z|510||",
     kSent, kItsConnection},
    {"ORD|cancel|6|100003|400|Z|510||", kSent, kItsConnection},
    {"ping|", kSent, kItsConnection},
    {"image|ORD_1|6|100001|0|FUTA|11|0|4|2|\r\n", kReceived, kItsConnection},
    {"error|9|QUERYSUBORDER|39|130|25|no data|\r\n", kReceived, kItsConnection},
    {"update|FUTA|1|4498.00|2|0.25|\r\n", kReceived, kItsConnection},
    {"ssm(127.0.0.1:1) net status:OK, its(127.0.0.1:2) net status:0K, curr(:0) net status:error", kNote, 0},
    {"Reconnect: attempt 1", kNote, 0},
    {"NetThread() exit", kNote, 0},
    {"unknownmsg|1|x|\r\n", kNote, 0},
    {"", kNote, 0},
};

}  // namespace

TEST(LoggedText, EachLineIsToldByItsShape) {
    CLoggedTextClassifier classifier;
    for (const Case& c : kCases) {
        const KxLoggedText got = classifier.Classify(c.text);
        EXPECT_EQ(CLoggedTextClassifier::DirectionName(got.direction), std::string(CLoggedTextClassifier::DirectionName(c.direction)))
            << c.text;
        EXPECT_EQ(got.connection, c.connection) << c.text;
    }
}
