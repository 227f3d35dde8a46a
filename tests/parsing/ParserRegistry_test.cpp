/*
 * Checks that the registry leads each routing name to its parser and that the parsers' writes to
 * the store can be read from another thread. A caller takes the name from the message, asks
 * FindParser, then calls Parse and, if that returns 0, Apply. Each registry owns separate parsers,
 * so values one of them has gathered never show in another. The last test runs this whole path
 * while a second thread reads under the store's locks.
 */
#include "parsing/ParserRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "parsing/LogoutParser.h"
#include "parsing/SessionParser.h"
#include "store/StoreRows.h"

namespace {

TEST(ParserRegistryTest, EachRoutingNameFindsTheParserAnsweringToIt) {
    CParserRegistry registry;
    // The name image|ACC holds a separator: account images are looked up by their first token and
    // the start of the second, not by image alone.
    for (const char* name : {"session", "error", "queryaccount", "update", "logout", "password", "disconnect",
                             "customquery", "boddata", "session_its", "image|ACC"}) {
        CReplyParser* parser = registry.FindParser(name);
        ASSERT_NE(parser, nullptr) << name;
        EXPECT_EQ(parser->GetName(), name);
    }
    // Both names lead to the same class, so the two objects must be distinct and differ in
    // m_disconnect, which decides the name each answers to.
    auto* logout = dynamic_cast<CLogoutParser*>(registry.FindParser("logout"));
    auto* disconnect = dynamic_cast<CLogoutParser*>(registry.FindParser("disconnect"));
    ASSERT_NE(logout, nullptr);
    ASSERT_NE(disconnect, nullptr);
    EXPECT_NE(logout, disconnect);
    EXPECT_EQ(logout->m_disconnect, 0);
    EXPECT_EQ(disconnect->m_disconnect, 1);
}

TEST(ParserRegistryTest, OtherNamesFindNothing) {
    CParserRegistry registry;
    // Names are compared whole and by case: a shortened name, a trailing space or lower-case acc
    // finds nothing.
    for (const char* name : {"image", "checkpwd", "", "Session", "session ", "sessio", "image|acc", "ping"})
        EXPECT_EQ(registry.FindParser(name), nullptr) << '"' << name << '"';
}

TEST(ParserRegistryTest, LookupOrderKeepsEverySlot) {
    CParserRegistry registry;
    ASSERT_EQ(registry.m_parsers.GetSize(), 15);
    // Pins each parser to its index, so inserting or moving one shifts the later entries and fails
    // here. Slots 3, 4, 5 and 12 are covered only by the total of 15.
    const std::pair<int, const char*> slots[] = {{0, "session"},      {1, "error"},        {2, "queryaccount"},
                                                 {6, "update"},       {7, "logout"},       {8, "password"},
                                                 {9, "disconnect"},   {10, "customquery"}, {11, "boddata"},
                                                 {13, "session_its"}, {14, "image|ACC"}};
    for (auto [index, name] : slots) {
        ASSERT_NE(registry.m_parsers[index], nullptr) << index;
        EXPECT_EQ(registry.m_parsers[index]->GetName(), name) << index;
    }
}

TEST(ParserRegistryTest, RegistriesDoNotShareParserState) {
    CParserRegistry worker, context;
    CStoreWithRows store;
    CReplyParser* parser = worker.FindParser("session");
    ASSERT_EQ(parser->Parse("session|0|S1|201|OEFAK|"), 0);
    parser->Apply(store, store.rows);
    // The same name in the other registry must give a parser that still has no session id and no
    // keywords after the worker's parser has handled S1.
    auto* untouched = dynamic_cast<CSessionParser*>(context.FindParser("session"));
    ASSERT_NE(untouched, nullptr);
    EXPECT_EQ(untouched->m_sessionId, "");
    EXPECT_EQ(untouched->m_keywords.GetSize(), 0);
}

// A host thread reads every family under the lock the host's accessors take
// while the worker applies one message of each kind; the thread sanitizer
// reports any write made outside its lock.
TEST(ParserRegistryTest, AppliesWriteUnderTheLocksHostReadersTake) {
    CParserRegistry registry;
    CStoreWithRows store;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        // Summing the values gives the reads a use; the total itself is only checked for not being
        // negative.
        long seen = 0;
        while (!done.load()) {
            {
                // Each block ends before the next lock is taken, so the reader holds one lock at a
                // time and cannot block the writer by lock order.
                CLockGuard guard(store.accountInfo.lock);
                seen += store.accountInfo.id + store.accountInfo.balance.GetLength() + store.rows.currencies.GetSize();
            }
            {
                CLockGuard guard(store.position.lock);
                seen += store.position.id + store.rows.positionRows.GetSize();
            }
            // Held to the end of the loop pass; all the fields summed below share this one lock.
            CLockGuard guard(store.storeLock);
            seen += store.replyState + store.dataId + store.kickOut + store.accountType + store.changePwd +
                    store.session.id + store.session.orderTypes.GetCount() + store.rows.bodRows.GetSize() +
                    store.bodPosition.requested + store.ratioMap.GetCount() + store.errorCode.GetLength() +
                    store.accountPwd.GetLength() + store.updateList.GetSize();
        }
        EXPECT_GE(seen, 0);
    });
    // The three errors with code 130 make the resets of positions, account and boddata run against
    // the reader too.
    const char* messages[] = {
        "session|0|S|201|OEFAK|",
        "session_its|0|S|202|OEAO|",
        "queryaccount|155|1|156|2|",
        "image|ACCT|23|USD|155|3|",
        "customquery|1/1|457|GetMarginRatio|0|IF|609|0.1|",
        "customquery|1/1|457|GetAccountInfo|11|2|",
        "error|9|position|39|130|",
        "error|9|queryaccount|39|130|",
        "error|9|boddata|39|130|",
        "password|25|p|",
        "boddata|1/1|0|A|4|1|115|2|",
        "update|K|1|a|",
        "logout|",
        "disconnect|",
    };
    for (int round = 0; round < 200; ++round) {
        for (const char* message : messages) {
            CString text(message);
            CString name(text.Left(text.Find('|')));
            // The registry knows no plain image, and the one image message here is an ACCT one, so
            // the name is replaced by the account image's.
            if (name == "image") name = "image|ACC";
            CReplyParser* parser = registry.FindParser(name.View());
            ASSERT_NE(parser, nullptr) << message;
            ASSERT_EQ(parser->Parse(text), 0) << message;
            parser->Apply(store, store.rows);
        }
    }
    done = true;
    reader.join();
    CLockGuard guard(store.storeLock);
    EXPECT_EQ(store.kickOut, 1);
    EXPECT_EQ(store.updateList.GetSize(), 1);
    // The update for K arrives once per round and is merged into one entry, whose count therefore
    // reaches 200.
    EXPECT_EQ(store.updateList[0].count, 200);
}

}  // namespace
