/*
 * Builds the text that a fixed template cannot hold: the condition in tag 440 and the several add
 * lines of a linked order group. The writers cast the action to their own class, choose the keys
 * for its direction and hand named items to KxAppendCondition; the group writers then pass
 * finished conditions as legs to KxAppendGroup. They append to the caller's string and return
 * false at the first value that fails its check, leaving a partial text that the caller must
 * discard. The casts are unchecked, so the class test of the template table has to come first.
 */
#include "requests/OrderGroups.h"

#include "requests/ValueCheck.h"

namespace {
// KxStopKeysFor and kImmediateStarts hand out the addresses of these two constants, so they must
// live as long as the process.
constexpr KxStopKeys kRising{"ACTUP", "EXEUP"};
constexpr KxStopKeys kFalling{"ACTDOWN", "EXEDOWN"};

// The first leg of a stopped OAO chain fires at once: tag 11 "0" (buy) is
// activated by any rise from 0, "1" (sell) by any fall from 999999.
struct KxImmediateStart {
    std::string_view tag11;
    const KxStopKeys* keys;
    const char* activation;
};
// With tag 11 "1" and a price of 50, the first leg's condition begins
// STOP:ACTDOWN=999999,EXEDOWN=50.
constexpr KxImmediateStart kImmediateStarts[] = {{"0", &kRising, "0"}, {"1", &kFalling, "999999"}};

template <class Order>
KxOrderValues ValuesOf(const Order& order) {
    // The result holds views and owns no text: the order must stay alive and unchanged until its
    // lines are written.
    return {order.m_tag0.View(), order.m_tag3.View(), order.m_tag4.View(), order.m_tag11.View()};
}

const KxImmediateStart* ImmediateStartFor(std::string_view tag11) {
    for (const KxImmediateStart& start : kImmediateStarts) {
        if (start.tag11 == tag11) return &start;
    }
    return nullptr;
}
}  // namespace

bool KxAppendCondition(const char* kind, std::initializer_list<KxConditionItem> items, std::string& line) {
    line += kind;
    line += ':';
    bool first = true;
    for (const KxConditionItem& item : items) {
        // Skipped before the comma is written, so a left-out item leaves no stray separator: ACTUP
        // "10", an empty optional EXEUP and TOLER "2" give STOP:ACTUP=10,TOLER=2. An empty value
        // that is not optional still goes through the check below.
        if (item.optional && item.value.empty()) continue;
        if (!first) line += ',';
        first = false;
        line += item.key;
        line += '=';
        if (!KxAppendConditionValue(item.value, line)) return false;
    }
    return true;
}

// The whole text must match and there is no default, so an order with an empty or unknown
// direction is refused by its writer.
const KxStopKeys* KxStopKeysFor(std::string_view direction) {
    if (direction == "0") return &kRising;
    if (direction == "1") return &kFalling;
    return nullptr;
}

// Checks the order values, the account and tag 510 as it goes; kind, groupId and each leg's
// condition are appended as they are, so the caller must pass only text that cannot break the
// line.
bool KxAppendGroup(const char* kind, std::span<const KxGroupLeg> legs, std::string_view account,
                   std::string_view tag510, std::string_view groupId, std::string& lines) {
    int sequence = 0;
    for (const KxGroupLeg& leg : legs) {
        lines += "ORD|add|0|";
        if (!KxAppendLineValue(leg.order.tag0, lines)) return false;
        lines += "|3|";
        if (!KxAppendLineValue(leg.order.tag3, lines)) return false;
        lines += "|4|";
        if (!KxAppendLineValue(leg.order.tag4, lines)) return false;
        lines += "|11|";
        if (!KxAppendLineValue(leg.order.tag11, lines)) return false;
        lines += "|40|32|440|";
        lines += kind;
        lines += ':';
        lines += kind;
        lines += "GROUP=";
        lines += groupId;
        lines += ",SEQ=";
        KxAppendInt(++sequence, lines);
        // The pair reuses the group's own identifier: leg 2 of an OAO chain in group G reads
        // OAO:OAOGROUP=G,SEQ=2;OCO:OCOGROUP=G.
        if (leg.inOcoPair) {
            lines += ";OCO:OCOGROUP=";
            lines += groupId;
        }
        if (!leg.condition.empty()) {
            lines += ';';
            lines += leg.condition;  // built from checked values
        }
        lines += "|489|134217728|10|";
        if (!KxAppendLineValue(account, lines)) return false;
        lines += "|400|Z|510|";
        if (!KxAppendLineValue(tag510, lines)) return false;
        lines += "|\n";
    }
    return true;
}

// None of the four items is optional, so no key is dropped because its value is empty.
bool KxWriteTimeCondition(const CAction& action, std::string& line) {
    const auto& order = static_cast<const CAction_AddTTSOrder&>(action);
    return KxAppendCondition("TTS",
                             {{"ACTDATE", order.m_actDate.View()},
                              {"ACTTIME", order.m_actTime.View()},
                              {"ENDDATE", order.m_endDate.View()},
                              {"ENDTIME", order.m_endTime.View()}},
                             line);
}

namespace {
// A stop order's condition: activation and execution value in the order's
// direction, then TOLER, TRAIL and STEP when set. Type 25 always executes at
// the order's own price; type 29 has an execution value of its own that may
// be left out.
template <class Order>
bool AppendStopOf(const Order& order, std::string_view execution, bool executionOptional, std::string& line) {
    // Direction "0", activation 10, execution 11, trail 2 and nothing else set give
    // STOP:ACTUP=10,EXEUP=11,TRAIL=2.
    const KxStopKeys* keys = KxStopKeysFor(order.m_stopDir.View());
    if (keys == nullptr) return false;
    return KxAppendCondition("STOP",
                             {{keys->activation, order.m_actPrice.View()},
                              {keys->execution, execution, executionOptional},
                              {"TOLER", order.m_toler.View(), true},
                              {"TRAIL", order.m_trail.View(), true},
                              {"STEP", order.m_step.View(), true}},
                             line);
}
}  // namespace

// The template also writes m_tag3 as tag 3 of the line, so the order's price and its execution
// value agree.
bool KxWriteStopCondition(const CAction& action, std::string& line) {
    const auto& order = static_cast<const CAction_AddStopOrder&>(action);
    return AppendStopOf(order, order.m_tag3.View(), false, line);
}

bool KxWritePartialStopCondition(const CAction& action, std::string& line) {
    const auto& order = static_cast<const CAction_AddStopOrder2&>(action);
    return AppendStopOf(order, order.m_exePrice.View(), true, line);
}

// Three legs of their own; the second and third form an OCO pair.
bool KxWriteOaoChain(const CAction& action, std::string_view groupId, std::string& lines) {
    const auto& chain = static_cast<const CAction_AddOAOOrder&>(action);
    // Each leg brings its own tags 0, 3, 4 and 11, while the account and tag 510 are taken from
    // the chain.
    const KxGroupLeg legs[] = {
        {ValuesOf(chain.m_leg1), false, {}}, {ValuesOf(chain.m_leg2), true, {}}, {ValuesOf(chain.m_leg3), true, {}}};
    return KxAppendGroup("OAO", legs, chain.m_account.View(), chain.m_tag510.View(), groupId, lines);
}

// The same order twice: unconditioned, and stopped at the activation price.
bool KxWriteOcoPair(const CAction& action, std::string_view groupId, std::string& lines) {
    const auto& pair = static_cast<const CAction_AddOCOOrder&>(action);
    const KxStopKeys* keys = KxStopKeysFor(pair.m_stopDir.View());
    if (keys == nullptr) return false;
    // The second leg keeps only a view of this string, so it must outlive the KxAppendGroup call.
    // Unlike in AppendStopOf, TOLER is not optional here.
    std::string stop;
    if (!KxAppendCondition("STOP",
                           {{keys->activation, pair.m_actPrice.View()},
                            {keys->execution, pair.m_tag3.View()},
                            {"TOLER", pair.m_toler.View()}},
                           stop)) {
        return false;
    }
    const KxOrderValues order = ValuesOf(pair);
    // Neither leg sets inOcoPair: the group's kind is already OCO, and setting it would write
    // OCOGROUP twice on the line.
    const KxGroupLeg legs[] = {{order, false, {}}, {order, false, stop}};
    return KxAppendGroup("OCO", legs, pair.m_account.View(), pair.m_tag510.View(), groupId, lines);
}

// The same order three times, every price the order's own: a leg that fires at
// once, then a stepped rising stop and a falling stop that form an OCO pair.
bool KxWriteOaoStopChain(const CAction& action, std::string_view groupId, std::string& lines) {
    const auto& chain = static_cast<const CAction_AddOAOStopOrder&>(action);
    const KxImmediateStart* start = ImmediateStartFor(chain.m_tag11.View());
    if (start == nullptr) return false;
    const std::string_view price = chain.m_tag3.View();
    // Declared outside the leg array because the legs only view them. They are filled before
    // anything is appended to lines, so a bad condition leaves lines untouched.
    std::string first, second, third;
    if (!KxAppendCondition("STOP",
                           {{start->keys->activation, start->activation},
                            {start->keys->execution, price},
                            {"TOLER", chain.m_toler1.View(), true}},
                           first) ||
        !KxAppendCondition(
            "STOP", {{kRising.activation, price}, {kRising.execution, price}, {"STEP", chain.m_step.View()}}, second) ||
        !KxAppendCondition(
            "STOP", {{kFalling.activation, price}, {kFalling.execution, price}, {"TOLER", chain.m_toler3.View()}},
            third)) {
        return false;
    }
    const KxOrderValues order = ValuesOf(chain);
    // With tag 11 "0", price 50 and no first tolerance, the legs carry ACTUP=0,EXEUP=50, then
    // ACTUP=50,EXEUP=50 with STEP, then ACTDOWN=50,EXEDOWN=50 with TOLER.
    const KxGroupLeg legs[] = {{order, false, first}, {order, true, second}, {order, true, third}};
    return KxAppendGroup("OAO", legs, chain.m_account.View(), chain.m_tag510.View(), groupId, lines);
}
