/*
 * Checks that composing a request gives an empty string when one value holds a line breaker or a
 * separator. Each test picks the poison strings and a scope, and the fixture's helper builds the
 * actions through the parameter's make function. Both tests run over both case lists.
 */
#include <gtest/gtest.h>

#include "engine/ProtocolHandler.h"
#include "tests/support/RequestCases.h"

namespace {
using kxtest::ComposeCase;
using kxtest::FieldValues;
using kxtest::kEarlierOrderId;

class ValueCheck : public ::testing::TestWithParam<ComposeCase> {
protected:
    // Composes the case with the poison in each field of the scope in turn;
    // every one must be refused and leave the operating order id alone.
    void ExpectEveryFieldRefuses(const std::string& poison, FieldValues::Scope scope) {
        // This first make only lets plain count the fields; with a count of zero the loop checks
        // nothing.
        FieldValues plain;
        GetParam().make(plain);
        for (int field = 0; field < plain.Count(scope); ++field) {
            FieldValues values(poison, scope, field);
            auto action = GetParam().make(values);
            // A fresh store per field, so an id overwritten by one field cannot fail the next.
            CDataStore store;
            store.operatingOrdId = kEarlierOrderId;
            EXPECT_EQ(handler.ComposeRequest(*action, store), "") << "field " << field;
            EXPECT_EQ(store.operatingOrdId, kEarlierOrderId) << "field " << field;
        }
    }

    CProtocolHandler handler;
};

TEST_P(ValueCheck, RefusesLineBreakersInAnyValue) {
    for (const char* poison : {"|", "\r", "\n", "\r\n"}) {
        // PrintToString escapes the control characters, so a failure trace shows \r or \n
        // readably.
        SCOPED_TRACE(::testing::PrintToString(std::string(poison)));
        ExpectEveryFieldRefuses(poison, FieldValues::Scope::Any);
    }
}

TEST_P(ValueCheck, RefusesSeparatorsInConditionValues) {
    for (const char* poison : {",", ";"}) {
        SCOPED_TRACE(poison);
        ExpectEveryFieldRefuses(poison, FieldValues::Scope::Condition);
    }
}

INSTANTIATE_TEST_SUITE_P(LineRequests, ValueCheck, ::testing::ValuesIn(kxtest::LineRequestCases()), kxtest::CaseName);
INSTANTIATE_TEST_SUITE_P(ConditionalOrders, ValueCheck, ::testing::ValuesIn(kxtest::ConditionalOrderCases()),
                         kxtest::CaseName);
}  // namespace
