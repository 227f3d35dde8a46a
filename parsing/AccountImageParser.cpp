/*
 * Reads one currency's figures from an account image into m_currency, then merges them into the
 * shared currency table. Parse touches only the parser; Apply does the store work under
 * accountInfo.lock, finding the row through m_index. A known currency is overwritten in place, and
 * a new one is appended if the row cap leaves room.
 */
#include "parsing/AccountImageParser.h"

#include <string_view>

#include "parsing/ReplyScan.h"
#include "parsing/TagIndex.h"
#include "store/ReplyState.h"
#include "store/ChangeCounter.h"
#include "store/StoreCaps.h"

namespace {

const KxTagField<CQX_Currency> kCurrencyTags[] = {
    {186, &CQX_Currency::tag186},       {185, &CQX_Currency::tag185},          {156, &CQX_Currency::balance},
    {155, &CQX_Currency::tradingLimit}, {604, &CQX_Currency::tag604},          {996, &CQX_Currency::tag996},
    {606, &CQX_Currency::tag606},       {468, &CQX_Currency::webTradingLimit}, {607, &CQX_Currency::tag607},
    {23, &CQX_Currency::currency},
};

const KxTagIndex kCurrencyIndex(kCurrencyTags);

// Account images carry a header token that begins with this.
constexpr std::string_view kAccountHeader = "ACCT";

}  // namespace

int CAccountImageParser::Parse(const CString& message) {
    std::string_view text = message.View();
    KxMessageHead head;
    // The message's own name is "image"; routing already chose this parser,
    // so the header token is what is checked.
    if (!KxScanHead(text, nullptr, true, head)) return 1;
    // A header such as "ACCT_1" passes; "ACC" alone is refused with 1.
    if (!head.header.starts_with(kAccountHeader)) return 1;
    return KxScanIndexed(text, head.position, kCurrencyIndex, m_currency) ? 0 : 1;
}

int CAccountImageParser::Apply(CDataStore& store, CStoreRows& storeRows) {
    {
        CLockGuard guard(store.accountInfo.lock);
        const int at = m_index.Find(storeRows.currencies, m_currency.currency);
        if (at >= 0) {
            storeRows.currencies.Edit(at) = m_currency;
            // The counter moves only when a row was really replaced or appended; a currency turned
            // away at the cap leaves it alone.
            KxAdvanceCounter(store.accountInfo.id);
        } else if (KxRoomForRow(storeRows.currencies.GetSize(),
                                KxStoreCaps().keyedRows.load(std::memory_order_relaxed), m_capLogged,
                                "the currency table", storeRows.notes)) {
            // Appended through m_index rather than directly, so that the next Find knows the new
            // row.
            m_index.Append(storeRows.currencies, m_currency);
            KxAdvanceCounter(store.accountInfo.id);
        }
    }
    // Reached with accountInfo.lock already released, and also when the cap kept the currency out.
    KxSetReplyState(store, kReplyState);
    return 0;
}
