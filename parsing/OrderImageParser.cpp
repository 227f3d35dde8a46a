#include "parsing/OrderImageParser.h"

#include <string_view>

#include "parsing/TagIndex.h"
#include "platform/LeadingNumber.h"
#include "store/ChangeCounter.h"
#include "store/OrderBook.h"
#include "store/ReplyKind.h"
#include "store/StoreCaps.h"
#include "store/StoreNotes.h"
#include "store/ReplyState.h"

namespace {

using USER_QX_DATA::commission;
using USER_QX_DATA::errorderItem;
using USER_QX_DATA::orderItem;

struct KindPrefix {
    std::string_view prefix;
    int kind;
};

// Tested in this order against the second token.
constexpr KindPrefix kKindPrefixes[] = {
    {"CALCD_", COrderImageParser::kCalculation},
    {"ORD_", COrderImageParser::kOrder},
    {"ORDA_", COrderImageParser::kOrder},
    {"ERRORD_", COrderImageParser::kRejected},
};

// Tag 1118 is not listed: every value an order image does not carry is
// emptied, so tag1118 stays empty whatever the image carries.
const KxTagField<orderItem> kOrderTags[] = {
    {6, &orderItem::orderNo},  {0, &orderItem::contract}, {11, &orderItem::side},    {4, &orderItem::quantity},
    {3, &orderItem::price},    {5, &orderItem::status},   {33, &orderItem::tag33},   {34, &orderItem::filledQuantity},
    {39, &orderItem::tag39},   {501, &orderItem::tag501}, {25, &orderItem::tag25},   {440, &orderItem::condition},
    {400, &orderItem::tag400}, {23, &orderItem::tag23},   {122, &orderItem::tag122}, {42, &orderItem::tag42},
    {40, &orderItem::tag40},   {41, &orderItem::tag41},   {490, &orderItem::tag490},
};

const KxTagField<commission> kCalculationTags[] = {
    {0, &commission::contract}, {11, &commission::side},    {4, &commission::quantity}, {3, &commission::price},
    {100, &commission::tag100}, {402, &commission::tag402}, {403, &commission::tag403}, {404, &commission::tag404},
    {405, &commission::tag405}, {406, &commission::tag406},
};

const KxTagField<errorderItem> kRejectedTags[] = {
    {0, &errorderItem::contract},        {11, &errorderItem::side},    {4, &errorderItem::quantity},
    {3, &errorderItem::price},           {5, &errorderItem::status},   {33, &errorderItem::tag33},
    {34, &errorderItem::filledQuantity}, {39, &errorderItem::tag39},   {501, &errorderItem::tag501},
    {25, &errorderItem::tag25},          {464, &errorderItem::tag464}, {191, &errorderItem::tag191},
    {490, &errorderItem::tag490},
};

// Order images arrive by the thousand: their tags are found by index.
const KxTagIndex kOrderIndex(kOrderTags);
const KxTagIndex kCalculationIndex(kCalculationTags);
const KxTagIndex kRejectedIndex(kRejectedTags);

int KindOf(std::string_view token) {
    for (const KindPrefix& entry : kKindPrefixes)
        if (token.starts_with(entry.prefix)) return entry.kind;
    return COrderImageParser::kNone;
}

}  // namespace

int COrderImageParser::Parse(const CString& message) {
    const std::string_view text = message.View();
    KxMessageHead head;
    if (!KxScanHead(text, "image", true, head)) return 1;
    const int found = KindOf(head.header);
    bool closed = false;
    switch (found) {
        case kOrder:
            // Written over in place (the buffers of the values the last
            // image replaced in the book are reused), as if emptied first.
            closed = KxScanIndexedAfresh(text, head.position, kOrderIndex, orderValues);
            orderValues.tag1118.Empty();
            break;
        case kCalculation:
            closed = KxScanIndexed(text, head.position, kCalculationIndex, calculation);
            break;
        case kRejected:
            // The values carry over from the previous rejection, as the store
            // has always shown them; what this message carried itself is kept
            // apart for the engine.
            closed = KxScanIndexed(text, head.position, kRejectedIndex, rejectedValues) &&
                     KxScanIndexedAfresh(text, head.position, kRejectedIndex, rejectedOwn);
            break;
        default:
            return 1;
    }
    if (!closed) return 1;
    kind = found;
    m_orderTaken = false;
    return 0;
}

int COrderImageParser::Apply(CDataStore& store, CStoreRows& storeRows) {
    switch (kind) {
        case kOrder:
            ApplyOrder(store, storeRows);
            break;
        case kCalculation:
            ApplyCalculation(store);
            break;
        case kRejected:
            ApplyRejected(store, storeRows);
            break;
        default:
            break;
    }
    return 0;
}

void COrderImageParser::ApplyOrder(CDataStore& store, CStoreRows& storeRows) {
    if (m_orderTaken) return;                 // the book has this image's values already
    CLockGuard orderGuard(store.order.lock);  // order.lock first, storeLock inside it
    const int cap = KxStoreCaps().orders.load(std::memory_order_relaxed);
    IStoreNotes* const notes = storeRows.notes;
    const bool fillsWanted = notes != nullptr && notes->WantsFills();
    const double filled = fillsWanted ? KxLeadingDouble(orderValues.filledQuantity.View()) : 0.0;
    const KxMerge merged = KxTakeOrderImage(storeRows, orderValues, cap);
    // A new order past the cap is dropped whole: no counter moves, no reply
    // state tells a waiting call that it arrived.
    if (merged != KxMerge::kReplaced && !KxNoteRoom(merged == KxMerge::kAppended, cap, m_orderCapLogged, "the order book", storeRows.notes))
        return;
    const bool replaced = merged == KxMerge::kReplaced;
    m_orderTaken = replaced;
    if (notes != nullptr) {
        notes->OrderImage(orderValues.orderNo);  // a replaced row kept its number
        // A replaced row left orderValues its former values (the same order's
        // account); a new order had none filled.
        const double before = replaced && fillsWanted ? KxLeadingDouble(orderValues.filledQuantity.View()) : 0.0;
        if (fillsWanted && filled > before) notes->OrderFilled(orderValues.tag501);
    }
    store.order.id = KxNextChangeId(store.order.id);
    CLockGuard storeGuard(store.storeLock);
    // "0" stands for a new order that has no number yet. A replaced row
    // kept its number, so orderValues.orderNo still reads the same.
    const bool matches = replaced ? store.operatingOrdId == orderValues.orderNo : store.operatingOrdId == "0";
    if (matches) store.operatingOrdId.Empty();
    KxSetReplyState(store, kReplyOrderImage);
}

void COrderImageParser::ApplyCalculation(CDataStore& store) {
    CLockGuard storeGuard(store.storeLock);
    const int id = store.commission.id;
    store.commission = calculation;
    store.commission.id = KxNextChangeId(id);
    KxSetReplyState(store, kReplyCalculation);
}

void COrderImageParser::ApplyRejected(CDataStore& store, CStoreRows& storeRows) {
    CLockGuard storeGuard(store.storeLock);
    store.errorder.current = rejectedValues;
    store.errorder.id = KxNextChangeId(store.errorder.id);
    KxSetReplyState(store, kReplyRejectedOrder);
    if (IStoreNotes* notes = storeRows.notes) notes->RejectionApplied(rejectedOwn, KxReplyMark(store));
}
