#include "kestrix/CString.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct FindCase {
    const char* text;
    const char* sub;
    int start;
    int expected;
};

TEST(CString, FindFromIndex) {
    const FindCase cases[] = {
        {"a|b|c", "|", 0, 1},   {"a|b|c", "|", 1, 1},       {"a|b|c", "|", 2, 3},   {"a|b|c", "|", 4, -1},
        {"a|b|c", "|", 99, -1}, {"a|b|c", "|", -5, 1},      {"abcabc", "bc", 2, 4}, {"abc", "", 0, 0},
        {"", "x", 0, -1},       {"\r\n\r\n", "\r\n", 2, 2},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(CString(c.text).Find(c.sub, c.start), c.expected) << c.text << " / " << c.sub << " @" << c.start;
    }
    EXPECT_EQ(CString("a|b").Find('|'), 1);
    EXPECT_EQ(CString("a|b").Find('|', 2), -1);
    EXPECT_EQ(CString("a|b|").ReverseFind('|'), 3);
    EXPECT_EQ(CString("ab").ReverseFind('|'), -1);
}

struct MidCase {
    const char* text;
    int first;
    int count;
    const char* expected;
};

TEST(CString, SubstringsClampOutsideTheString) {
    const MidCase cases[] = {
        {"abcdef", 2, 2, "cd"},   {"abcdef", 4, 10, "ef"}, {"abcdef", 6, 1, ""},       {"abcdef", 10, 1, ""},
        {"abcdef", -2, 3, "abc"}, {"abcdef", 0, -1, ""},   {"abcdef", 0, 6, "abcdef"},
    };
    for (const MidCase& c : cases) EXPECT_STREQ(CString(c.text).Mid(c.first, c.count), c.expected);
    EXPECT_STREQ(CString("abcdef").Mid(3), "def");
    EXPECT_STREQ(CString("abcdef").Left(2), "ab");
    EXPECT_STREQ(CString("abcdef").Left(20), "abcdef");
    EXPECT_STREQ(CString("abcdef").Right(2), "ef");
    EXPECT_STREQ(CString("abcdef").Right(-1), "");
}

TEST(CString, FormatAnyLength) {
    CString s;
    s.Format("%s|%d|", "tag", -42);
    EXPECT_STREQ(s, "tag|-42|");
    std::string big(10000, 'x');
    s.Format("[%s]%d", big.c_str(), 7);
    EXPECT_EQ(s.GetLength(), 10003);
    EXPECT_STREQ(s.Right(2), "]7");
    s.AppendFormat("%05d", 3);
    EXPECT_STREQ(s.Right(5), "00003");
}

TEST(CString, ComparisonsWithStringsAndPointers) {
    CString a("abc");
    EXPECT_TRUE(a == "abc");
    EXPECT_TRUE("abc" == a);
    EXPECT_TRUE(a == CString("abc"));
    EXPECT_TRUE(a != "abd");
    EXPECT_TRUE(a < "abd");
    EXPECT_TRUE(CString("ab") < a);
    EXPECT_FALSE(a < a);
    EXPECT_EQ(a.Compare("abc"), 0);
    EXPECT_LT(a.Compare("b"), 0);
    EXPECT_EQ(a.CompareNoCase("ABC"), 0);
    EXPECT_TRUE(CString() == "");
    EXPECT_TRUE(CString("") == CString());
}

TEST(CString, CopiesAreIndependentValues) {
    CString a("position");
    CString b = a;
    b.MakeUpper();
    EXPECT_STREQ(a, "position");
    EXPECT_STREQ(b, "POSITION");
    CString c = a;
    c += "|";
    EXPECT_STREQ(a, "position");
    EXPECT_STREQ(c, "position|");
    CString d = a;
    d.SetAt(0, 'P');
    EXPECT_STREQ(a, "position");
    EXPECT_STREQ(d, "Position");
}

TEST(CString, AppendAndConcatenate) {
    CString s;
    EXPECT_TRUE(s.IsEmpty());
    s += "ab";
    s += 'c';
    s += CString("de");
    s += s;  // appending itself
    EXPECT_STREQ(s, "abcdeabcde");
    EXPECT_STREQ(CString("x") + "y" + CString("z") + '!', "xyz!");
    EXPECT_STREQ('<' + CString("a"), "<a");
    s.Empty();
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_STREQ(s, "");
}

TEST(CString, ReplaceAndCase) {
    CString s("a|21|pw|b|21|pw|");
    EXPECT_EQ(s.Replace("|pw|", "|***|"), 2);
    EXPECT_STREQ(s, "a|21|***|b|21|***|");
    EXPECT_EQ(s.Replace("zz", "y"), 0);
    EXPECT_EQ(s.Replace('|', ','), 6);
    CString m("QueryAccount9");
    m.MakeUpper();
    EXPECT_STREQ(m, "QUERYACCOUNT9");
    m.MakeLower();
    EXPECT_STREQ(m, "queryaccount9");
}

TEST(CString, GetAtOutsideReadsZero) {
    CString s("ab");
    EXPECT_EQ(s.GetAt(0), 'a');
    EXPECT_EQ(s[1], 'b');
    EXPECT_EQ(s.GetAt(2), '\0');
    EXPECT_EQ(s.GetAt(-1), '\0');
}

TEST(CString, BufferAccess) {
    CString s;
    char* p = s.GetBuffer(5);
    std::snprintf(p, 6, "hello");
    s.ReleaseBuffer();
    EXPECT_STREQ(s, "hello");
    EXPECT_EQ(s.GetLength(), 5);
}

TEST(CString, SharedCopiesAcrossThreads) {
    // Copies of one value are read and changed on several threads at once;
    // each thread's copy must stay its own (run under ThreadSanitizer too).
    CString shared("base value of a row");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([shared, t] {
            for (int i = 0; i < 2000; ++i) {
                CString mine = shared;
                mine.AppendFormat("%d", t);
                ASSERT_EQ(mine.Left(4), CString("base"));
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_STREQ(shared, "base value of a row");
}

}  // namespace
