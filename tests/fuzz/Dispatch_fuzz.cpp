// Items from a server, dispatched by a fresh worker-side handler into a fresh
// store. The input is one or more items separated by the byte 0x1E. After
// each item every change counter is inside its range, dataId has moved on, the order book has only grown and its index
// points at rows that carry the number. Every message also goes straight to its parser, outside the dispatcher's guard,
// so a parser that throws is found.
#include <string_view>

#include "engine/ProtocolHandler.h"
#include "kestrix/DataStore.h"
#include "parsing/ParserRegistry.h"
#include "store/OrderBook.h"
#include "tests/fuzz/FuzzTarget.h"
#include "store/StoreRows.h"

namespace {

constexpr char kItemSeparator = '\x1e';

bool InRange(int id) { return id >= 0 && id <= 32001; }

void CheckCounters(CStoreWithRows& store) {
    CLockGuard orders(store.order.lock);
    CLockGuard positions(store.position.lock);
    CLockGuard trades(store.tradeQuery.lock);
    CLockGuard account(store.accountInfo.lock);
    CLockGuard guard(store.storeLock);  // after the container locks
    KX_FUZZ_CHECK(InRange(store.order.id));
    KX_FUZZ_CHECK(InRange(store.position.id));
    KX_FUZZ_CHECK(InRange(store.bodPosition.id));
    KX_FUZZ_CHECK(InRange(store.tradeQuery.id));
    KX_FUZZ_CHECK(InRange(store.orderHistory.id));
    KX_FUZZ_CHECK(InRange(store.errorder.id));
    // Error 130 answering an account query marks the account as having none: -1.
    KX_FUZZ_CHECK(store.accountInfo.id == -1 || InRange(store.accountInfo.id));
    KX_FUZZ_CHECK(InRange(store.commission.id));
    KX_FUZZ_CHECK(store.session.id >= 0);
    KX_FUZZ_CHECK(store.dataId >= 0 && store.dataId <= 32000);
    const int rows = store.rows.orderRows.GetSize();
    KX_FUZZ_CHECK(static_cast<int>(store.rows.orderIndex.Size()) <= rows);
    for (int row = 0; row < rows; ++row) {  // every number finds its first row
        const int found = KxFindOrderRow(store.rows, store.rows.orderRows[row].orderNo);
        KX_FUZZ_CHECK(found >= 0 && found <= row);
        KX_FUZZ_CHECK(store.rows.orderRows[found].orderNo == store.rows.orderRows[row].orderNo);
    }
}

// Parse and Apply of every message, unguarded: an exception ends the run.
void ParseDirectly(std::string_view item, CParserRegistry& registry, CProtocolHandler& names, CStoreWithRows& store) {
    for (size_t start = 0, end; (end = item.find("\r\n", start)) != std::string_view::npos; start = end + 2) {
        const CString message(item.substr(start, end - start));
        CReplyParser* parser = registry.FindParser(names.GetMessageName(message).View());
        if (parser != nullptr && parser->Parse(message) == 0) parser->Apply(store, store.rows);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CProtocolHandler worker;
    CStoreWithRows store;
    CParserRegistry direct;
    CStoreWithRows directStore;
    for (size_t start = 0; start <= input.size();) {
        size_t end = input.find(kItemSeparator, start);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view item = input.substr(start, end - start);
        const int rowsBefore = store.rows.orderRows.GetSize();
        const int dataIdBefore = store.dataId;

        KX_FUZZ_CHECK(worker.Dispatch(CString(item), store, store.rows, nullptr) == 0);
        CheckCounters(store);
        KX_FUZZ_CHECK(store.rows.orderRows.GetSize() >= rowsBefore);
        KX_FUZZ_CHECK(store.dataId != dataIdBefore);  // password and update replies add their own 1

        ParseDirectly(item, direct, worker, directStore);
        CheckCounters(directStore);
        start = end + 1;
    }
    return 0;
}
