#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kestrix/Actions.h"
#include "kestrix/CString.h"

namespace kxtest {

// Hands out the string values of a test action, one call per field that goes
// into the request. A poisoned set puts the poison inside the value of one
// field: the target-th of all fields, or of the condition fields only.
class FieldValues {
public:
    enum class Scope { Any, Condition };

    FieldValues() = default;
    FieldValues(std::string poison, Scope scope, int target)
        : m_poison(std::move(poison)), m_scope(scope), m_target(target) {}

    // A value that travels as a tag value.
    CString operator()(const char* value) { return Next(value, false); }
    // A value that also travels inside a condition (tag 440).
    CString Condition(const char* value) { return Next(value, true); }

    int Count(Scope scope) const { return scope == Scope::Any ? m_any : m_condition; }

private:
    CString Next(const char* value, bool condition);

    std::string m_poison;
    Scope m_scope = Scope::Any;
    int m_target = -1;
    int m_any = 0;
    int m_condition = 0;
};

struct ComposeCase {
    const char* name;
    std::function<std::unique_ptr<CAction>(FieldValues&)> make;
    // The request text; "<id>" stands for a group identifier, the same in every line.
    const char* expected;
    // The store's operating order id afterwards; nullptr: left as it was.
    const char* operatingOrdId;
};

// googletest prints a case by its name.
inline void PrintTo(const ComposeCase& c, std::ostream* os) { *os << c.name; }

// An action of class A, its fields set by fill(action, values).
template <class A, class Fill>
std::function<std::unique_ptr<CAction>(FieldValues&)> Make(Fill fill) {
    return [fill](FieldValues& values) {
        auto action = std::make_unique<A>();
        fill(*action, values);
        return std::unique_ptr<CAction>(std::move(action));
    };
}

// Session, query and single-line order requests (types 1 to 22, 30 to 102).
const std::vector<ComposeCase>& LineRequestCases();
// Conditional orders and order groups (types 24 to 29).
const std::vector<ComposeCase>& ConditionalOrderCases();

// The operating order id the store holds before each case.
inline constexpr const char* kEarlierOrderId = "EARLIER";

// text against expected, with each "<id>" a group identifier (17 digits of
// time, then a number without leading zeros), equal throughout.
::testing::AssertionResult MatchesRequest(const CString& text, const std::string& expected);

// googletest names for the cases of a table.
std::string CaseName(const ::testing::TestParamInfo<ComposeCase>& info);

}  // namespace kxtest
