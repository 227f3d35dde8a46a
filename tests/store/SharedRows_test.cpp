#include "store/SharedRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kestrix/RecursiveLock.h"

namespace {

struct Row {
    CString key;
    CString value;
};

using Rows = CSharedRows<Row>;
constexpr int kBlock = Rows::kBlockRows;

Row MakeRow(int key, const std::string& value) { return Row{CString(std::to_string(key)), CString(value)}; }

Rows Filled(int count, const std::string& value) {
    Rows rows;
    for (int i = 0; i < count; ++i) rows.Add(MakeRow(i, value));
    return rows;
}

std::vector<std::string> Values(const Rows& rows) {
    std::vector<std::string> values;
    rows.ForEach([&](const Row& row) { values.push_back(row.value.ToStdString()); });
    return values;
}

// A copy keeps the rows as they were when it was taken, whichever row of
// which block the original changes afterwards, and the original sees only
// its own change.
TEST(SharedRows, ACopyKeepsItsRowsWhenTheOriginalChangesAnyRow) {
    const int size = 3 * kBlock + 5;
    for (int changed : {0, 1, kBlock - 1, kBlock, 2 * kBlock + 7, size - 1}) {
        Rows rows = Filled(size, "old");
        const Rows copy = rows;
        rows.Edit(changed).value = "new";
        std::vector<std::string> expected(static_cast<size_t>(size), "old");
        EXPECT_EQ(Values(copy), expected) << "row " << changed;
        expected[static_cast<size_t>(changed)] = "new";
        EXPECT_EQ(Values(rows), expected) << "row " << changed;
        // A second change of another row after the clone: still only the original.
        rows.Edit(size - 1 - changed).value = "newer";
        EXPECT_EQ(copy[size - 1 - changed].value, "old");
    }
}

// Appends after a copy, into the shared last block and past it into new
// blocks, never show in the copy; the copy's own appends never show in the
// original.
TEST(SharedRows, AppendsOnEitherSideStayOnThatSide) {
    for (int size : {0, 1, kBlock - 1, kBlock, kBlock + 1}) {
        Rows rows = Filled(size, "a");
        Rows copy = rows;
        for (int i = 0; i < kBlock + 2; ++i) EXPECT_EQ(rows.Add(MakeRow(size + i, "b")), size + i);
        EXPECT_EQ(copy.GetSize(), size);
        copy.Add(MakeRow(-1, "c"));
        ASSERT_EQ(rows.GetSize(), size + kBlock + 2);
        EXPECT_EQ(rows[size].value, "b") << size;
        EXPECT_EQ(copy[size].value, "c") << size;
        for (int i = 0; i < rows.GetSize(); ++i) ASSERT_EQ(rows[i].key, std::to_string(i).c_str());
    }
}

// The host's array from CopyTo is its own: a pointer to its text stays
// valid and unchanged after the store's rows are changed, emptied and gone.
TEST(SharedRows, CopiedOutRowsOutliveEveryChangeOfTheSource) {
    CArray<Row, Row&> out;
    const char* text = nullptr;
    {
        Rows rows = Filled(kBlock + 3, "first value of some length");
        rows.CopyTo(out);
        text = out[kBlock + 1].value.GetString();
        rows.Edit(kBlock + 1).value = "changed";
        rows.Add(MakeRow(99, "more"));
        rows.RemoveAll();
        EXPECT_TRUE(rows.IsEmpty());
    }
    ASSERT_EQ(out.GetSize(), kBlock + 3);
    EXPECT_STREQ(text, "first value of some length");
    EXPECT_EQ(out[0].key, "0");
    EXPECT_EQ(out[kBlock + 2].key, std::to_string(kBlock + 2).c_str());
}

TEST(SharedRows, CopyToEndsWithExactlyTheRows) {
    CArray<Row, Row&> out;
    Row stale = MakeRow(7, "host's own");
    for (int i = 0; i < 5; ++i) out.Add(stale);
    Filled(3, "x").CopyTo(out);
    ASSERT_EQ(out.GetSize(), 3);
    EXPECT_EQ(out[2].key, "2");
    Rows().CopyTo(out);
    EXPECT_EQ(out.GetSize(), 0);
}

// Clear empties the rows and never touches a copy's: with a copy sharing the
// directory, or only a block of it, or none, and over one or more blocks.
TEST(SharedRows, ClearEmptiesOnlyItsOwnRows) {
    for (int size : {1, kBlock, 2 * kBlock + 3}) {
        for (int shared : {0, 1, 2}) {  // none, the directory, a block only
            Rows rows = Filled(size, "a");
            Rows copy;
            if (shared == 1) copy = rows;
            if (shared == 2) {
                copy = rows;
                rows.Add(MakeRow(size, "a"));  // clones the directory; the first block stays shared
            }
            const std::vector<std::string> kept = Values(copy);
            rows.Clear();
            EXPECT_TRUE(rows.IsEmpty());
            for (int i = 0; i < kBlock + 1; ++i) rows.Add(MakeRow(i, "b"));
            ASSERT_EQ(rows.GetSize(), kBlock + 1);
            EXPECT_EQ(rows[kBlock].key, std::to_string(kBlock).c_str());
            EXPECT_EQ(Values(rows), std::vector<std::string>(static_cast<size_t>(kBlock) + 1, "b"));
            EXPECT_EQ(Values(copy), kept) << size << " " << shared;
        }
    }
}

// A filtered copy keeps the accepted rows of every block in order and asks
// the filter once a row (a filter may count or be costly); reading by range
// for visits the same rows as ForEach.
TEST(SharedRows, FilteredCopyKeepsOrderAndAsksOnceARow) {
    const int size = 2 * kBlock + 9;
    const Rows rows = Filled(size, "v");
    for (int every : {1, 3, size + 1}) {
        CArray<Row, Row&> out;
        out.Add(const_cast<Row&>(rows[0]));  // a stale row the copy must drop
        int asked = 0;
        rows.CopyTo(out, [&](const Row& row) {
            ++asked;
            return std::stoi(row.key.ToStdString()) % every == 1 % every;
        });
        EXPECT_EQ(asked, size) << every;
        std::vector<std::string> expected;
        for (int i = 0; i < size; ++i)
            if (i % every == 1 % every) expected.push_back(std::to_string(i));
        std::vector<std::string> got;
        for (int i = 0; i < out.GetSize(); ++i) got.push_back(out[i].key.ToStdString());
        EXPECT_EQ(got, expected) << every;
    }
    std::vector<std::string> visited;
    for (const Row& row : rows) visited.push_back(row.key.ToStdString());
    ASSERT_EQ(visited.size(), static_cast<size_t>(size));
    EXPECT_EQ(visited.front(), "0");
    EXPECT_EQ(visited.back(), std::to_string(size - 1));
    for (const Row& row : Rows()) ADD_FAILURE() << "an empty list has no row: " << row.key;
}

// One writer changes and appends rows under a lock, as the worker applies
// images; readers take copies under the lock and read them after releasing
// it, as GetOrder does. Every copy must be exactly the state at the moment
// it was taken: row i holds the last step s <= taken with s % rows == i.
TEST(SharedRows, CopiesTakenUnderTheLockAreExactStatesWhileTheWriterGoesOn) {
    constexpr int kRows = 2 * kBlock + 9;
    constexpr int kSteps = 20000;
    CRecursiveLock lock;
    Rows rows;  // lock
    int step = -1;  // lock: the last step applied
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int s = 0; s < kSteps; ++s) {
            CLockGuard guard(lock);
            const int row = s % kRows;
            if (row == rows.GetSize())
                rows.Add(MakeRow(row, std::to_string(s)));
            else
                rows.Edit(row).value = CString(std::to_string(s));
            step = s;
        }
        done = true;
    });
    auto reader = [&] {
        int checked = 0;
        while (!done.load() || checked == 0) {
            Rows copy;
            int taken = 0;
            {
                CLockGuard guard(lock);
                copy = rows;
                taken = step;
            }
            const int expectedSize = taken < 0 ? 0 : std::min(kRows, taken + 1);
            ASSERT_EQ(copy.GetSize(), expectedSize);
            for (int i = 0; i < copy.GetSize(); ++i) {
                const int last = taken - ((taken - i) % kRows);
                ASSERT_EQ(copy[i].value, std::to_string(last).c_str()) << "row " << i << " of the copy at step " << taken;
            }
            ++checked;
        }
    };
    std::thread readerA(reader);
    std::thread readerB(reader);
    writer.join();
    readerA.join();
    readerB.join();
    EXPECT_EQ(rows.GetSize(), kRows);
}

}  // namespace
