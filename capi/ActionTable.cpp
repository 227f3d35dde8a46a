/*
 * Lets the C interface make an action and reach its members by type code and field name, without
 * naming a C++ class. Each row of kTypes joins a type code to a function that makes the action and
 * to an array of fields, and each field holds a function that turns a CAction into the address of
 * one member. A caller finds the row, makes the action through its make function, then reads and
 * writes members through fields of that same row. Row and action must belong together, because the
 * accessors downcast without a check. The tables are constant, so lookups share no state that
 * changes.
 */
#include "capi/ActionTable.h"

#include <cstring>
#include <iterator>

#include "kestrix/kestrix_c.h"
#include "requests/RequestTemplates.h"

namespace {

// The address of one member inside an action known only by its base class. Class comes from the
// member pointer's own type, so it is the class that declares the member, which may be a base of
// the class a table names.
template <auto Member>
auto* FieldOf(CAction& action) {
    using Class = typename KxMemberTraits<decltype(Member)>::Class;
    // A static_cast has no run-time check: the action must really be a Class, or the address
    // returned is meaningless. That holds as long as the field comes from the row that made the
    // action.
    return &(static_cast<Class&>(action).*Member);
}

// A string inside one leg of an order chain.
template <auto Leg, auto Member>
CString* LegFieldOf(CAction& action) {
    // The unary star binds tighter than the member access, so this takes the leg object first and
    // then the member inside it. The result points into the action itself and lives no longer than
    // the action does.
    return &(*FieldOf<Leg>(action).*Member);
}

// Describes a CString member. The accessor's return type is deduced from the member, so naming an
// int member here does not compile, and a table cannot give a field the wrong kind.
template <auto Member>
constexpr KxCField Text(const char* name, int flags = 0) {
    return KxCField{name, &FieldOf<Member>, nullptr, flags};
}

// Describes an int member, with the text accessor left null. Callers tell the two kinds apart by
// which accessor is null, so exactly one of them is set in each field.
template <auto Member>
constexpr KxCField Number(const char* name, int flags = 0) {
    return KxCField{name, nullptr, &FieldOf<Member>, flags};
}

// Like Text, for a member of a leg. There is no number counterpart, as the leg fields listed in
// this table are all texts.
template <auto Leg, auto Member>
constexpr KxCField LegText(const char* name, int flags = 0) {
    return KxCField{name, &LegFieldOf<Leg, Member>, nullptr, flags};
}

constexpr int kResult = KX_FIELD_RESULT;
// What a new order names before it can go out: the contract, the side and the quantity.
constexpr int kNeeded = KX_FIELD_REQUIRED;

// One function per action class, all with the same signature, so that a row can store it as a
// plain pointer. Each call makes a new action, owned by the caller.
template <class Action>
std::unique_ptr<CAction> Make() {
    return std::make_unique<Action>();
}

using A = CAction;

// These members are declared in CAction itself, so one array serves every type. It is not copied
// into the rows: KxCFieldAt places it after a type's own fields.
constexpr KxCField kCommon[] = {Text<&A::m_errorCode>("error_code", kResult), Text<&A::m_errorText>("error_text", kResult)};

using Login = CAction_CreatSession;
// No field is marked as required, so KxCMissingField never reports one for a login. KxCLoginCall
// checks the user and password itself.
constexpr KxCField kLogin[] = {Text<&Login::m_userId>("user_id"), Text<&Login::m_password>("password"),
                               Text<&Login::m_tag115>("tag115"), Text<&Login::m_retSessionId>("session_id", kResult),
                               Text<&Login::m_retUserId>("result_user_id", kResult)};

using Verify = CAction_Verify;
// "done" is a number and a result, so KxCFieldFlags reports both KX_FIELD_RESULT and
// KX_FIELD_NUMBER for it.
constexpr KxCField kVerify[] = {Text<&Verify::m_sessionId>("session_id"), Text<&Verify::m_userId>("user_id"),
                                Number<&Verify::m_done>("done", kResult)};

using ItsVerify = CAction_ITSVerify;
constexpr KxCField kItsVerify[] = {Text<&ItsVerify::m_sessionId>("session_id"),
                                   Text<&ItsVerify::m_userId>("user_id"), Number<&ItsVerify::m_done>("done", kResult)};

using Logout = CAction_TerminateSession;
constexpr KxCField kLogout[] = {Text<&Logout::m_sessionId>("session_id"), Text<&Logout::m_userId>("user_id")};

using CheckPwd = CAction_CheckPwd;
constexpr KxCField kCheckPwd[] = {Text<&CheckPwd::m_userId>("user_id"), Text<&CheckPwd::m_password>("password"),
                                  Text<&CheckPwd::m_tag157>("tag157")};

using ChangePwd = CAction_ChangePwd;
constexpr KxCField kChangePwd[] = {Text<&ChangePwd::m_userId>("user_id"), Text<&ChangePwd::m_password>("password"),
                                   Text<&ChangePwd::m_newPassword>("new_password"),
                                   Text<&ChangePwd::m_tag157>("tag157"), Number<&ChangePwd::m_done>("done", kResult)};

using ItsVerifySession = CAction_ITSVerifySession;
constexpr KxCField kItsVerifySession[] = {Text<&ItsVerifySession::m_sessionId>("session_id"),
                                          Text<&ItsVerifySession::m_userId>("user_id")};

// The queries that name only an account.
template <class Query>
constexpr KxCField kAccountOnly[] = {Text<&Query::m_account>("account")};

using History = CAction_QueryHistory;
// The member m_tag4 keeps its bare name here, while the order tables publish a member of that name
// as "quantity".
constexpr KxCField kHistory[] = {Text<&History::m_account>("account"), Number<&History::m_tag4>("tag4")};

using Custom = CAction_CustomQuery;
constexpr KxCField kCustom[] = {Number<&Custom::m_queryKind>("query_kind"), Text<&Custom::m_tag0>("contract"),
                                Text<&Custom::m_account>("account")};

using DdsOpen = CAction_DdsOpen;
constexpr KxCField kDdsOpen[] = {Text<&DdsOpen::m_handle>("handle")};

using Calc = CAction_CalcOrder;
// Quantity and side are numbers here but texts in the tables for new orders. A caller has to ask
// for the kind of a field for each type and not carry it over by name.
constexpr KxCField kCalc[] = {Text<&Calc::m_tag0>("contract"),    Text<&Calc::m_tag3>("price"),
                              Number<&Calc::m_tag4>("quantity"),  Text<&Calc::m_account>("account"),
                              Number<&Calc::m_tag11>("side"),     Text<&Calc::m_tag510>("tag510")};

using Add = CAction_AddOrder;
// The three needed fields are texts, which lets KxCMissingField tell "not set" from a value; an
// int has no empty state. The price is not marked, so an order without one passes that check.
constexpr KxCField kAdd[] = {Text<&Add::m_tag0>("contract", kNeeded),      Text<&Add::m_tag3>("price"),
                             Text<&Add::m_tag4>("quantity", kNeeded),      Text<&Add::m_account>("account"),
                             Text<&Add::m_tag11>("side", kNeeded),         Number<&Add::m_tag40>("order_type"),
                             Text<&Add::m_tag510>("tag510"),      Text<&Add::m_tag191>("tag191"),
                             Number<&Add::m_with490>("with_490")};

using Add41 = CAction_AddOrder41;
constexpr KxCField kAdd41[] = {Text<&Add41::m_tag0>("contract", kNeeded),     Text<&Add41::m_tag3>("price"),
                               Text<&Add41::m_tag4>("quantity", kNeeded),     Text<&Add41::m_account>("account"),
                               Text<&Add41::m_tag11>("side", kNeeded),        Number<&Add41::m_tag40>("order_type"),
                               Text<&Add41::m_tag41>("tag41"),       Text<&Add41::m_tag510>("tag510"),
                               Text<&Add41::m_tag191>("tag191"),     Number<&Add41::m_with490>("with_490")};

using Cancel = CAction_CancelOrder;
// This names an existing order and not a new one, so kNeeded is not used, and KxCMissingField
// returns null for it even when order_no is empty.
constexpr KxCField kCancel[] = {Text<&Cancel::m_orderId>("order_no"), Text<&Cancel::m_tag510>("tag510")};

using Change = CAction_ChangeOrder;
// Quantity is a number here, unlike in the new order that it changes.
constexpr KxCField kChange[] = {Text<&Change::m_orderId>("order_no"), Text<&Change::m_tag3>("price"),
                                Number<&Change::m_tag4>("quantity"), Text<&Change::m_tag41>("tag41"),
                                Text<&Change::m_tag510>("tag510")};

using Tts = CAction_AddTTSOrder;
// The dates and times are not marked as required: KxCMissingField passes an order that leaves them
// empty.
constexpr KxCField kTts[] = {Text<&Tts::m_tag0>("contract", kNeeded),     Text<&Tts::m_tag3>("price"),
                             Text<&Tts::m_tag4>("quantity", kNeeded),     Text<&Tts::m_account>("account"),
                             Text<&Tts::m_tag11>("side", kNeeded),        Text<&Tts::m_tag510>("tag510"),
                             Text<&Tts::m_actDate>("act_date"),  Text<&Tts::m_actTime>("act_time"),
                             Text<&Tts::m_endDate>("end_date"),  Text<&Tts::m_endTime>("end_time")};

using Stop = CAction_AddStopOrder;
constexpr KxCField kStop[] = {Text<&Stop::m_tag0>("contract", kNeeded),      Text<&Stop::m_tag3>("price"),
                              Text<&Stop::m_tag4>("quantity", kNeeded),      Text<&Stop::m_account>("account"),
                              Text<&Stop::m_tag11>("side", kNeeded),         Text<&Stop::m_tag510>("tag510"),
                              Text<&Stop::m_stopDir>("stop_dir"),   Text<&Stop::m_actPrice>("act_price"),
                              Text<&Stop::m_toler>("toler"),        Text<&Stop::m_trail>("trail"),
                              Text<&Stop::m_step>("step")};

using Oao = CAction_AddOAOOrder;
using Leg = CAction_OAOLeg;
// Every leg needs its contract, side and quantity. The order of the entries decides which gap is
// reported: with leg 1 complete and leg2_side and leg3_contract empty, KxCMissingField returns
// leg2_side. The 14 entries take indexes 0 to 13, so error_code is at 14 and error_text at 15.
constexpr KxCField kOao[] = {
    LegText<&Oao::m_leg1, &Leg::m_tag0>("leg1_contract", kNeeded),
    LegText<&Oao::m_leg1, &Leg::m_tag3>("leg1_price"),
    LegText<&Oao::m_leg1, &Leg::m_tag4>("leg1_quantity", kNeeded),
    LegText<&Oao::m_leg1, &Leg::m_tag11>("leg1_side", kNeeded),
    LegText<&Oao::m_leg2, &Leg::m_tag0>("leg2_contract", kNeeded),
    LegText<&Oao::m_leg2, &Leg::m_tag3>("leg2_price"),
    LegText<&Oao::m_leg2, &Leg::m_tag4>("leg2_quantity", kNeeded),
    LegText<&Oao::m_leg2, &Leg::m_tag11>("leg2_side", kNeeded),
    LegText<&Oao::m_leg3, &Leg::m_tag0>("leg3_contract", kNeeded),
    LegText<&Oao::m_leg3, &Leg::m_tag3>("leg3_price"),
    LegText<&Oao::m_leg3, &Leg::m_tag4>("leg3_quantity", kNeeded),
    LegText<&Oao::m_leg3, &Leg::m_tag11>("leg3_side", kNeeded),
    Text<&Oao::m_account>("account"),
    Text<&Oao::m_tag510>("tag510"),
};

using Oco = CAction_AddOCOOrder;
constexpr KxCField kOco[] = {Text<&Oco::m_tag0>("contract", kNeeded),    Text<&Oco::m_tag3>("price"),
                             Text<&Oco::m_tag4>("quantity", kNeeded),    Text<&Oco::m_account>("account"),
                             Text<&Oco::m_tag11>("side", kNeeded),       Text<&Oco::m_tag510>("tag510"),
                             Text<&Oco::m_actPrice>("act_price"), Text<&Oco::m_stopDir>("stop_dir"),
                             Text<&Oco::m_toler>("toler")};

using OaoStop = CAction_AddOAOStopOrder;
constexpr KxCField kOaoStop[] = {Text<&OaoStop::m_tag0>("contract", kNeeded),  Text<&OaoStop::m_tag3>("price"),
                                 Text<&OaoStop::m_tag4>("quantity", kNeeded),  Text<&OaoStop::m_account>("account"),
                                 Text<&OaoStop::m_tag11>("side", kNeeded),     Text<&OaoStop::m_tag510>("tag510"),
                                 Text<&OaoStop::m_toler1>("toler1"),  Text<&OaoStop::m_step>("step"),
                                 Text<&OaoStop::m_toler3>("toler3")};

using Stop2 = CAction_AddStopOrder2;
constexpr KxCField kStop2[] = {Text<&Stop2::m_tag0>("contract", kNeeded),     Text<&Stop2::m_tag3>("price"),
                               Text<&Stop2::m_tag4>("quantity", kNeeded),     Text<&Stop2::m_account>("account"),
                               Text<&Stop2::m_tag11>("side", kNeeded),        Text<&Stop2::m_tag510>("tag510"),
                               Text<&Stop2::m_stopDir>("stop_dir"),  Text<&Stop2::m_actPrice>("act_price"),
                               Text<&Stop2::m_exePrice>("exe_price"), Text<&Stop2::m_toler>("toler"),
                               Text<&Stop2::m_trail>("trail"),       Text<&Stop2::m_step>("step")};

// N is deduced from the array, so the count follows when a field is added or removed. The row
// keeps only a pointer to the array, which must therefore have static storage. Action and fields
// must name the same class; the template does not compare them.
template <class Action, size_t N>
constexpr KxCActionType Row(int type, const KxCField (&fields)[N]) {
    return KxCActionType{type, &Make<Action>, fields, N};
}

// C++ has no arrays of length zero, so a type without fields of its own cannot go through Row.
// Such a type still has the two common fields.
template <class Action>
constexpr KxCActionType NoFields(int type) {
    return KxCActionType{type, &Make<Action>, nullptr, 0};
}

// A new type needs a row here to be reachable from the C interface. Each code should appear once,
// as the search stops at the first match.
const KxCActionType kTypes[] = {
    Row<Login>(KX_ACTION_LOGIN, kLogin),
    Row<Verify>(KX_ACTION_VERIFY, kVerify),
    Row<ItsVerify>(KX_ACTION_ITS_VERIFY, kItsVerify),
    Row<Logout>(KX_ACTION_LOGOUT, kLogout),
    Row<CheckPwd>(KX_ACTION_CHECK_PASSWORD, kCheckPwd),
    Row<ChangePwd>(KX_ACTION_CHANGE_PASSWORD, kChangePwd),
    Row<CAction_QueryAccount>(KX_ACTION_QUERY_ACCOUNT, kAccountOnly<CAction_QueryAccount>),
    Row<CAction_QueryPosition>(KX_ACTION_QUERY_POSITION, kAccountOnly<CAction_QueryPosition>),
    Row<History>(KX_ACTION_QUERY_HISTORY, kHistory),
    Row<Custom>(KX_ACTION_CUSTOM_QUERY, kCustom),
    Row<CAction_QuerySubOrder>(KX_ACTION_QUERY_SUB_ORDER, kAccountOnly<CAction_QuerySubOrder>),
    Row<CAction_QueryTrade>(KX_ACTION_QUERY_TRADE, kAccountOnly<CAction_QueryTrade>),
    Row<CAction_QueryMoneyVoucher>(KX_ACTION_QUERY_MONEY_VOUCHER, kAccountOnly<CAction_QueryMoneyVoucher>),
    Row<Calc>(KX_ACTION_CALC_ORDER, kCalc),
    Row<Add>(KX_ACTION_ADD_ORDER, kAdd),
    Row<Add41>(KX_ACTION_ADD_ORDER_41, kAdd41),
    Row<Cancel>(KX_ACTION_CANCEL_ORDER, kCancel),
    Row<Change>(KX_ACTION_CHANGE_ORDER, kChange),
    Row<Tts>(KX_ACTION_ADD_TTS_ORDER, kTts),
    Row<Stop>(KX_ACTION_ADD_STOP_ORDER, kStop),
    Row<Oao>(KX_ACTION_ADD_OAO_ORDER, kOao),
    Row<Oco>(KX_ACTION_ADD_OCO_ORDER, kOco),
    Row<OaoStop>(KX_ACTION_ADD_OAO_STOP_ORDER, kOaoStop),
    Row<Stop2>(KX_ACTION_ADD_STOP_ORDER_2, kStop2),
    NoFields<CAction_BodData>(KX_ACTION_BOD_DATA),
    Row<CAction_PlainQueryAccount>(KX_ACTION_PLAIN_QUERY_ACCOUNT, kAccountOnly<CAction_PlainQueryAccount>),
    Row<DdsOpen>(KX_ACTION_DDS_OPEN, kDdsOpen),
    NoFields<CAction_Ping>(KX_ACTION_PING),
    Row<ItsVerifySession>(KX_ACTION_ITS_VERIFY_SESSION, kItsVerifySession),
};

}  // namespace

// A linear search over a short table. The pointer returned leads into static storage, so callers
// may keep it and never free it.
const KxCActionType* KxCFindActionType(int type) {
    for (const KxCActionType& row : kTypes)
        if (row.type == type) return &row;
    return nullptr;
}

// For example, the cancel order has 2 fields of its own and 2 common ones, which gives 4 and valid
// indexes 0 to 3.
int KxCFieldCount(const KxCActionType& type) {
    return static_cast<int>(type.count + std::size(kCommon));
}

const KxCField* KxCFieldAt(const KxCActionType& type, int index) {
    // The sign is tested before the cast below, which would turn -1 into a huge unsigned value.
    if (index < 0 || index >= KxCFieldCount(type)) return nullptr;
    const size_t at = static_cast<size_t>(index);
    // With the cancel order, index 1 gives tag510, 2 gives kCommon[0], error_code, and 3 gives
    // error_text. For a type without fields, count is 0, so its null fields pointer is never used.
    return at < type.count ? &type.fields[at] : &kCommon[at - type.count];
}

// The number flag is derived from the accessor and not stored, so the two cannot disagree.
int KxCFieldFlags(const KxCField& field) { return field.flags | (field.number != nullptr ? KX_FIELD_NUMBER : 0); }

// Walks only the type's own fields, in table order; the common ones are results and never
// required. The action must be of the class that this row makes.
const KxCField* KxCMissingField(const KxCActionType& type, CAction& action) {
    for (size_t i = 0; i < type.count; ++i) {
        const KxCField& field = type.fields[i];
        // The test for a text accessor comes before the call through it, as that pointer is null
        // in a number field. Marking a number field as required would thus have no effect here.
        if ((field.flags & KX_FIELD_REQUIRED) != 0 && field.text != nullptr && field.text(action)->IsEmpty())
            return &field;
    }
    return nullptr;
}

// Names are compared exactly, including case. A type's own fields are searched first, so one named
// like a common field would hide it.
const KxCField* KxCFindField(const KxCActionType& type, const char* name) {
    // strcmp must not be given a null pointer, so a null name counts as not found.
    if (name == nullptr) return nullptr;
    for (int i = 0; i < KxCFieldCount(type); ++i) {
        const KxCField* field = KxCFieldAt(type, i);
        if (std::strcmp(field->name, name) == 0) return field;
    }
    return nullptr;
}
