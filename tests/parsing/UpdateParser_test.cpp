/*
 * Sends update messages through one parser and compares the resulting list in the store as text.
 * The token after the name is the key: a new key adds an entry at the end, a known one rewrites
 * its entry in place and raises that entry's count. The parser also remembers the last values
 * across keys, while dataId counts accepted updates over the whole store.
 */
#include "parsing/UpdateParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ParserHarness.h"
#include "store/StoreRows.h"

namespace {

class UpdateTest : public ::testing::Test {
protected:
    int Feed(const char* message) { return KxFeed(parser, store, message); }
    // The list as "key,tag2,tag1,tag3,tag33,count" texts.
    std::vector<std::string> List() {
        std::vector<std::string> list;
        for (const auto& e : store.updateList)
            list.push_back(e.key.ToStdString() + "," + e.tag2.ToStdString() + "," + e.tag1.ToStdString() + "," +
                           e.tag3.ToStdString() + "," + e.tag33.ToStdString() + "," + std::to_string(e.count));
        return list;
    }
    CUpdateParser parser;
    CStoreWithRows store;
};

TEST_F(UpdateTest, OneEntryPerKeyCountingItsUpdates) {
    ASSERT_EQ(Feed("update|K1|1|a|2|b|3|c|33|d|"), 0);
    EXPECT_EQ(List(), (std::vector<std::string>{"K1,b,a,c,d,1"}));
    EXPECT_EQ(store.replyState, 6);
    EXPECT_EQ(store.dataId, 1);
    ASSERT_EQ(Feed("update|K1|1|e|"), 0);
    ASSERT_EQ(Feed("update|K2|33|w|"), 0);  // absent values repeat the previous update's, whatever its key
    // A key without any pairs is still a full update: it raises the count to 3 and gives K1 the w
    // that came in with K2.
    ASSERT_EQ(Feed("update|K1|"), 0);
    EXPECT_EQ(List(), (std::vector<std::string>{"K1,b,e,c,w,3", "K2,b,e,c,w,1"}));
    EXPECT_EQ(store.dataId, 4);
}

TEST_F(UpdateTest, EmptyKeyIsAKeyLikeAnyOther) {
    ASSERT_EQ(Feed("update||1|a|"), 0);
    ASSERT_EQ(Feed("update||1|b|"), 0);
    EXPECT_EQ(List(), (std::vector<std::string>{",,b,,,2"}));
}

TEST_F(UpdateTest, MalformedUpdatesChangeNothing) {
    // The three stop at different places: inside the last value, inside the key, and before any
    // key.
    for (const char* message : {"update|K1|1|a", "update|K1", "update"}) EXPECT_EQ(Feed(message), 1) << message;
    EXPECT_TRUE(store.updateList.IsEmpty());
    EXPECT_EQ(store.dataId, 0);
    EXPECT_EQ(store.replyState, 0);
}

TEST_F(UpdateTest, ListClearedUnderTheParserStartsAfresh) {
    ASSERT_EQ(Feed("update|K1|1|a|"), 0);
    ASSERT_EQ(Feed("update|K2|1|b|"), 0);
    // K1 stood first and K2 second until here. Afterwards K2 is added first, so a position
    // remembered from before the clearing would lead to the other key's entry.
    store.updateList.RemoveAll();  // as a store reset does while the worker runs on
    ASSERT_EQ(Feed("update|K2|1|c|"), 0);
    ASSERT_EQ(Feed("update|K1|1|d|"), 0);
    ASSERT_EQ(Feed("update|K2|1|e|"), 0);
    EXPECT_EQ(List(), (std::vector<std::string>{"K2,,e,,,2", "K1,,d,,,1"}));

    CStoreWithRows other;  // another store: entries of the first one are not found there
    ASSERT_EQ(KxFeed(parser, other, "update|K1|1|f|"), 0);
    ASSERT_EQ(other.updateList.GetSize(), 1);
    // K1 was already counted in the first store, but the count belongs to the entry and so starts
    // at 1 here.
    EXPECT_EQ(other.updateList[0].count, 1);
}

}  // namespace
