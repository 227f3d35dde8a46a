/*
 * Checks how CProtocolHandler takes a queued item apart: it cuts out messages ended by CR LF,
 * finds each one's routing name and hands it to the parser registered under that name. Cutting and
 * naming are tested alone on tables of input. The dispatch tests use recording parsers that share
 * one journal, so the order of applied messages can be compared. A dispatched item raises the
 * store's data id by one, however many messages it holds.
 */
#include "engine/ProtocolHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/RecordingParser.h"
#include "store/StoreRows.h"

namespace {

struct SegmentCase {
    const char* item;
    int n;
    const char* expected;
};

// Printed as a std::string, the item is quoted and its CR LF escaped, so a failure shows where the
// messages end.
void PrintTo(const SegmentCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.item)) << " #" << c.n;
}

class GetSegmentTest : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(GetSegmentTest, CutsTheNthMessage) {
    CProtocolHandler handler;
    const SegmentCase& c = GetParam();
    EXPECT_EQ(handler.GetSegment(c.item, c.n).ToStdString(), c.expected);
}

// Messages are numbered from 1, and 0 gives an empty text. An empty result does not prove the end
// of the item: in "a|1\r\n\r\nb|2\r\n" message 2 is empty and message 3 is "b|2".
INSTANTIATE_TEST_SUITE_P(
    Items, GetSegmentTest,
    ::testing::Values(SegmentCase{"a|1\r\nb|2\r\n", 1, "a|1"}, SegmentCase{"a|1\r\nb|2\r\n", 2, "b|2"},
                      SegmentCase{"a|1\r\nb|2\r\n", 3, ""},
                      // text after the last CR LF is never a message
                      SegmentCase{"a|1\r\nb|2", 2, ""}, SegmentCase{"a|1", 1, ""},
                      // the first search starts at position 2
                      SegmentCase{"x\r\na|1\r\n", 1, "x\r\na|1"}, SegmentCase{"\r\na|1\r\n", 1, "\r\na|1"},
                      SegmentCase{"a|1\r\n\r\nb|2\r\n", 2, ""}, SegmentCase{"a|1\r\n\r\nb|2\r\n", 3, "b|2"},
                      SegmentCase{"a|1\r\n", 0, ""}, SegmentCase{"", 1, ""}));

struct NameCase {
    const char* message;
    const char* expected;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << ::testing::PrintToString(std::string(c.message)); }

class GetMessageNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(GetMessageNameTest, GivesTheRoutingName) {
    CProtocolHandler handler;
    EXPECT_EQ(handler.GetMessageName(GetParam().message).ToStdString(), GetParam().expected);
}

// An image is routed by the letters after its separator: ACC_1 gives "image|ACC", while POS_1, a
// cut-off "AC" and nothing at all fall to "image|ORD". The first field must match whole, so
// "imagery" keeps its own name.
INSTANTIATE_TEST_SUITE_P(
    Messages, GetMessageNameTest,
    ::testing::Values(NameCase{"session|0|S1|", "session"}, NameCase{"image|ORD_1|6|77|", "image|ORD"},
                      NameCase{"image|POS_1|0|HSI|", "image|ORD"}, NameCase{"image|ACC_1|156|10|", "image|ACC"},
                      NameCase{"image|AC", "image|ORD"}, NameCase{"image|", "image|ORD"},
                      NameCase{"imagery|ACC|", "imagery"}, NameCase{"no separator", ""}, NameCase{"|leading", ""}));

// A handler whose registry holds recording parsers for "alpha", "beta" and
// "image|ORD".
class DispatchTest : public ::testing::Test {
protected:
    DispatchTest() {
        for (const char* name : {"alpha", "beta", "image|ORD"}) {
            parsers.push_back(std::make_unique<CRecordingParser>(name, journal));
            handler.m_registry.RegisterFirst(parsers.back().get());
        }
    }

    std::shared_ptr<CParseJournal> journal = std::make_shared<CParseJournal>();
    // Owns the parsers, as the registry is given bare pointers. Being declared before handler,
    // they are destroyed after it.
    std::vector<std::unique_ptr<CReplyParser>> parsers;
    CProtocolHandler handler;
    CStoreWithRows store;
    CEvent dispatched{false};
};

struct DispatchCase {
    const char* item;
    // The expected journal in order, each entry being the parser's name, ">" and the message
    // without its CR LF.
    std::vector<std::string> applied;
};

void PrintTo(const DispatchCase& c, std::ostream* os) { *os << ::testing::PrintToString(std::string(c.item)); }

class DispatchItemTest : public DispatchTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(DispatchItemTest, AppliesEachMessageInOrderAndCountsTheItemOnce) {
    store.dataId = 41;
    EXPECT_EQ(handler.Dispatch(GetParam().item, store, store.rows, &dispatched), 0);
    EXPECT_EQ(journal->Entries(), GetParam().applied);
    // The id moves and the event is set even for the empty item, where no parser runs.
    EXPECT_EQ(store.dataId, 42);
    EXPECT_TRUE(dispatched.TryAcquire());
}

// In the case that starts with "x", the first message is "x\r\nalpha|1|", whose name matches no
// parser. The image|ACC_1 message is dropped because the fixture registers only "image|ORD".
INSTANTIATE_TEST_SUITE_P(
    Items, DispatchItemTest,
    ::testing::Values(
        DispatchCase{"alpha|1|\r\nbeta|2|\r\n", {"alpha>alpha|1|", "beta>beta|2|"}},
        DispatchCase{"alpha|1|\r\nbeta|2|", {"alpha>alpha|1|"}},
        // an empty message is skipped, what follows still goes out
        DispatchCase{"alpha|1|\r\n\r\nbeta|2|\r\n", {"alpha>alpha|1|", "beta>beta|2|"}},
        DispatchCase{"\r\nalpha|1|\r\n", {"alpha>alpha|1|"}}, DispatchCase{"\r\n\r\nbeta|2|\r\n", {"beta>beta|2|"}},
        // a CR LF at position 1 does not end the first message
        DispatchCase{"x\r\nalpha|1|\r\nbeta|2|\r\n", {"beta>beta|2|"}},
        // unknown names, no "|", rejected and throwing parsers: skipped, the rest still applied
        DispatchCase{"other|1|\r\nplain\r\nalpha|reject|\r\nbeta|throw|\r\nalpha|3|\r\n", {"alpha>alpha|3|"}},
        DispatchCase{"image|POS_1|0|X|\r\nimage|ACC_1|\r\n", {"image|ORD>image|POS_1|0|X|"}}, DispatchCase{"", {}}));

// The id takes 32001 values, 0 to 32000, and a null event is accepted.
TEST_F(DispatchTest, DataIdWrapsToZeroAfter32000) {
    store.dataId = 31999;
    handler.Dispatch("alpha|1|\r\n", store, store.rows, nullptr);
    EXPECT_EQ(store.dataId, 32000);
    handler.Dispatch("alpha|1|\r\n", store, store.rows, nullptr);
    EXPECT_EQ(store.dataId, 0);
    handler.Dispatch("alpha|1|\r\n", store, store.rows, nullptr);
    EXPECT_EQ(store.dataId, 1);
}

}  // namespace
