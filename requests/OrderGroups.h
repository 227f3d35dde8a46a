#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "kestrix/Actions.h"

// Conditions (the text of tag 440) and linked order groups.
//
// A condition is a kind, ":" and items "KEY=value" separated by ",":
//   STOP:ACTUP=a,EXEUP=e,TOLER=t,TRAIL=r,STEP=s   (DOWN keys for a falling market)
//   TTS:ACTDATE=d,ACTTIME=t,ENDDATE=d,ENDTIME=t
// A group line's condition is its group part, "OCO:OCOGROUP=g,SEQ=n" or
// "OAO:OAOGROUP=g,SEQ=n", followed by further parts after ";".

// One item of a condition; an optional item is left out when its value is "".
struct KxConditionItem {
    const char* key;
    std::string_view value;
    bool optional = false;
};

// Appends kind ":" and the items. False when a value could break the condition.
bool KxAppendCondition(const char* kind, std::initializer_list<KxConditionItem> items, std::string& line);

// The activation and execution keys of a stop direction: "0" up, "1" down.
struct KxStopKeys {
    const char* activation;
    const char* execution;
};
// nullptr for any other direction.
const KxStopKeys* KxStopKeysFor(std::string_view direction);

// The values of one order in a group line: tags 0, 3, 4 and 11.
struct KxOrderValues {
    std::string_view tag0;
    std::string_view tag3;
    std::string_view tag4;
    std::string_view tag11;
};

// One add line of a group: its order, whether the line also joins the group's
// OCO pair, and its stop condition ("" = none).
struct KxGroupLeg {
    KxOrderValues order;
    bool inOcoPair;
    std::string_view condition;
};

// Appends one add line per leg, numbered from 1, every line under groupId in a
// group of the kind "OCO" or "OAO", with the shared account and tag 510.
// False when a value is not line-safe.
bool KxAppendGroup(const char* kind, std::span<const KxGroupLeg> legs, std::string_view account,
                   std::string_view tag510, std::string_view groupId, std::string& lines);

// Field writers of the conditional adds: the condition of types 24, 25 and 29.
bool KxWriteTimeCondition(const CAction& action, std::string& line);
bool KxWriteStopCondition(const CAction& action, std::string& line);
bool KxWritePartialStopCondition(const CAction& action, std::string& line);

// Group writers: OAO chain (26), OCO pair (27), OAO chain with stop conditions (28).
bool KxWriteOaoChain(const CAction& action, std::string_view groupId, std::string& lines);
bool KxWriteOcoPair(const CAction& action, std::string_view groupId, std::string& lines);
bool KxWriteOaoStopChain(const CAction& action, std::string_view groupId, std::string& lines);
