/*
 * Pins down how CString behaves as a value: searching, cutting, formatting, comparing and changing
 * text, and above all what happens when copies share a buffer. Copies may point at the same
 * characters, so a string has to leave a shared buffer before it writes, and a pointer taken from
 * a copy must hold as long as that copy is unchanged. The later tests repeat this for
 * one-character strings, for several block sizes, for assignment from a string's own text, and
 * across threads.
 */
#include "kestrix/CString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/CStringAccess.h"

namespace {

struct FindCase {
    const char* text;
    const char* sub;
    int start;
    int expected;
};

TEST(CString, FindFromIndex) {
    // The result counts from the beginning of the text and not from start: bc in abcabc, searched
    // from 2, gives 4. A negative start searches from 0, a start past the end finds nothing, and
    // an empty sub is found at once.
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
    // A negative first moves to 0 and leaves the count as it is, so -2 with 3 gives abc and not
    // just a. A count that runs past the end is cut, and a negative one gives an empty string.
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
    // Far longer than a small fixed buffer would hold. The length checked below is 10000
    // characters, two brackets and one digit.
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
    // A copy and its source can share one buffer at this point, so the change has to move b to its
    // own first; otherwise a would turn to upper case with it. The += and SetAt steps below check
    // the same for two other ways of writing.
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
    // The text to append lies in the very buffer that has to grow, so it must still be readable
    // when the characters are copied.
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
    // The return value is the number of places replaced. The bars belong to the pattern, so pw is
    // hit only as a whole field.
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
    // Index 2 is the length, one past the last character.
    EXPECT_EQ(s.GetAt(2), '\0');
    EXPECT_EQ(s.GetAt(-1), '\0');
}

TEST(CString, BufferAccess) {
    CString s;
    // Room for five characters means six bytes with the closing zero, hence the 6 passed to
    // snprintf. ReleaseBuffer without an argument then takes the length from that zero.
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
        // The capture is by value, so the threads start from separate CString objects with the
        // same text. Copying and changing in a loop makes them take and leave a shared buffer at
        // the same time.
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

// Ways a string of one character comes about; such strings share one buffer
// per character, which no change of one of them may reach.
struct OneCharCase {
    const char* how;
    CString (*make)();
};

const OneCharCase kOneCharCases[] = {
    {"from a character", [] { return CString('x'); }},
    {"from text", [] { return CString("x"); }},
    {"from a view", [] { return CString(std::string_view("xyz", 1)); }},
    {"by Mid", [] { return CString("axb").Mid(1, 1); }},
    {"by assigning a character", [] {
         // Starts with a longer text, so that the assignment has to replace a string that already
         // has content.
         CString s("long enough");
         s = 'x';
         return s;
     }},
    {"by trimming", [] { return CString("  x ").Trim(); }},
};

TEST(CString, OneCharacterStringsStayIndependentValues) {
    using Change = void (*)(CString&);
    // The entries write in different ways: in place, by growing, through a raw pointer and by
    // cutting the length to 0. A new method that changes the text belongs in this list.
    const Change changes[] = {
        [](CString& s) { s.SetAt(0, 'y'); },
        [](CString& s) { s.MakeUpper(); },
        [](CString& s) { s += "yz"; },
        [](CString& s) { s.Replace('x', 'q'); },
        [](CString& s) {
            char* p = s.GetBuffer(4);
            std::snprintf(p, 5, "abcd");
            s.ReleaseBuffer();
        },
        [](CString& s) { s.ReleaseBuffer(0); },
    };
    // Pairs the six ways of making the string with the six changes, 36 runs in all, since a way
    // that hands out the shared buffer may fail with one change only.
    for (const OneCharCase& c : kOneCharCases) {
        for (Change change : changes) {
            // Made before the change and kept alive through it, so a write into the shared buffer
            // would show here and in the pointer below. The fresh CString('x') at the end would
            // catch a buffer spoiled for later strings.
            const CString other = c.make();
            const char* text = other.GetString();
            CString changed = c.make();
            ASSERT_EQ(changed.GetLength(), 1) << c.how;
            ASSERT_EQ(changed.GetString()[1], '\0') << c.how;
            change(changed);
            EXPECT_STREQ(other, "x") << c.how;
            EXPECT_STREQ(text, "x") << c.how;  // a pointer taken from a live copy stays valid
            EXPECT_STREQ(CString('x'), "x") << c.how;
        }
    }
}

// Every character's shared buffer reads as that character and its zero.
TEST(CString, EveryOneCharacterBufferEndsInItsZero) {
    // Starts at 1 because the character 0 would make strlen read 0. Where char is signed, codes
    // from 128 on become negative, so using the character directly as an index would go wrong.
    for (int code = 1; code < 256; ++code) {
        const char ch = static_cast<char>(code);
        const CString one(ch);
        ASSERT_EQ(one.GetLength(), 1) << code;
        EXPECT_EQ(one.GetString()[0], ch) << code;
        EXPECT_EQ(one.GetString()[1], '\0') << code;
        EXPECT_EQ(std::strlen(one.GetString()), 1u) << code;
        EXPECT_EQ(CString(std::string_view(&ch, 1)).GetString(), one.GetString()) << "one buffer per character";
    }
}

TEST(CString, PointerStaysValidWhileACopyLives) {
    // The three values stand for the one-character buffers, a short pooled block and the general
    // heap.
    for (const char* value : {"7", "IF2701", "a value longer than the pool's largest block of one hundred and twenty-"
                                            "eight bytes, so its buffer comes from the general heap instead"}) {
        CString a(value);
        const char* p = a.GetString();
        // This copy keeps the old buffer alive. Without it, p would dangle as soon as a takes its
        // new text.
        CString b = a;
        a = "replaced";
        a.Empty();
        EXPECT_STREQ(p, value);
        EXPECT_EQ(b.GetString(), p);
    }
}

TEST(CString, GrowingOneCharacterAtATimeKeepsEveryCharacter) {
    // Crosses every buffer size the string may be given.
    std::string expected;
    CString grown;
    // The comparison runs after every added character, so a loss while moving to a larger buffer
    // is reported at the length where it happens.
    for (int i = 0; i < 600; ++i) {
        const char ch = static_cast<char>('a' + i % 26);
        grown += ch;
        expected += ch;
        ASSERT_EQ(grown.View(), expected) << "length " << i + 1;
    }
}

TEST(CString, BuffersMadeOnOneThreadDieOnAnother) {
    // Strings of every short length are made by one thread and released by
    // others while those make their own (run under ThreadSanitizer too).
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    std::vector<std::vector<CString>> made(kThreads);
    // The lengths 0, 7 and so on to 133 make 20 strings a round, which lets the threads work out a
    // string's length from its index as i % 20 * 7. The letter tells which list it came from.
    for (int t = 0; t < kThreads; ++t)
        for (int round = 0; round < kRounds; ++round)
            for (int length = 0; length < 140; length += 7) made[t].emplace_back(std::string(length, 'a' + t));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&made, t] {
            // Thread t takes the list after its own and the last thread wraps round to list 0. No
            // two threads touch the same list, so the vectors need no lock; what the threads do
            // share is the memory behind the strings.
            std::vector<CString>& theirs = made[(t + 1) % kThreads];
            std::vector<CString> mine;
            for (size_t i = 0; i < theirs.size(); ++i) {
                const int length = static_cast<int>(i % 20) * 7;
                ASSERT_EQ(theirs[i].View(), std::string(length, 'a' + (t + 1) % kThreads));
                // Gives back a buffer made on the main thread, just before the next line asks for
                // one of the same length, so releasing and making are mixed on all threads.
                theirs[i].Empty();
                mine.emplace_back(std::string(length, 'A' + t));
            }
            for (size_t i = 0; i < mine.size(); ++i)
                ASSERT_EQ(mine[i].View(), std::string(static_cast<size_t>(i % 20) * 7, 'A' + t));
        });
    }
    for (std::thread& th : threads) th.join();
}

// The ways text is assigned to a string: each must give the same string.
struct AssignWay {
    const char* how;
    void (*assign)(CString& s, std::string_view text);
};

// The C string way goes through a std::string because a view need not end in a zero. That also
// means its source never overlaps s, unlike the other two.
const AssignWay kAssignWays[] = {
    {"a view", [](CString& s, std::string_view text) { s = text; }},
    {"a C string", [](CString& s, std::string_view text) { s = std::string(text).c_str(); }},
    {"the library's own path", [](CString& s, std::string_view text) { KxCStringAccess::Assign(s, text); }},
};

TEST(CString, AssignmentReadsAsItsTextAndLeavesCopiesAlone) {
    // Longer and shorter than the text before, across the pool's block sizes
    // and past them, with and without a copy sharing the text before (a string
    // alone with its buffer may write over it; a shared one must not).
    const std::string texts[] = {"",
                                 "x",
                                 "ab",
                                 "IF2701",
                                 std::string(11, 'k'),
                                 std::string(12, 'l'),
                                 "yz",
                                 std::string(19, 'm'),
                                 std::string(115, 'p'),
                                 std::string(116, 'q'),
                                 std::string(300, 'r'),
                                 "3810.2",
                                 std::string(60, 's'),
                                 "7",
                                 ""};
    for (const AssignWay& way : kAssignWays) {
        for (bool withCopy : {false, true}) {
            CString s;
            std::string before;
            for (const std::string& text : texts) {
                CString copy;
                if (withCopy) copy = s;
                // Taken before the assignment, so it shows whether the old buffer was written over
                // or released while the copy held it. Without a copy it points at an empty string,
                // and the checks below expect just that.
                const char* fromCopy = copy.GetString();
                way.assign(s, text);
                ASSERT_EQ(s.View(), text) << way.how;
                ASSERT_EQ(s.GetString()[text.size()], '\0') << way.how;
                EXPECT_EQ(copy.View(), withCopy ? before : "") << way.how;
                EXPECT_STREQ(fromCopy, withCopy ? before.c_str() : "") << way.how;
                before = text;
            }
        }
    }
}

TEST(CString, AssigningAPartOfItself) {
    for (const AssignWay& way : kAssignWays) {
        CString s("abcdefghij");
        // The source lies inside the string that is being assigned. Moving six characters from
        // offset 2 to offset 0 overlaps by four, so the copy must allow for overlap, and the old
        // buffer may not be released before it has been read.
        way.assign(s, std::string_view(s.GetString() + 2, 6));
        EXPECT_EQ(s.View(), "cdefgh") << way.how;
        way.assign(s, std::string_view(s.GetString(), 3));
        EXPECT_EQ(s.View(), "cde") << way.how;
        way.assign(s, s.View().substr(1));
        EXPECT_EQ(s.View(), "de") << way.how;
        way.assign(s, s.View());
        EXPECT_EQ(s.View(), "de") << way.how;
    }
}

TEST(CString, CopiesTakenOnAnotherThreadKeepTheirTextWhileTheOwnerWritesOver) {
    // As a host copies rows under their lock while the worker assigns new
    // values to them: every copy keeps the text it was taken with (run under
    // ThreadSanitizer too).
    const auto textOf = [](int i) {
        // Length and letter both follow from i, so a mixed-up text shows in either: 0 gives aa,
        // and 45 gives seven times t. Lengths run from 2 to 41.
        return std::string(static_cast<size_t>(2 + i % 40), static_cast<char>('a' + i % 26));
    };
    constexpr int kAssignments = 20000;
    std::mutex lock;
    CString row;       // lock
    int written = -1;  // lock: the last text assigned to row
    std::thread worker([&] {
        for (int i = 0; i < kAssignments; ++i) {
            const std::string text = textOf(i);
            std::lock_guard<std::mutex> guard(lock);
            KxCStringAccess::Assign(row, text);
            written = i;
        }
    });
    std::vector<std::pair<CString, int>> copies;
    for (bool finished = false; !finished;) {
        {
            // The row and its number are read under one lock. Apart, the worker could assign in
            // between and the copy would be compared with the wrong text.
            std::lock_guard<std::mutex> guard(lock);
            copies.emplace_back(row, written);
            finished = written == kAssignments - 1;
        }
        // The check runs outside the lock, so the worker goes on assigning while up to 64 copies
        // still hold earlier texts. The last batch may be smaller and is checked because finished
        // is set.
        if (copies.size() == 64 || finished) {
            for (const auto& [copy, i] : copies) ASSERT_EQ(copy.View(), i < 0 ? "" : textOf(i));
            copies.clear();
        }
    }
    worker.join();
}

}  // namespace
