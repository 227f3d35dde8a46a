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

}  // namespace
