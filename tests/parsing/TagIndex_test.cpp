#include "parsing/TagIndex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Fields {
    CString a, b, c, d, e;
};

bool SameValues(const Fields& x, const Fields& y) {
    return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.e == y.e;
}

// Tag 7 fills two members, listed apart; 0 is a tag like any other; 1118 and
// 5000 lie beyond the directly indexed tags, 5000 twice.
const KxTagField<Fields> kTable[] = {
    {7, &Fields::a}, {0, &Fields::b}, {1118, &Fields::c}, {7, &Fields::d}, {5000, &Fields::e}, {5000, &Fields::b},
};
const KxTagIndex kIndex(kTable);

TEST(TagIndexTest, FillsWhatTheTableScanFillsForEveryTag) {
    // Listed tags, neighbours of listed ones, the ends of the direct range and
    // the values the tag reader gives for tokens it refuses.
    const int tags[] = {-1, 0, 1, 6, 7, 8, 1023, 1024, 1117, 1118, 1119, 4999, 5000, 5001, 2147483647};
    for (int tag : tags) {
        Fields byIndex, byScan;
        const bool indexed = kIndex.Assign(byIndex, tag, "v");
        const bool scanned = KxAssignTag(kTable, byScan, tag, "v");
        EXPECT_EQ(indexed, scanned) << "tag " << tag;
        EXPECT_TRUE(SameValues(byIndex, byScan)) << "tag " << tag;
    }
}

TEST(TagIndexTest, ATagListedTwiceFillsBothMembersInAMessage) {
    Fields fields;
    fields.c = "kept";
    EXPECT_TRUE(KxScanIndexed("q|7|seven|0|zero|5000|far|99|skipped|", 1, kIndex, fields));
    EXPECT_EQ(fields.a, "seven");
    EXPECT_EQ(fields.d, "seven");
    EXPECT_EQ(fields.e, "far");
    EXPECT_EQ(fields.b, "far");  // 0 came first, 5000 names b as well
    EXPECT_EQ(fields.c, "kept");
    EXPECT_FALSE(KxScanIndexed("q|7|x|0|open", 1, kIndex, fields));
    EXPECT_EQ(fields.a, "x");  // pairs before the faulty one stay assigned
}

struct AfreshCase {
    const char* message;
    Fields expected;  // the members after the scan, whatever they held before
};

TEST(TagIndexTest, AFreshScanEmptiesEveryMemberTheMessageDoesNotFill) {
    // b is named by 0 and by 5000: either one fills it, and then it stays.
    const AfreshCase cases[] = {
        {"q|7|seven|0|zero|1118|c|5000|far|", {"seven", "far", "c", "seven", "far"}},
        {"q|0|zero|", {"", "zero", "", "", ""}},
        {"q|5000|far|", {"", "far", "", "", "far"}},
        {"q|7|a long value, longer than the one it replaces|",
         {"a long value, longer than the one it replaces", "", "", "a long value, longer than the one it replaces",
          ""}},
        {"q|99|unlisted|", {}},
        {"q|", {}},
    };
    // Kept from case to case, as a parser keeps its values: written over in
    // place when it alone holds them, left alone when a copy shares them.
    Fields fields;
    for (bool withCopy : {false, true}) {
        for (const AfreshCase& c : cases) {
            Fields copy;
            if (withCopy) copy = fields;
            const Fields kept{CString(copy.a.View()), CString(copy.b.View()), CString(copy.c.View()),
                              CString(copy.d.View()), CString(copy.e.View())};
            EXPECT_TRUE(KxScanIndexedAfresh(c.message, 1, kIndex, fields));
            EXPECT_TRUE(SameValues(fields, c.expected)) << c.message;
            EXPECT_TRUE(SameValues(copy, kept)) << c.message;
        }
    }
    fields.a = "former";
    fields.e = "former";
    EXPECT_FALSE(KxScanIndexedAfresh("q|0|x|7|open", 1, kIndex, fields));
    EXPECT_TRUE(SameValues(fields, Fields{"", "x", "", "", ""}));  // the pairs before the fault, nothing else
}

}  // namespace
