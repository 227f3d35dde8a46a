/*
 * Feeds a framer pieces of a byte stream by hand, with no socket or thread, and checks which items
 * come out and what stays in its tail. Push hands back at most one item, running up to the last CR
 * LF seen, and keeps the rest for the next call. An unterminated tail leaves in two ways, by
 * overflow or by Flush, and gets a CR LF then.
 */
#include "transport/PlainFramer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kStream = "alpha|1|2|\r\nbeta|x|\r\n";

// Feeds the pieces in order and returns the items in order.
std::vector<std::string> Frame(CPlainFramer& framer, const std::vector<std::string>& pieces) {
    std::vector<std::string> items;
    for (const std::string& piece : pieces) {
        CString item;
        if (framer.Push(piece, item) != CPlainFramer::kNothing) items.emplace_back(item.View());
    }
    return items;
}

// Every item is one or more whole messages; together they are the stream.
void ExpectWholeMessages(const std::vector<std::string>& items, const std::string& stream) {
    std::string joined;
    for (const std::string& item : items) {
        // Without this stop, an item under two bytes would make size() - 2 wrap around and substr
        // throw.
        ASSERT_GE(item.size(), 2u);
        EXPECT_EQ(item.substr(item.size() - 2), "\r\n") << item;
        joined += item;
    }
    EXPECT_EQ(joined, stream);
}

TEST(PlainFramer, TwoMessagesSplitAtEveryPositionComeOutWhole) {
    // Cut 11 leaves the CR at the end of the first piece: that push yields nothing and the second
    // gives all 21 bytes as one item. Cut 15 gives the first 12 bytes, then bet joined with the
    // rest.
    for (size_t cut = 1; cut < kStream.size(); ++cut) {
        SCOPED_TRACE(cut);
        CPlainFramer framer;
        std::vector<std::string> items = Frame(framer, {kStream.substr(0, cut), kStream.substr(cut)});
        ExpectWholeMessages(items, kStream);
        EXPECT_EQ(framer.TailSize(), 0u);
    }
}

TEST(PlainFramer, ThreePiecesAtEveryPairOfPositions) {
    for (size_t a = 1; a < kStream.size(); ++a) {
        // With a = 11 and b = 12 the middle piece is the lone LF that completes the first message.
        for (size_t b = a + 1; b < kStream.size(); ++b) {
            SCOPED_TRACE(testing::Message() << a << "," << b);
            CPlainFramer framer;
            ExpectWholeMessages(Frame(framer, {kStream.substr(0, a), kStream.substr(a, b - a), kStream.substr(b)}),
                                kStream);
        }
    }
}

TEST(PlainFramer, OneReceiveMakesAtMostOneItem) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"ends in CR LF: unchanged", {kStream}, {kStream}},
        {"completes two and starts a third", {"a|1|\r\nb|2|\r\nc|"}, {"a|1|\r\nb|2|\r\n"}},
        {"tail joins the next receive", {"a|1|\r\nb|", "2|\r\n"}, {"a|1|\r\n", "b|2|\r\n"}},
        {"CR and LF in two receives", {"a|1|\r", "\nb|"}, {"a|1|\r\n"}},
        {"lone CR or LF is no terminator", {"a|\r1|\n", "2|\r\n"}, {"a|\r1|\n2|\r\n"}},
        {"empty receive", {"", "a|\r\n"}, {"a|\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPlainFramer framer;
        EXPECT_EQ(Frame(framer, c.pieces), c.items);
    }
}

TEST(PlainFramer, TailPastTheLimitIsGivenUpWithCrLf) {
    CPlainFramer framer;
    CString item;
    const std::string chunk(65536, 'x');
    size_t fed = 0;
    // Reaches the limit exactly only while kTailLimit is a multiple of 65536; otherwise the
    // TailSize check below fails.
    while (fed + chunk.size() <= CPlainFramer::kTailLimit) {
        ASSERT_EQ(framer.Push(chunk, item), CPlainFramer::kNothing);
        fed += chunk.size();
    }
    EXPECT_EQ(framer.TailSize(), CPlainFramer::kTailLimit) << "exactly at the limit is kept";
    ASSERT_EQ(framer.Push("y", item), CPlainFramer::kOverflow);
    EXPECT_EQ(item.View(), std::string(CPlainFramer::kTailLimit, 'x') + "y\r\n");
    EXPECT_EQ(framer.TailSize(), 0u);
    ASSERT_EQ(framer.Push("next|\r\n", item), CPlainFramer::kComplete);
    EXPECT_EQ(item.View(), "next|\r\n");
}

TEST(PlainFramer, FlushGivesUpTheTail) {
    CPlainFramer framer;
    CString item;
    EXPECT_FALSE(framer.Flush(item));
    // Leaves the complete a|1| message in item and logout| in the tail; the Flush below then
    // replaces the item's content.
    framer.Push("a|1|\r\nlogout|", item);
    ASSERT_TRUE(framer.Flush(item));
    EXPECT_EQ(item.View(), "logout|\r\n");
    EXPECT_FALSE(framer.Flush(item));
}

}  // namespace
