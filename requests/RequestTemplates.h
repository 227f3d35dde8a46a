#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "kestrix/Actions.h"
#include "kestrix/Outcome.h"
#include "requests/ActionClass.h"
#include "requests/ValueCheck.h"

// The request lines as data: one row per type code and variant. A row's text
// is the line with a "%s" or "%d" where each of its fields goes, in order; a
// linked order group has a group writer instead of a text.

// Appends one value of an action to a line. False: the value may not travel,
// and the whole request is refused.
using KxFieldWriter = bool (*)(const CAction& action, std::string& line);

// Appends every line of a linked order group, all under one group identifier.
using KxGroupWriter = bool (*)(const CAction& action, std::string_view groupId, std::string& lines);

using KxActionTest = bool (*)(const CAction& action);

// The writers of a row's fields, in the order of its slots.
struct KxFieldList {
    const KxFieldWriter* writers;
    size_t count;
};

template <KxFieldWriter... Writers>
inline constexpr KxFieldWriter kKxFieldWriters[] = {Writers..., nullptr};

template <KxFieldWriter... Writers>
inline constexpr KxFieldList KxFields{kKxFieldWriters<Writers...>, sizeof...(Writers)};

struct KxRequestTemplate {
    int code;
    KxActionTest isClass;  // the action is of the class the code names
    KxActionTest selects;  // nullptr: always; else the variant applies only when true
    const char* text;      // "" for an order group
    KxFieldList fields;
    KxGroupWriter group;  // set for an order group only
    // nullptr: the store's operating order id stays; else it becomes what this writes.
    KxFieldWriter operatingOrderId;
};

// The row that composes the action's request; nullptr when its code has no
// row, the action is not of the code's class, or no variant applies. why
// (when given) then tells which of the three it was.
const KxRequestTemplate* KxFindRequestTemplate(int code, const CAction& action, KxRefusalReason* why = nullptr);

// The type code of the row a logged request text was composed from, by the
// row's text up to its first field (a group's lines start as the plain
// order's); 0 when the text starts as no row does. Fields masked in a log
// ("***") do not matter: only the fixed head is compared.
int KxRequestCodeOfText(std::string_view text);

// Appends the row's text with its fields filled in. False when a field refused.
bool KxExpandTemplate(const KxRequestTemplate& row, const CAction& action, std::string& line);

// ---- building blocks of the rows ----

template <class Member>
struct KxMemberTraits;
template <class Class_, class Value_>
struct KxMemberTraits<Value_ Class_::*> {
    using Class = Class_;
    using Value = Value_;
};

// The field of the action that Member names; the row has checked the class.
template <auto Member>
const auto& KxFieldOf(const CAction& action) {
    using Class = typename KxMemberTraits<decltype(Member)>::Class;
    return static_cast<const Class&>(action).*Member;
}

template <class Value>
bool KxHasValue(const Value& value) {
    if constexpr (std::is_same_v<Value, int>) {
        return value != 0;
    } else {
        return !value.IsEmpty();
    }
}

// Writes a string field as it is (refused when not line-safe), an int as signed decimal.
template <auto Member>
bool KxField(const CAction& action, std::string& line) {
    const auto& value = KxFieldOf<Member>(action);
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, int>) {
        KxAppendInt(value, line);
        return true;
    } else {
        return KxAppendLineValue(value.View(), line);
    }
}

template <auto... Members>
bool KxAllSet(const CAction& action) {
    return (KxHasValue(KxFieldOf<Members>(action)) && ...);
}

template <auto Member>
bool KxUnset(const CAction& action) {
    return !KxHasValue(KxFieldOf<Member>(action));
}

template <auto Member, int Value>
bool KxEquals(const CAction& action) {
    return KxFieldOf<Member>(action) == Value;
}
