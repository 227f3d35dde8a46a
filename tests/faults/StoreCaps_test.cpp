// A server that sends without end: the store keeps rows only up to its caps,
// says so once in the log and through GetStoreState, and the host's calls
// never throw, even when the process runs out of address space.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineContext.h"
#include "engine/KestrixInternals.h"
#include "kestrix/Kestrix.h"
#include "parsing/AccountImageParser.h"
#include "parsing/CustomQueryParser.h"
#include "parsing/OrderImageParser.h"
#include "parsing/PositionParser.h"
#include "parsing/UpdateParser.h"
#include "platform/Clock.h"
#include "platform/ConnectionState.h"
#include "store/StoreCaps.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/OrderFlood.h"
#include "tests/support/ParserHarness.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // their shadow memory cannot live under an address-space limit
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr int kOrderCap = 20000;
constexpr int kRowCap = 1000;

// Runs in the child: limits the address space to what is in use plus 48 MiB,
// then, for each snapshot call in turn, keeps every snapshot it gives until
// one fails. Exit 0: each call failed with its failure value and none threw;
// 2: a call threw; 3: no limit could be set; 4: a call never failed, or the
// state was lost.
[[noreturn]] void SnapshotsUnderAnAddressSpaceLimit(CKestrix& engine) {
    using Snapshot = int (CKestrix::*)(USER_QX_DATA::order&);
    // Every order fed is working: both give the whole book.
    const Snapshot kCalls[] = {&CKestrix::GetOrder, &CKestrix::GetModifyOrder};
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{48} << 20);
    constexpr size_t kTries = 1000;
    std::vector<USER_QX_DATA::order> held;  // the snapshots kept, until memory runs out
    held.reserve(kTries);                   // before the limit: keeping one never allocates
    const rlimit as{limit, limit};
    if (pages == 0 || setrlimit(RLIMIT_AS, &as) != 0) _exit(3);
    try {
        for (Snapshot call : kCalls) {
            bool failed = false;
            while (!failed && held.size() < kTries) {
                USER_QX_DATA::order book;
                failed = (engine.*call)(book) == 0;
                if (!failed) held.push_back(std::move(book));
            }
            if (!failed) _exit(4);
            held.clear();
        }
        if (engine.GetStoreState() != CKestrix::kStoreOrderCapReached) _exit(4);
    } catch (...) {
        _exit(2);  // a call threw
    }
    _exit(0);
}

class StoreCapsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CKestrix::SetStoreCaps(kOrderCap, kRowCap), 1); }
    void TearDown() override {
        CKestrix::SetStoreCaps(CStoreCaps::kDefaultOrders, CStoreCaps::kDefaultPagedRows);
        CKestrix::SetKeyedRowCap(CStoreCaps::kDefaultKeyedRows);
    }

    // Order images for orders first .. first+count-1, each new.
    void FeedNewOrders(int first, int count) {
        for (int i = first; i < first + count; ++i)
            KxFeed(orders, Data(), Rows(), kxtest::OrderFlood::Image("N" + std::to_string(i), 1).c_str());
    }
    // Pages of a position reply that never reaches its last page.
    void FeedEndlessPositionPages(int count) {
        for (int page = 1; page <= count; ++page)
            KxFeed(positions, Data(), Rows(), ("position|" + std::to_string(page) + "/999999|0|C" + std::to_string(page) + "|4|1|").c_str());
    }
    CDataStore& Data() { return CKestrixInternals::Data(engine); }
    CStoreRows& Rows() { return CKestrixInternals::Rows(engine); }

    CKestrix engine;
    COrderImageParser orders;
    CPositionParser positions;
};

TEST_F(StoreCapsTest, CapsStopStoringLogOnceAndShowInTheState) {
    CapturedLog log;
    EXPECT_EQ(engine.GetStoreState(), 0);
    FeedNewOrders(0, kOrderCap + 500);
    EXPECT_EQ(Rows().orderRows.GetSize(), kOrderCap);
    EXPECT_EQ(engine.GetStoreState(), CKestrix::kStoreOrderCapReached);
    // An order already stored still takes its images.
    KxFeed(orders, Data(), Rows(), kxtest::OrderFlood::Image("N7", 42).c_str());
    USER_QX_DATA::order book;
    ASSERT_EQ(engine.GetOrder(book), 1);
    EXPECT_EQ(book.rows[7].quantity, "42");

    FeedEndlessPositionPages(kRowCap * 3);
    EXPECT_EQ(Rows().positionPending.GetSize(), kRowCap);
    EXPECT_EQ(engine.GetStoreState(), CKestrix::kStoreOrderCapReached | CKestrix::kStoreRowCapReached);

    int capLines = 0;
    for (const std::string& line : log.Lines()) capLines += line.find("reached its cap") != std::string::npos;
    EXPECT_EQ(capLines, 2) << "one line per cap reached, not one per row";

    // A new first page and a cleared book are below their caps again.
    KxFeed(positions, Data(), Rows(), "position|1/1|0|C1|4|1|");
    engine.InitData();
    EXPECT_EQ(engine.GetStoreState(), 0);
}

// Applied by the worker, as a server's items are: the hook hears of each
// cap once when it is reached, with the table named, not once per row.
TEST_F(StoreCapsTest, ACapReachedIsOneEventForTheHook) {
    kxtest::EventRecorder recorder;
    recorder.Attach(engine);
    ASSERT_EQ(engine.Start(0), 1);
    CEngineContextPtr context = g_engineContexts.Find(&engine);
    ASSERT_TRUE(context);
    const kxtest::OrderFlood flood(kOrderCap + 1000);  // every image a new order
    context->QueueReceived(kItsConnection, flood.Item(0, kOrderCap + 500));
    std::string pages;
    for (int page = 1; page <= 3 * kRowCap; ++page)
        pages += "position|" + std::to_string(page) + "/999999|0|C" + std::to_string(page) + "|4|1|\r\n";
    context->QueueReceived(kItsConnection, CString(pages.c_str()));
    context->QueueReceived(kItsConnection, flood.Item(kOrderCap + 500, 100));  // still refused: no new event
    context->QueueReceived(kItsConnection, CString("position|1/1|0|C1|4|1|\r\n"));  // applied after all the rest
    for (int i = 0; i < 2000 && recorder.OfKind(kKxEventPositions).size() < 2; ++i) KxSleep(10);
    ASSERT_EQ(recorder.OfKind(kKxEventPositions).size(), 2u) << "the items were not applied";
    const std::vector<kxtest::SeenEvent> caps = recorder.OfKind(kKxEventStoreCapReached);
    engine.Stop();
    ASSERT_EQ(caps.size(), 2u);
    EXPECT_NE(caps[0].text.find("the order book reached its cap of " + std::to_string(kOrderCap)), std::string::npos)
        << caps[0].text;
    EXPECT_NE(caps[1].text.find("a paged position reply reached its cap of " + std::to_string(kRowCap)),
              std::string::npos)
        << caps[1].text;
    EXPECT_EQ(Rows().orderRows.GetSize(), kOrderCap);
}

// Each table keyed by a name the server chooses, fed past its cap with new
// names: the new names stop there, a name already stored still takes its
// update, one line is logged, GetStoreState says so until the table is
// emptied.
struct KeyedCase {
    const char* name;
    std::unique_ptr<CReplyParser> (*parser)();
    std::string (*message)(int key, const char* value);  // the reply naming key number key
    int (*rows)(CDataStore& store, CStoreRows& storeRows);
    std::string (*valueOf)(CDataStore& store, CStoreRows& storeRows, int key);  // the value stored under key number key
    const char* table;                                   // as the log line names it
    bool initDataClears;                                 // InitData empties it (the currencies stay)
};

void PrintTo(const KeyedCase& c, std::ostream* os) { *os << c.name; }

std::string Key(int key) { return "K" + std::to_string(key); }

const KeyedCase kKeyedCases[] = {
    {"Currencies", [] { return std::unique_ptr<CReplyParser>(new CAccountImageParser); },
     [](int key, const char* value) { return "image|ACCT|23|" + Key(key) + "|155|" + value + "|"; },
     [](CDataStore&, CStoreRows& r) { return r.currencies.GetSize(); },
     [](CDataStore&, CStoreRows& r, int key) {
         for (const CQX_Currency& row : r.currencies)
             if (row.currency.ToStdString() == Key(key)) return row.tradingLimit.ToStdString();
         return std::string();
     },
     "the currency table", false},
    {"UpdateKeys", [] { return std::unique_ptr<CReplyParser>(new CUpdateParser); },
     [](int key, const char* value) { return "update|" + Key(key) + "|1|" + value + "|"; },
     [](CDataStore& s, CStoreRows&) { return s.updateList.GetSize(); },
     [](CDataStore& s, CStoreRows&, int key) {
         for (int i = 0; i < s.updateList.GetSize(); ++i)
             if (s.updateList[i].key.ToStdString() == Key(key)) return s.updateList[i].tag1.ToStdString();
         return std::string();
     },
     "the update list", true},
    {"MarginRatios", [] { return std::unique_ptr<CReplyParser>(new CCustomQueryParser); },
     [](int key, const char* value) {
         return "customquery|1/1|457|GetMarginRatio|0|" + Key(key) + "|609|" + value + "|";
     },
     [](CDataStore& s, CStoreRows&) { return s.ratioMap.GetCount(); },
     [](CDataStore& s, CStoreRows&, int key) {
         CString value;
         return s.ratioMap.Lookup(Key(key).c_str(), value) ? value.ToStdString() : std::string();
     },
     "the margin ratio map", true},
};

class KeyedCaps : public StoreCapsTest, public ::testing::WithParamInterface<KeyedCase> {};

TEST_P(KeyedCaps, NewNamesStopAtTheCapNamesStoredStillUpdate) {
    const KeyedCase& c = GetParam();
    constexpr int kKeyedCap = 50;
    ASSERT_EQ(CKestrix::SetKeyedRowCap(kKeyedCap), 1);
    std::unique_ptr<CReplyParser> parser = c.parser();
    CapturedLog log;
    for (int key = 0; key < kKeyedCap * 3; ++key) ASSERT_EQ(KxFeed(*parser, Data(), Rows(), c.message(key, "1").c_str()), 0);
    EXPECT_EQ(c.rows(Data(), Rows()), kKeyedCap);
    EXPECT_EQ(engine.GetStoreState(), CKestrix::kStoreKeyedCapReached);
    EXPECT_EQ(c.valueOf(Data(), Rows(), kKeyedCap * 2), "") << "a name past the cap was stored";
    ASSERT_EQ(KxFeed(*parser, Data(), Rows(), c.message(7, "9").c_str()), 0);
    EXPECT_EQ(c.valueOf(Data(), Rows(), 7), "9") << "a stored name no longer takes its update";

    int capLines = 0;
    for (const std::string& line : log.Lines())
        capLines += line.find(std::string(c.table) + " reached its cap of " + std::to_string(kKeyedCap)) != std::string::npos;
    EXPECT_EQ(capLines, 1) << "one line when the cap is reached, not one per name";
    engine.InitData();
    EXPECT_EQ(engine.GetStoreState(), c.initDataClears ? 0 : CKestrix::kStoreKeyedCapReached);
}

INSTANTIATE_TEST_SUITE_P(Tables, KeyedCaps, ::testing::ValuesIn(kKeyedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreCapsTest, CapsBelowOneAreRefused) {
    EXPECT_EQ(CKestrix::SetStoreCaps(0, 10), 0);
    EXPECT_EQ(CKestrix::SetStoreCaps(10, -1), 0);
    EXPECT_EQ(CKestrix::SetKeyedRowCap(0), 0);
    FeedNewOrders(0, kOrderCap + 1);
    EXPECT_EQ(Rows().orderRows.GetSize(), kOrderCap) << "a refused setting changed the caps";
}

// The host's snapshots in a child process whose address space is nearly
// used up: each call answers, 1 or its failure value 0, and none throws.
TEST_F(StoreCapsTest, SnapshotsAtTheAddressSpaceLimitAnswerWithoutThrowing) {
    if (kSanitized) GTEST_SKIP() << "an address-space limit and the sanitizers' shadow memory exclude each other";
    FeedNewOrders(0, kOrderCap);
    EXPECT_EXIT(SnapshotsUnderAnAddressSpaceLimit(engine), ::testing::ExitedWithCode(0), "");
}

}  // namespace
