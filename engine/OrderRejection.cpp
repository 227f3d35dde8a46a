#include "engine/OrderRejection.h"

#include <string_view>

#include "engine/OrderFlight.h"
#include "engine/ParserNotes.h"
#include "parsing/ReplyScan.h"
#include "store/OrderBook.h"

namespace {

// What identifies an order in a rejection: contract, side, quantity, price.
struct COrderKey {
    std::string_view contract, side, quantity, price;
    std::string_view orderNo;  // tag 6, when the line names an order
};

// The key of one request line "ORD|verb|tag|value|...|": its tag/value pairs
// after the verb, read as every message is.
COrderKey KeyOfLine(std::string_view line) {
    COrderKey key;
    KxMessageHead head;
    if (!KxScanHead(line, nullptr, true, head)) return key;
    // A pair left unclosed ends the scan; the pairs before it are the key's.
    KxScanPairs(line, head.position, [&key](int tag, std::string_view value) {
        switch (tag) {
            case 0:
                key.contract = value;
                break;
            case 11:
                key.side = value;
                break;
            case 4:
                key.quantity = value;
                break;
            case 3:
                key.price = value;
                break;
            case 6:
                key.orderNo = value;
                break;
            default:
                break;
        }
    });
    return key;
}

void FillFromBook(CDataStore& store, CStoreRows& rows, COrderKey& key, USER_QX_DATA::orderItem& row) {
    if (key.orderNo.empty()) return;
    {
        CLockGuard orderGuard(store.order.lock);
        const int found = KxFindOrderRow(rows, CString(key.orderNo));
        if (found < 0) return;
        row = rows.orderRows.GetAt(found);
    }
    if (key.contract.empty()) key.contract = row.contract.View();
    if (key.side.empty()) key.side = row.side.View();
    if (key.quantity.empty()) key.quantity = row.quantity.View();
    if (key.price.empty()) key.price = row.price.View();
}

bool SameOrder(const COrderKey& sent, const USER_QX_DATA::errorderItem& rejected) {
    return !rejected.contract.IsEmpty() && sent.contract == rejected.contract.View() &&
           sent.side == rejected.side.View() && sent.quantity == rejected.quantity.View() &&
           sent.price == rejected.price.View();
}

}  // namespace

void KxCopyOwnRejection(CAction& action, CDataStore& store, CStoreRows& rows, CParserNotes& notes, uint64_t since,
                        const CString& line) {
    if (!KxIsOrderRequest(action.GetActionType())) return;
    USER_QX_DATA::errorderItem rejected;
    if (notes.LatestRejection(rejected) <= since) return;
    const std::string_view text = line.View();
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        COrderKey key = KeyOfLine(text.substr(start, end - start));
        start = end + 1;
        USER_QX_DATA::orderItem row;  // holds the book's values the key may view
        FillFromBook(store, rows, key, row);
        if (!SameOrder(key, rejected)) continue;
        action.m_errorCode = rejected.tag39;
        action.m_errorText = rejected.tag25;
        return;
    }
}
