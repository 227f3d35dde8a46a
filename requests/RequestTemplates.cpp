/*
 * Holds the table that maps each action code to its request text, field writers, optional group
 * writer and operating order id writer. KxFindRequestTemplate picks the row for an action by code,
 * class and selecting predicate, and KxExpandTemplate fills the row's slots; group rows have no
 * text and are written by their group function instead. KxRequestCodeOfText goes the other way,
 * from a finished text back to a code. Compile-time checks keep the rows sorted and their slots
 * and writers equal in number, and both the lookup and the expansion rely on that.
 */
#include "requests/RequestTemplates.h"

#include <algorithm>

#include "requests/OrderGroups.h"

namespace {
using Login = CAction_CreatSession;
using Verify = CAction_Verify;
using ItsVerify = CAction_ITSVerify;
using Logout = CAction_TerminateSession;
using CheckPwd = CAction_CheckPwd;
using ChangePwd = CAction_ChangePwd;
using QueryAccount = CAction_QueryAccount;
using QueryPosition = CAction_QueryPosition;
using QueryHistory = CAction_QueryHistory;
using CustomQuery = CAction_CustomQuery;
using QuerySubOrder = CAction_QuerySubOrder;
using QueryTrade = CAction_QueryTrade;
using QueryMoneyVoucher = CAction_QueryMoneyVoucher;
using CalcOrder = CAction_CalcOrder;
using AddOrder = CAction_AddOrder;
using AddOrder41 = CAction_AddOrder41;
using CancelOrder = CAction_CancelOrder;
using ChangeOrder = CAction_ChangeOrder;
using TtsOrder = CAction_AddTTSOrder;
using StopOrder = CAction_AddStopOrder;
using OaoOrder = CAction_AddOAOOrder;
using OcoOrder = CAction_AddOCOOrder;
using OaoStopOrder = CAction_AddOAOStopOrder;
using StopOrder2 = CAction_AddStopOrder2;
using BodData = CAction_BodData;
using PlainQueryAccount = CAction_PlainQueryAccount;
using DdsOpen = CAction_DdsOpen;
using Ping = CAction_Ping;
using ItsVerifySession = CAction_ITSVerifySession;

// Names the KxField instance for one member as a plain function pointer, so member writers and
// hand-written ones such as KxWriteStopCondition can share one field list.
template <auto Member>
constexpr KxFieldWriter F = &KxField<Member>;

// New orders make the operating order id "0" until their image arrives.
bool WriteNewOrderId(const CAction&, std::string& line) {
    line += '0';
    return true;
}

// Belongs in the last column of a row, where cancels and changes put the writer of their own order
// id.
constexpr KxFieldWriter kNewOrder = &WriteNewOrderId;

// Plain adds list tag 10 before 11, 4 and 3, with the host's tag 40.
constexpr KxFieldList kAddOrderFields =
    KxFields<F<&AddOrder::m_tag0>, F<&AddOrder::m_account>, F<&AddOrder::m_tag11>, F<&AddOrder::m_tag4>,
             F<&AddOrder::m_tag3>, F<&AddOrder::m_tag40>, F<&AddOrder::m_tag191>, F<&AddOrder::m_tag510>>;
// Writers are matched to slots by position, so this list must follow the order of the text, with
// tag 41 between 40 and 191. The compile-time check only counts slots; it does not notice two
// swapped fields.
constexpr KxFieldList kAddOrder41Fields =
    KxFields<F<&AddOrder41::m_tag0>, F<&AddOrder41::m_account>, F<&AddOrder41::m_tag11>, F<&AddOrder41::m_tag4>,
             F<&AddOrder41::m_tag3>, F<&AddOrder41::m_tag40>, F<&AddOrder41::m_tag41>, F<&AddOrder41::m_tag191>,
             F<&AddOrder41::m_tag510>>;

// Conditional adds list 3, 4, 10, 11, with tag 40 fixed and the condition in 440.
constexpr const char* kConditionalAdd = "ORD|add|0|%s|3|%s|4|%s|10|%s|11|%s|40|32|440|%s|489|134217728|400|Z|510|%s|\n";

// Ordered by code; the variants of one code are tried in order.
constexpr KxRequestTemplate kTemplates[] = {
    // ---- session ----
    {1, &KxIsA<Login>, &KxAllSet<&Login::m_userId, &Login::m_password>, "login|13|%s|21|%s|157|Internet|115|%s\n",
     KxFields<F<&Login::m_userId>, F<&Login::m_password>, F<&Login::m_tag115>>, nullptr, nullptr},
    {2, &KxIsA<Verify>, nullptr, "verify|0|%s|13|%s|\n", KxFields<F<&Verify::m_sessionId>, F<&Verify::m_userId>>,
     nullptr, nullptr},
    {3, &KxIsA<ItsVerify>, nullptr, "ITS|verify|0|%s|13|%s|\n",
     KxFields<F<&ItsVerify::m_sessionId>, F<&ItsVerify::m_userId>>, nullptr, nullptr},
    {4, &KxIsA<Logout>, nullptr, "logout|0|%s|13|%s|\n", KxFields<F<&Logout::m_sessionId>, F<&Logout::m_userId>>,
     nullptr, nullptr},
    {5, &KxIsA<CheckPwd>, nullptr, "checkpwd|13|%s|21|%s|157|%s|\n",
     KxFields<F<&CheckPwd::m_userId>, F<&CheckPwd::m_password>, F<&CheckPwd::m_tag157>>, nullptr, nullptr},
    {6, &KxIsA<ChangePwd>, nullptr, "password|13|%s|21|%s|25|%s|157|%s|\n",
     KxFields<F<&ChangePwd::m_userId>, F<&ChangePwd::m_password>, F<&ChangePwd::m_newPassword>,
              F<&ChangePwd::m_tag157>>,
     nullptr, nullptr},
    // ---- queries ----
    {7, &KxIsA<QueryAccount>, nullptr, "ITS|queryaccount|10|%s|\n", KxFields<F<&QueryAccount::m_account>>, nullptr,
     nullptr},
    {8, &KxIsA<QueryPosition>, nullptr, "ITS|position|10|%s|\n", KxFields<F<&QueryPosition::m_account>>, nullptr,
     nullptr},
    {9, &KxIsA<QueryHistory>, nullptr, "ITS|history|4|%d|10|%s|\n",
     KxFields<F<&QueryHistory::m_tag4>, F<&QueryHistory::m_account>>, nullptr, nullptr},
    {10, &KxIsA<CustomQuery>, &KxEquals<&CustomQuery::m_queryKind, 1>, "ITS|Customquery|457|GetMarginRatio|0|%s|\n",
     KxFields<F<&CustomQuery::m_tag0>>, nullptr, nullptr},
    {10, &KxIsA<CustomQuery>, &KxEquals<&CustomQuery::m_queryKind, 2>, "ITS|Customquery|457|GetAccountInfo|10|%s|\n",
     KxFields<F<&CustomQuery::m_account>>, nullptr, nullptr},
    {11, &KxIsA<QuerySubOrder>, nullptr, "ITS|querysuborder|10|%s|\n", KxFields<F<&QuerySubOrder::m_account>>, nullptr,
     nullptr},
    {12, &KxIsA<QueryTrade>, nullptr, "ITS|querytrade|10|%s|\n", KxFields<F<&QueryTrade::m_account>>, nullptr, nullptr},
    {13, &KxIsA<QueryMoneyVoucher>, nullptr, "ITS|querymoneyvoucher|10|%s|\n",
     KxFields<F<&QueryMoneyVoucher::m_account>>, nullptr, nullptr},
    // ---- orders ----
    {18, &KxIsA<CalcOrder>, nullptr, "ORD|calculate|0|%s|11|%d|3|%s|4|%d|10|%s|400|Z|510|%s|\n",
     KxFields<F<&CalcOrder::m_tag0>, F<&CalcOrder::m_tag11>, F<&CalcOrder::m_tag3>, F<&CalcOrder::m_tag4>,
              F<&CalcOrder::m_account>, F<&CalcOrder::m_tag510>>,
     nullptr, nullptr},
    {19, &KxIsA<AddOrder>, &KxUnset<&AddOrder::m_with490>,
     "ORD|add|0|%s|10|%s|11|%s|4|%s|3|%s|40|%d|191|%s|400|Z|510|%s|\n", kAddOrderFields, nullptr, kNewOrder},
    {19, &KxIsA<AddOrder>, &KxAllSet<&AddOrder::m_with490>,
     "ORD|add|0|%s|10|%s|11|%s|4|%s|3|%s|40|%d|191|%s|400|Z|510|%s|490|512|\n", kAddOrderFields, nullptr, kNewOrder},
    {20, &KxIsA<AddOrder41>, &KxUnset<&AddOrder41::m_with490>,
     "ORD|add|0|%s|10|%s|11|%s|4|%s|3|%s|40|%d|41|%s|191|%s|400|Z|510|%s|\n", kAddOrder41Fields, nullptr, kNewOrder},
    // Servers receive this variant with an empty token before tag 490.
    {20, &KxIsA<AddOrder41>, &KxAllSet<&AddOrder41::m_with490>,
     "ORD|add|0|%s|10|%s|11|%s|4|%s|3|%s|40|%d|41|%s|191|%s|400|Z|510|%s||490|512|\n", kAddOrder41Fields, nullptr,
     kNewOrder},
    {21, &KxIsA<CancelOrder>, nullptr, "ORD|cancel|6|%s|400|Z|510|%s|\n",
     KxFields<F<&CancelOrder::m_orderId>, F<&CancelOrder::m_tag510>>, nullptr, F<&CancelOrder::m_orderId>},
    {22, &KxIsA<ChangeOrder>, &KxUnset<&ChangeOrder::m_tag41>, "ORD|change|6|%s|4|%d|3|%s|400|Z|510|%s|\n",
     KxFields<F<&ChangeOrder::m_orderId>, F<&ChangeOrder::m_tag4>, F<&ChangeOrder::m_tag3>, F<&ChangeOrder::m_tag510>>,
     nullptr, F<&ChangeOrder::m_orderId>},
    {22, &KxIsA<ChangeOrder>, &KxAllSet<&ChangeOrder::m_tag41>, "ORD|change|6|%s|4|%d|3|%s|400|Z|510|%s|41|%s|\n",
     KxFields<F<&ChangeOrder::m_orderId>, F<&ChangeOrder::m_tag4>, F<&ChangeOrder::m_tag3>, F<&ChangeOrder::m_tag510>,
              F<&ChangeOrder::m_tag41>>,
     nullptr, F<&ChangeOrder::m_orderId>},
    {24, &KxIsA<TtsOrder>, nullptr, kConditionalAdd,
     KxFields<F<&TtsOrder::m_tag0>, F<&TtsOrder::m_tag3>, F<&TtsOrder::m_tag4>, F<&TtsOrder::m_account>,
              F<&TtsOrder::m_tag11>, &KxWriteTimeCondition, F<&TtsOrder::m_tag510>>,
     nullptr, kNewOrder},
    {25, &KxIsA<StopOrder>, nullptr, kConditionalAdd,
     KxFields<F<&StopOrder::m_tag0>, F<&StopOrder::m_tag3>, F<&StopOrder::m_tag4>, F<&StopOrder::m_account>,
              F<&StopOrder::m_tag11>, &KxWriteStopCondition, F<&StopOrder::m_tag510>>,
     nullptr, kNewOrder},
    {26, &KxIsA<OaoOrder>, nullptr, "", KxFields<>, &KxWriteOaoChain, kNewOrder},
    {27, &KxIsA<OcoOrder>, nullptr, "", KxFields<>, &KxWriteOcoPair, kNewOrder},
    {28, &KxIsA<OaoStopOrder>, nullptr, "", KxFields<>, &KxWriteOaoStopChain, kNewOrder},
    {29, &KxIsA<StopOrder2>, nullptr, kConditionalAdd,
     KxFields<F<&StopOrder2::m_tag0>, F<&StopOrder2::m_tag3>, F<&StopOrder2::m_tag4>, F<&StopOrder2::m_account>,
              F<&StopOrder2::m_tag11>, &KxWritePartialStopCondition, F<&StopOrder2::m_tag510>>,
     nullptr, kNewOrder},
    // ---- beginning of day, data distribution, keep-alive ----
    {30, &KxIsA<BodData>, nullptr, "ITS|BODDATA|\n", KxFields<>, nullptr, nullptr},
    {31, &KxIsA<PlainQueryAccount>, nullptr, "queryaccount|10|%s|\n", KxFields<F<&PlainQueryAccount::m_account>>,
     nullptr, nullptr},
    {100, &KxIsA<DdsOpen>, nullptr, "DDS|open|handle_%s|%s|mode|both|\n",
     KxFields<F<&DdsOpen::m_handle>, F<&DdsOpen::m_handle>>, nullptr, nullptr},
    {101, &KxIsA<Ping>, nullptr, "ping|\n", KxFields<>, nullptr, nullptr},
    {102, &KxIsA<ItsVerifySession>, nullptr, "ITS|verifysession|0|%s|13|%s|\n",
     KxFields<F<&ItsVerifySession::m_sessionId>, F<&ItsVerifySession::m_userId>>, nullptr, nullptr},
};

// A row has either a text whose slots match its fields one to one, or no
// text and no fields (an order group).
constexpr bool IsWellFormed(const KxRequestTemplate& row) {
    // Counts the slots of the text and compares them with the writers: the cancel text has two
    // slots and needs two writers, while a group row with its empty text needs none.
    size_t slots = 0;
    for (std::string_view text = row.text; !text.empty(); text.remove_prefix(1)) {
        if (text[0] != '%') continue;
        // A '%' must be followed by s or d, so a text cannot contain a literal percent sign.
        // KxExpandTemplate depends on this when it skips exactly two characters for each slot.
        // Which of the two letters it is makes no difference to the output, since the writer alone
        // decides how the value is printed.
        if (text.size() < 2 || (text[1] != 's' && text[1] != 'd')) return false;
        ++slots;
    }
    // Equality is needed in both directions: a missing writer would leave a raw slot in the
    // request, and a surplus one would never run.
    return slots == row.fields.count;
}

constexpr bool AllWellFormed() {
    for (const KxRequestTemplate& row : kTemplates) {
        if (!IsWellFormed(row)) return false;
    }
    return true;
}

// Compares nothing but the code, so the variants of one code count as equal: they may stand side
// by side in the sorted table, and lower_bound lands on the first of them.
constexpr bool ByCode(const KxRequestTemplate& a, const KxRequestTemplate& b) { return a.code < b.code; }

// The binary search needs this order. A row added in the wrong place stops the build instead of
// going unfound at run time.
static_assert(std::is_sorted(std::begin(kTemplates), std::end(kTemplates), ByCode));
static_assert(AllWellFormed());
}  // namespace

// Finds the first variant of the code whose predicate accepts the action. For code 10 with
// m_queryKind 2, the search lands on the GetMarginRatio row, its predicate declines, and the
// GetAccountInfo row is returned. On success why is left as it was, so the caller sets it
// beforehand.
const KxRequestTemplate* KxFindRequestTemplate(int code, const CAction& action, KxRefusalReason* why) {
    const KxRequestTemplate key{code, nullptr, nullptr, "", KxFields<>, nullptr, nullptr};
    // For a code that is not in the table this lands on the next higher row or the end: 14 lands
    // on 18. The loop then does not run and the reason stays KX_REFUSAL_UNKNOWN_TYPE.
    const KxRequestTemplate* row = std::lower_bound(std::begin(kTemplates), std::end(kTemplates), key, ByCode);
    KxRefusalReason reason = KX_REFUSAL_UNKNOWN_TYPE;
    for (; row != std::end(kTemplates) && row->code == code; ++row) {
        // Has to come before the predicate, which reads members of the row's class, and before the
        // writers, which cast to it. Stopping at the first mismatch is enough because all variants
        // of one code name the same class; a new variant must keep to that.
        if (!row->isClass(action)) {
            reason = KX_REFUSAL_WRONG_CLASS;
            break;
        }
        if (row->selects == nullptr || row->selects(action)) return row;
        // Not final yet, as a later variant may still accept the action. It is reported when none
        // does, for example for a login without a password, whose code has a single row.
        reason = KX_REFUSAL_MISSING_VALUE;
    }
    if (why != nullptr) *why = reason;
    return nullptr;
}

// Matches the fixed start of each row's text, and the first row in table order wins. A text
// beginning ORD|cancel|6| gives 21. The adds share the start ORD|add|0|, so a conditional add or a
// line of an order group gives 19, not its own code.
int KxRequestCodeOfText(std::string_view text) {
    for (const KxRequestTemplate& row : kTemplates) {
        std::string_view head = row.text;
        // When the text has no slot, find returns npos and substr keeps the whole text.
        head = head.substr(0, head.find('%'));
        // Lets a request without slots match whether or not the given text still has its line end:
        // the head for code 101 becomes ping| alone.
        if (head.ends_with('\n')) head.remove_suffix(1);
        // Group rows have an empty text, and every string starts with an empty one. Without this
        // test, code 26 would be returned for whatever the earlier rows did not match.
        if (!head.empty() && text.starts_with(head)) return row.code;
    }
    // No row uses code 0, so it can stand for "not recognised".
    return 0;
}

// Copies the text up to each slot and lets the matching writer append its value: order id 55 and
// tag 510 "A" turn the cancel text into ORD|cancel|6|55|400|Z|510|A| and a line end. On false the
// line is left half written. A group row would add nothing and still return true, so the caller
// must test row.group first.
bool KxExpandTemplate(const KxRequestTemplate& row, const CAction& action, std::string& line) {
    std::string_view text = row.text;
    for (size_t field = 0; field < row.fields.count; ++field) {
        const size_t slot = text.find('%');
        // Rows of the table cannot get here, as their slots and writers were counted at compile
        // time; it guards a row built elsewhere.
        if (slot == std::string_view::npos) break;
        line += text.substr(0, slot);
        if (!row.fields.writers[field](action, line)) return false;
        // The search moves on through the template and not through the output, so a '%' inside a
        // written value is never taken for a slot.
        text.remove_prefix(slot + 2);
    }
    // What follows the last slot, the line end included; for a row without fields this is the
    // whole text.
    line += text;
    return true;
}
