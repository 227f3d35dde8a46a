#include "parsing/ReplyScan.h"
#include "store/ChangeCounter.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace {

struct TagCase {
    const char* token;
    int tag;
};

TEST(ReplyScanTest, TagTokensConvertByTheLeadingIntegerWithZeroOnlyFromExactlyZero) {
    const TagCase cases[] = {
        {"0", 0},
        {"", -1},
        {"00", -1},
        {"0 ", -1},
        {"abc", -1},
        {" 39", 39},
        {"39x", 39},
        {"155", 155},
        {"+7", 7},
        {"-5", -5},
        {"-0", -1},
        {"\t201", 201},
        // Nine digits are read directly, more take the saturating rule.
        {"999999999", 999999999},
        {"000000000", -1},
        {"99999999999", INT_MAX},
        {"12|34", 12},
    };
    for (const TagCase& c : cases) EXPECT_EQ(KxTagNumber(c.token), c.tag) << '"' << c.token << '"';
}

TEST(ReplyScanTest, IntegerValuesHaveNoMinusOneRule) {
    const TagCase cases[] = {
        {"130", 130},
        {"x", 0},
        {"", 0},
        {"00", 0},
        {"  12ab", 12},
        {"-3", -3},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const TagCase& c : cases) EXPECT_EQ(KxLeadingInt(c.token), c.tag) << '"' << c.token << '"';
}

TEST(ReplyScanTest, PartCountersSplitAtTheFirstSlash) {
    struct Case {
        const char* token;
        int part, total;
    } const cases[] = {
        {"3/5", 3, 5}, {"5", 0, 5},   {"/5", 0, 5},    {"1/1", 1, 1},
        {"2/", 2, 0},  {"a/b", 0, 0}, {"1/2/3", 1, 2}, {"", 0, 0},
    };
    for (const Case& c : cases) {
        KxPartCounter counter = KxParsePartCounter(c.token);
        EXPECT_EQ(counter.part, c.part) << c.token;
        EXPECT_EQ(counter.total, c.total) << c.token;
    }
}

using Pairs = std::vector<std::pair<int, std::string>>;

struct ScanCase {
    const char* message;
    bool accepted;
    Pairs pairs;  // handled before the scan ended, in order
};

// Scans a message without a header token, named "q".
bool Scan(std::string_view message, Pairs& seen) {
    KxMessageHead head;
    if (!KxScanHead(message, "q", false, head)) return false;
    return KxScanPairs(message, head.position,
                       [&](int tag, std::string_view value) { seen.emplace_back(tag, std::string(value)); });
}

TEST(ReplyScanTest, PairLoopStopsWhenFewerThanThreeCharactersFollow) {
    const ScanCase cases[] = {
        {"q|155|A|156|B|", true, {{155, "A"}, {156, "B"}}},
        {"q|155|A|156|B", false, {{155, "A"}}},  // last value not closed; the first pair was handled already
        {"q|155|A|xy", true, {{155, "A"}}},      // two characters left over are ignored
        {"q|155|A|x", true, {{155, "A"}}},
        {"q|155|A|xyz", false, {{155, "A"}}},  // three are a tag without its bar
        {"q|155|A|xy|", false, {{155, "A"}}},  // a tag closed, its value not
        {"q|155||", true, {{155, ""}}},        // an empty value is a value
        {"q|||v|", true, {{-1, ""}}},          // empty tag (-1) and empty value; "v|" left over
        {"q|||", true, {}},                    // two characters: nothing read
        {"q|155|A|155|B|", true, {{155, "A"}, {155, "B"}}},
        {"q|", true, {}},
        {"q|1|", true, {}},  // only two characters after the name
        {"q|12|", false, {}},
        {"q", false, {}},
        {"qq|155|A|", false, {}},
        {"Q|155|A|", false, {}},
    };
    for (const ScanCase& c : cases) {
        Pairs seen;
        EXPECT_EQ(Scan(c.message, seen), c.accepted) << c.message;
        EXPECT_EQ(seen, c.pairs) << c.message;
    }
}

TEST(ReplyScanTest, HeaderTokenIsReadBeforeThePairs) {
    KxMessageHead head;
    ASSERT_TRUE(KxScanHead("boddata|1/2|0|A|", "boddata", true, head));
    EXPECT_EQ(head.name, "boddata");
    EXPECT_EQ(head.header, "1/2");
    EXPECT_EQ(head.position, 11);

    ASSERT_TRUE(KxScanHead("image||", nullptr, true, head));
    EXPECT_EQ(head.header, "");
    EXPECT_FALSE(KxScanHead("boddata|1/2", "boddata", true, head));  // header not closed
    EXPECT_TRUE(KxScanHead("anything|x|", nullptr, true, head));     // no name given: no name check
}

struct Fields {
    CString first, second;
};

TEST(ReplyScanTest, TagTableAssignsListedTagsAndSkipsTheRest) {
    const KxTagField<Fields> table[] = {{0, &Fields::first}, {39, &Fields::second}};
    Fields fields;
    fields.second = "kept";
    EXPECT_EQ(KxParseTagged("q|00|no|0|zero|7|no|", "q", table, fields), 0);
    EXPECT_EQ(fields.first, "zero");
    EXPECT_EQ(fields.second, "kept");  // absent tag: earlier value stays
    EXPECT_EQ(KxParseTagged("q| 39|a|39x|b|", "q", table, fields), 0);
    EXPECT_EQ(fields.second, "b");  // last occurrence wins
    EXPECT_EQ(KxParseTagged("q|0|new|39|open", "q", table, fields), 1);
    EXPECT_EQ(fields.first, "new");  // pairs before the faulty one stay assigned
}

TEST(ReplyScanTest, ChangeCountersRunToThirtyTwoThousandAndOneThenWrap) {
    const std::pair<int, int> cases[] = {{0, 1}, {1, 2}, {32000, 32001}, {32001, 1}, {-1, 0}};
    for (auto [before, after] : cases) {
        int id = before;
        KxAdvanceCounter(id);
        EXPECT_EQ(id, after) << before;
    }
}

}  // namespace
