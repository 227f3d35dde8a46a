/*
 * Exercises the array and string-keyed map containers through their public calls. Arrays are
 * grown, shrunk and copied, while maps are filled, searched, walked and emptied. A walk takes a
 * POSITION from GetStartPosition and hands it to GetNextAssoc until it becomes null, and no test
 * relies on the order in which entries come. Each test builds its own containers, so none depends
 * on another.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kestrix/CArray.h"
#include "kestrix/CMap.h"

namespace {

TEST(CArray, CopyLeavesExactlyTheSourceItems) {
    CArray<int, int> src;
    for (int i = 0; i < 3; ++i) src.Add(i * 10);
    CArray<int, int> dst;
    // The target starts longer than the source: a copy that only overwrote the first three items
    // would leave four of the -1 items behind and fail the size check.
    for (int i = 0; i < 7; ++i) dst.Add(-1);
    dst.Copy(src);
    ASSERT_EQ(dst.GetSize(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dst[i], i * 10);
    dst.Copy(dst);  // self copy keeps everything
    EXPECT_EQ(dst.GetCount(), 3);
}

TEST(CArray, InsertRemoveAndGrow) {
    CStringArray a;
    a.Add("b");
    a.InsertAt(0, CString("a"));
    // The array holds two items here, so indexes 2 to 4 are filled with empty strings and "z"
    // lands at 5, giving a size of 6.
    a.InsertAt(5, CString("z"));  // past the end grows with empty items
    ASSERT_EQ(a.GetSize(), 6);
    EXPECT_STREQ(a[0], "a");
    EXPECT_STREQ(a[1], "b");
    EXPECT_TRUE(a[2].IsEmpty());
    EXPECT_STREQ(a[5], "z");
    // Takes out indexes 1 to 3, which are "b" and two of the empty items. What stays is "a", one
    // empty item and "z".
    a.RemoveAt(1, 3);
    ASSERT_EQ(a.GetSize(), 3);
    EXPECT_STREQ(a.GetAt(1), "");
    a.RemoveAt(10);  // outside: nothing happens
    EXPECT_EQ(a.GetSize(), 3);
    a.SetAt(0, CString("x"));
    a.ElementAt(2) = "y";
    EXPECT_STREQ(a.GetData()[0], "x");
    EXPECT_STREQ(a[2], "y");
    a.SetSize(1);
    EXPECT_EQ(a.GetSize(), 1);
    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());
}

TEST(CMapStringToString, ReplaceLookupRemoveAndIterate) {
    CMapStringToString map(10);
    EXPECT_TRUE(map.IsEmpty());
    map.SetAt("IF", "0.12");
    map.SetAt("IH", "0.15");
    map["IF"] = "0.20";  // replaces
    EXPECT_EQ(map.GetCount(), 2);
    CString value;
    ASSERT_TRUE(map.Lookup("IF", value));
    EXPECT_STREQ(value, "0.20");
    EXPECT_FALSE(map.Lookup("IC", value));

    // many entries force rehashing; iteration visits each exactly once
    for (int i = 0; i < 200; ++i) map.SetAt(CString(std::to_string(i)), "v");
    std::map<std::string, std::string> seen;
    for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
        CString k, v;
        map.GetNextAssoc(pos, k, v);
        EXPECT_TRUE(seen.emplace(k.ToStdString(), v.ToStdString()).second) << "visited twice: " << k;
    }
    // 200 numbered keys plus "IF" and "IH".
    EXPECT_EQ(seen.size(), 202u);
    EXPECT_EQ(seen["IF"], "0.20");

    EXPECT_TRUE(map.RemoveKey("IF"));
    EXPECT_FALSE(map.RemoveKey("IF"));
    EXPECT_EQ(map.GetCount(), 201);
    map.RemoveAll();
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_EQ(map.GetStartPosition(), nullptr);
}

TEST(CMapStringToString, RemovingTheEntryJustVisitedIsAllowed) {
    CMapStringToString map;
    for (int i = 0; i < 50; ++i) map.SetAt(CString(std::to_string(i)), "v");
    int visited = 0;
    for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
        CString k, v;
        map.GetNextAssoc(pos, k, v);
        // By now pos has moved on to the next entry, so the walk does not depend on the one
        // removed here.
        map.RemoveKey(k);
        ++visited;
    }
    EXPECT_EQ(visited, 50);
    EXPECT_TRUE(map.IsEmpty());
}

TEST(CMapStringToPtr, HoldsPointersAndCopies) {
    int a = 1, b = 2;
    CMapStringToPtr map;
    map.SetAt("a", &a);
    map.SetAt("b", &b);
    // Copied before "a" is pointed elsewhere, so the copy must still give &a while the map gives
    // &b.
    CMapStringToPtr copy(map);
    map.SetAt("a", &b);
    void* p = nullptr;
    ASSERT_TRUE(copy.Lookup("a", p));
    EXPECT_EQ(p, &a);
    ASSERT_TRUE(map.Lookup("a", p));
    EXPECT_EQ(p, &b);
}

}  // namespace
