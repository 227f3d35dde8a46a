#include "store/RowIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Row {
    CString key;
    int value = 0;
};

using Index = KxRowIndex<Row, &Row::key>;
using Rows = Index::RowList;

// Finds key and appends it when missing, as the parsers do: the row's index.
int Upsert(Index& index, Rows& rows, const std::string& key, int value) {
    Row row{CString(key), value};
    const int at = index.Find(rows, row.key);
    if (at >= 0) {
        rows[at] = row;
        return at;
    }
    return index.Append(rows, row);
}

// Appends a row behind the index's back.
void Put(Rows& rows, const std::string& key) {
    Row row{CString(key), 0};
    rows.Add(row);
}

// The look-up as a plain scan from the first row: the reference the index must match.
int Scan(const Rows& rows, const std::string& key) {
    for (int i = 0; i < rows.GetSize(); ++i)
        if (rows[i].key.View() == key) return i;
    return -1;
}

// Keys a hash of eight bytes a step could confuse: empty, one byte, the
// length of a step and one past it, a common prefix that differs only in the
// last byte or only in length, bytes with the high bit set and zeros.
std::vector<std::string> AwkwardKeys() {
    std::vector<std::string> keys = {"", "U", "USD", "12345678", "123456789", "1234567800", "12345678\x01"};
    const std::string prefix(40, 'p');
    for (char last : {'a', 'b', '\xff'}) keys.push_back(prefix + last);
    keys.push_back(prefix);
    keys.push_back(prefix + "aa");
    keys.push_back(std::string("a\0b", 3));
    keys.push_back(std::string("a\0c", 3));
    for (int i = 0; i < 5000; ++i) keys.push_back("C" + std::to_string(i));
    return keys;
}

TEST(RowIndex, FindsEveryKeyItWasGivenAndNoOther) {
    Index index;
    Rows rows;
    const std::vector<std::string> keys = AwkwardKeys();
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(Upsert(index, rows, keys[i], static_cast<int>(i)), static_cast<int>(i));
    ASSERT_EQ(rows.GetSize(), static_cast<int>(keys.size()));
    // Again: every key is found where it went, and its row replaced in place.
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(Upsert(index, rows, keys[i], -1), static_cast<int>(i)) << i;
    EXPECT_EQ(rows.GetSize(), static_cast<int>(keys.size()));
    const std::string absents[] = {"C5000", "US", "1234567", std::string(40, 'p') + "c", std::string("a\0d", 3)};
    for (const std::string& absent : absents)
        EXPECT_EQ(index.Find(rows, CString(absent)), -1) << absent;
}

// The list changed without the index: it is rebuilt, and a key that is in
// the list twice is found at its first row, as a scan finds it.
TEST(RowIndex, AListChangedBehindItsBackIsIndexedAfreshFirstRowFirst) {
    const struct {
        const char* name;
        std::vector<std::string> before;  // given through the index
        std::vector<std::string> after;   // what the list then holds, set directly
    } cases[] = {
        {"cleared", {"A", "B", "C"}, {}},
        {"cleared and refilled with repeats", {"A", "B"}, {"B", "X", "B", "A", "X"}},
        {"grown past the index", {"A"}, {"A", "Z", "Z", "Y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Index index;
        Rows rows;
        for (const std::string& key : c.before) Upsert(index, rows, key, 0);
        rows.RemoveAll();
        for (const std::string& key : c.after) Put(rows, key);
        for (const char* key : {"A", "B", "C", "X", "Y", "Z"}) EXPECT_EQ(index.Find(rows, CString(key)), Scan(rows, key)) << key;
    }
}

TEST(RowIndex, AnotherListIsIndexedOnItsOwn) {
    Index index;
    Rows first, second;
    Upsert(index, first, "A", 1);
    Upsert(index, first, "B", 2);
    Put(second, "B");
    Put(second, "C");
    EXPECT_EQ(index.Find(second, CString("A")), -1);
    EXPECT_EQ(index.Find(second, CString("C")), 1);
    EXPECT_EQ(index.Find(first, CString("A")), 0);
    EXPECT_EQ(index.Find(first, CString("C")), -1);
}

TEST(RowIndex, TheHashTellsKeysApartAndDependsOnEveryByte) {
    const std::vector<std::string> keys = AwkwardKeys();
    std::vector<uint64_t> hashes;
    for (const std::string& key : keys) hashes.push_back(KxRowKeyHash(key));
    std::vector<uint64_t> sorted = hashes;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "two awkward keys share a hash";
    EXPECT_EQ(KxRowKeyHash("USD"), KxRowKeyHash(std::string("USD"))) << "the same key, the same hash";
}

}  // namespace
