#include "kestrix/SharedRows.h"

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
