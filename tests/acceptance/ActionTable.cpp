/*
 * Turns names held as text into action objects and their members, so a caller can create, fill and
 * read an action without knowing its class. Make looks a name up in the table of Kinds and returns
 * a new object. Set and Get go through Find, which picks the field map by the object's runtime
 * type, not by the name it was made under. Each entry of such a map is a Field, whose two
 * functions hide the member's class and convert between its type and text.
 */
#include "tests/acceptance/ActionTable.h"

#include <charconv>
#include <functional>
#include <map>
#include <typeindex>
#include <vector>

namespace kxaccept {
namespace {

// Access to one member with its class erased. Both functions downcast the action unchecked, so
// they may run only on an object of the class they were built for; Find sees to that by comparing
// types first.
struct Field {
    std::function<bool(CAction&, const std::string&)> set;
    std::function<std::string(CAction&)> get;
};

using FieldMap = std::map<std::string, Field>;

// Takes the whole text as a decimal int or fails: -5 is read, while an empty text, +5, a leading
// space and a number beyond the range of int answer false. Comparing stop with end is what refuses
// 12x, where from_chars itself reports success after the 12.
bool ToInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && stop == end;
}

// The overload is picked by the member's type, so a table entry looks the same for text and
// numbers. The lambdas hold the member pointer by value and stay usable after this call returns.
template <typename A>
Field Member(CString A::*member) {
    return {[member](CAction& action, const std::string& value) {
                static_cast<A&>(action).*member = value.c_str();
                return true;
            },
            [member](CAction& action) { return (static_cast<A&>(action).*member).ToStdString(); }};
}

// Unlike the text overload, set can fail here. The text is not kept as written: 007 is stored as
// 7, and get gives back 7.
template <typename A>
Field Member(int A::*member) {
    return {
        [member](CAction& action, const std::string& value) { return ToInt(value, static_cast<A&>(action).*member); },
        [member](CAction& action) { return std::to_string(static_cast<A&>(action).*member); }};
}

// Reaches a member in two steps, first the leg inside the action, then the string inside that leg;
// one pointer to member cannot span both.
template <typename A>
Field LegMember(CAction_OAOLeg A::*leg, CString CAction_OAOLeg::*member) {
    return {[leg, member](CAction& action, const std::string& value) {
                (static_cast<A&>(action).*leg).*member = value.c_str();
                return true;
            },
            [leg, member](CAction& action) { return ((static_cast<A&>(action).*leg).*member).ToStdString(); }};
}

// What the table knows of one action class; the error fields shared by all actions are not in
// fields but in Find. type_index has no default constructor, so Kind has none either, and a map of
// them is searched with find, as operator[] would not compile.
struct Kind {
    std::function<std::unique_ptr<CAction>()> make;
    std::type_index type;
    FieldMap fields;
};

// make and type both come from A, so Find recognises what Make created. The fields must be built
// for the same A, since nothing here checks it.
template <typename A>
Kind KindOf(FieldMap fields) {
    return {[] { return std::make_unique<A>(); }, typeid(A), std::move(fields)};
}

// Joins a leg prefix and a member name, so leg2.tag4 reaches m_tag4 of m_leg2. Three legs with
// four members give 12 entries; account and tag510, which belong to the action itself, make 14.
template <typename A>
FieldMap Legs() {
    FieldMap fields;
    const std::vector<std::pair<const char*, CAction_OAOLeg A::*>> legs = {
        {"leg1.", &A::m_leg1}, {"leg2.", &A::m_leg2}, {"leg3.", &A::m_leg3}};
    for (const auto& [prefix, leg] : legs) {
        fields[std::string(prefix) + "tag0"] = LegMember<A>(leg, &CAction_OAOLeg::m_tag0);
        fields[std::string(prefix) + "tag3"] = LegMember<A>(leg, &CAction_OAOLeg::m_tag3);
        fields[std::string(prefix) + "tag4"] = LegMember<A>(leg, &CAction_OAOLeg::m_tag4);
        fields[std::string(prefix) + "tag11"] = LegMember<A>(leg, &CAction_OAOLeg::m_tag11);
    }
    fields["account"] = Member<A>(&A::m_account);
    fields["tag510"] = Member<A>(&A::m_tag510);
    return fields;
}

// The fields every order line has: contract, price, quantity, account, tag 510 and side.
template <typename A>
FieldMap OrderFields(FieldMap extra) {
    // Assigned over whatever extra holds, so an entry of the same name there would be replaced.
    // AddOrder brings three entries and ends with nine; CalcOrder brings none and has just these
    // six.
    extra["tag0"] = Member<A>(&A::m_tag0);
    extra["tag3"] = Member<A>(&A::m_tag3);
    extra["tag4"] = Member<A>(&A::m_tag4);
    extra["account"] = Member<A>(&A::m_account);
    extra["tag510"] = Member<A>(&A::m_tag510);
    extra["tag11"] = Member<A>(&A::m_tag11);
    return extra;
}

const std::map<std::string, Kind>& Kinds() {
    using S = CAction_CreatSession;
    using V = CAction_Verify;
    using IV = CAction_ITSVerify;
    using T = CAction_TerminateSession;
    using CP = CAction_CheckPwd;
    using CH = CAction_ChangePwd;
    using IVS = CAction_ITSVerifySession;
    using QA = CAction_QueryAccount;
    using QP = CAction_QueryPosition;
    using QH = CAction_QueryHistory;
    using CQ = CAction_CustomQuery;
    using QS = CAction_QuerySubOrder;
    using QT = CAction_QueryTrade;
    using QM = CAction_QueryMoneyVoucher;
    using PQ = CAction_PlainQueryAccount;
    using CO = CAction_CalcOrder;
    using AO = CAction_AddOrder;
    using A41 = CAction_AddOrder41;
    using CA = CAction_CancelOrder;
    using CG = CAction_ChangeOrder;
    using TTS = CAction_AddTTSOrder;
    using ST = CAction_AddStopOrder;
    using OCO = CAction_AddOCOOrder;
    using OS = CAction_AddOAOStopOrder;
    using ST2 = CAction_AddStopOrder2;
    // Built on the first call and const from then on, so the pointers Find hands out into it stay
    // good. List a class under one name only: Find stops at the first entry of a matching type, so
    // fields given under a second name would not be found. A member left out of its entry cannot
    // be set or read by name.
    static const std::map<std::string, Kind> kinds = {
        {"CreatSession", KindOf<S>({{"userId", Member<S>(&S::m_userId)},
                                    {"password", Member<S>(&S::m_password)},
                                    {"tag115", Member<S>(&S::m_tag115)},
                                    {"retSessionId", Member<S>(&S::m_retSessionId)},
                                    {"retUserId", Member<S>(&S::m_retUserId)}})},
        {"Verify", KindOf<V>({{"sessionId", Member<V>(&V::m_sessionId)},
                              {"userId", Member<V>(&V::m_userId)},
                              {"done", Member<V>(&V::m_done)}})},
        {"ITSVerify", KindOf<IV>({{"sessionId", Member<IV>(&IV::m_sessionId)},
                                  {"userId", Member<IV>(&IV::m_userId)},
                                  {"done", Member<IV>(&IV::m_done)}})},
        {"TerminateSession",
         KindOf<T>({{"sessionId", Member<T>(&T::m_sessionId)}, {"userId", Member<T>(&T::m_userId)}})},
        {"CheckPwd", KindOf<CP>({{"userId", Member<CP>(&CP::m_userId)},
                                 {"password", Member<CP>(&CP::m_password)},
                                 {"tag157", Member<CP>(&CP::m_tag157)}})},
        {"ChangePwd", KindOf<CH>({{"userId", Member<CH>(&CH::m_userId)},
                                  {"password", Member<CH>(&CH::m_password)},
                                  {"newPassword", Member<CH>(&CH::m_newPassword)},
                                  {"tag157", Member<CH>(&CH::m_tag157)},
                                  {"done", Member<CH>(&CH::m_done)}})},
        {"ITSVerifySession",
         KindOf<IVS>({{"sessionId", Member<IVS>(&IVS::m_sessionId)}, {"userId", Member<IVS>(&IVS::m_userId)}})},
        {"QueryAccount", KindOf<QA>({{"account", Member<QA>(&QA::m_account)}})},
        {"QueryPosition", KindOf<QP>({{"account", Member<QP>(&QP::m_account)}})},
        {"QueryHistory", KindOf<QH>({{"account", Member<QH>(&QH::m_account)}, {"tag4", Member<QH>(&QH::m_tag4)}})},
        {"CustomQuery", KindOf<CQ>({{"queryKind", Member<CQ>(&CQ::m_queryKind)},
                                    {"tag0", Member<CQ>(&CQ::m_tag0)},
                                    {"account", Member<CQ>(&CQ::m_account)}})},
        {"QuerySubOrder", KindOf<QS>({{"account", Member<QS>(&QS::m_account)}})},
        {"QueryTrade", KindOf<QT>({{"account", Member<QT>(&QT::m_account)}})},
        {"QueryMoneyVoucher", KindOf<QM>({{"account", Member<QM>(&QM::m_account)}})},
        {"BodData", KindOf<CAction_BodData>({})},
        {"PlainQueryAccount", KindOf<PQ>({{"account", Member<PQ>(&PQ::m_account)}})},
        {"Ping", KindOf<CAction_Ping>({})},
        {"CalcOrder", KindOf<CO>(OrderFields<CO>({}))},
        {"AddOrder", KindOf<AO>(OrderFields<AO>({{"tag40", Member<AO>(&AO::m_tag40)},
                                                 {"tag191", Member<AO>(&AO::m_tag191)},
                                                 {"with490", Member<AO>(&AO::m_with490)}}))},
        {"AddOrder41", KindOf<A41>(OrderFields<A41>({{"tag40", Member<A41>(&A41::m_tag40)},
                                                     {"tag41", Member<A41>(&A41::m_tag41)},
                                                     {"tag191", Member<A41>(&A41::m_tag191)},
                                                     {"with490", Member<A41>(&A41::m_with490)}}))},
        {"CancelOrder", KindOf<CA>({{"orderId", Member<CA>(&CA::m_orderId)}, {"tag510", Member<CA>(&CA::m_tag510)}})},
        {"ChangeOrder", KindOf<CG>({{"orderId", Member<CG>(&CG::m_orderId)},
                                    {"tag3", Member<CG>(&CG::m_tag3)},
                                    {"tag4", Member<CG>(&CG::m_tag4)},
                                    {"tag41", Member<CG>(&CG::m_tag41)},
                                    {"tag510", Member<CG>(&CG::m_tag510)}})},
        {"AddTTSOrder", KindOf<TTS>(OrderFields<TTS>({{"actDate", Member<TTS>(&TTS::m_actDate)},
                                                      {"actTime", Member<TTS>(&TTS::m_actTime)},
                                                      {"endDate", Member<TTS>(&TTS::m_endDate)},
                                                      {"endTime", Member<TTS>(&TTS::m_endTime)}}))},
        {"AddStopOrder", KindOf<ST>(OrderFields<ST>({{"stopDir", Member<ST>(&ST::m_stopDir)},
                                                     {"actPrice", Member<ST>(&ST::m_actPrice)},
                                                     {"toler", Member<ST>(&ST::m_toler)},
                                                     {"trail", Member<ST>(&ST::m_trail)},
                                                     {"step", Member<ST>(&ST::m_step)}}))},
        {"AddOAOOrder", KindOf<CAction_AddOAOOrder>(Legs<CAction_AddOAOOrder>())},
        {"AddOCOOrder", KindOf<OCO>(OrderFields<OCO>({{"actPrice", Member<OCO>(&OCO::m_actPrice)},
                                                      {"stopDir", Member<OCO>(&OCO::m_stopDir)},
                                                      {"toler", Member<OCO>(&OCO::m_toler)}}))},
        {"AddOAOStopOrder", KindOf<OS>(OrderFields<OS>({{"toler1", Member<OS>(&OS::m_toler1)},
                                                        {"step", Member<OS>(&OS::m_step)},
                                                        {"toler3", Member<OS>(&OS::m_toler3)}}))},
        {"AddStopOrder2", KindOf<ST2>(OrderFields<ST2>({{"stopDir", Member<ST2>(&ST2::m_stopDir)},
                                                        {"actPrice", Member<ST2>(&ST2::m_actPrice)},
                                                        {"exePrice", Member<ST2>(&ST2::m_exePrice)},
                                                        {"toler", Member<ST2>(&ST2::m_toler)},
                                                        {"trail", Member<ST2>(&ST2::m_trail)},
                                                        {"step", Member<ST2>(&ST2::m_step)}}))},
    };
    return kinds;
}

// Every action carries the error fields of its base class.
const Field* Find(CAction& action, const std::string& name) {
    // Searched before the action's own fields, so these two names mean the base members whatever
    // an entry in Kinds lists. They work for a class without an entry too, because the cast is to
    // CAction itself.
    static const FieldMap common = {{"errorCode", Member<CAction>(&CAction::m_errorCode)},
                                    {"errorText", Member<CAction>(&CAction::m_errorText)}};
    if (auto it = common.find(name); it != common.end()) return &it->second;
    for (const auto& [kindName, kind] : Kinds()) {
        // typeid yields the runtime class only if CAction has a virtual function. The match is
        // exact: an object of an unlisted class derived from a listed one is not taken for it, and
        // Find ends with null.
        if (kind.type != std::type_index(typeid(action))) continue;
        auto it = kind.fields.find(name);
        return it == kind.fields.end() ? nullptr : &it->second;
    }
    return nullptr;
}

}  // namespace

// The caller owns the new object. A name not in the table gives null; names match exactly, case
// included.
std::unique_ptr<CAction> ActionTable::Make(const std::string& name) {
    auto it = Kinds().find(name);
    return it == Kinds().end() ? nullptr : it->second.make();
}

// False has two causes the caller cannot tell apart: the action has no such field, or an int
// member was given text that ToInt refuses.
bool ActionTable::Set(CAction& action, const std::string& field, const std::string& value) {
    const Field* found = Find(action, field);
    return found != nullptr && found->set(action, value);
}

// When the field is unknown, value keeps what it held, so the result must be checked before value
// is used.
bool ActionTable::Get(CAction& action, const std::string& field, std::string& value) {
    const Field* found = Find(action, field);
    if (found == nullptr) return false;
    value = found->get(action);
    return true;
}

}  // namespace kxaccept
