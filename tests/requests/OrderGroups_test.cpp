/*
 * Composes conditional orders through CProtocolHandler::ComposeRequest and checks both results of
 * a call: the text returned and the operatingOrdId left in the data store. Accepted orders come
 * from the shared case table, and refused ones must return empty text and leave the store's id as
 * it was. A last test composes one order repeatedly to show that each request gets a group number
 * of its own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <set>

#include "engine/ProtocolHandler.h"
#include "tests/support/RequestCases.h"

namespace {
using kxtest::ComposeCase;
using kxtest::kEarlierOrderId;

class ConditionalOrders : public ::testing::TestWithParam<ComposeCase> {
protected:
    // Starting from a known earlier id lets a test tell an id that was replaced from one that was
    // left alone.
    void SetUp() override { store.operatingOrdId = kEarlierOrderId; }

    CDataStore store;
    CProtocolHandler handler;
};

TEST_P(ConditionalOrders, ComposeTheirLinesUnderOneGroupIdentifier) {
    kxtest::FieldValues values;
    auto action = GetParam().make(values);
    // Composing has to come before the next check, because this call is what may change the
    // store's order id.
    EXPECT_TRUE(kxtest::MatchesRequest(handler.ComposeRequest(*action, store), GetParam().expected));
    EXPECT_EQ(store.operatingOrdId, GetParam().operatingOrdId);
}

INSTANTIATE_TEST_SUITE_P(EveryVariant, ConditionalOrders, ::testing::ValuesIn(kxtest::ConditionalOrderCases()),
                         kxtest::CaseName);

// Stop directions other than "0" and "1", and for the stopped OAO chain tag 11
// values other than those, have no condition: nothing is sent.
struct Refusal {
    const char* name;
    // Builds the action on demand, which lets one table cover several action classes.
    std::function<std::unique_ptr<CAction>()> make;
};

// The member pointer both picks the field to fill and fixes the action class A. The lambda keeps
// only the pointer to the value, so the text must outlive it, as the string literals in the table
// do. The other two fields get ordinary values, leaving the direction as what varies between the
// cases of a class.
template <class A>
std::function<std::unique_ptr<CAction>()> WithDirection(CString A::*field, const char* value) {
    return [field, value] {
        auto action = std::make_unique<A>();
        action->m_tag0 = "C1";
        action->m_actPrice = "A1";
        (*action).*field = value;
        return std::unique_ptr<CAction>(std::move(action));
    };
}

// The same idea for the stop chain, where the value under test goes into m_tag11.
std::function<std::unique_ptr<CAction>()> StopChainFor(const char* tag11) {
    return [tag11] {
        auto action = std::make_unique<CAction_AddOAOStopOrder>();
        action->m_tag0 = "C1";
        action->m_tag11 = tag11;
        return std::unique_ptr<CAction>(std::move(action));
    };
}

TEST(ConditionRefusals, LeaveNothingToSendAndTheOrderIdAlone) {
    const Refusal refusals[] = {
        {"stop direction 2", WithDirection(&CAction_AddStopOrder::m_stopDir, "2")},
        {"stop direction empty", WithDirection(&CAction_AddStopOrder::m_stopDir, "")},
        {"stop direction with space", WithDirection(&CAction_AddStopOrder::m_stopDir, " 0")},
        {"OCO direction x", WithDirection(&CAction_AddOCOOrder::m_stopDir, "x")},
        {"OCO direction empty", WithDirection(&CAction_AddOCOOrder::m_stopDir, "")},
        {"partial stop direction 01", WithDirection(&CAction_AddStopOrder2::m_stopDir, "01")},
        {"partial stop direction 10", WithDirection(&CAction_AddStopOrder2::m_stopDir, "10")},
        {"stop chain tag 11 2", StopChainFor("2")},
        {"stop chain tag 11 empty", StopChainFor("")},
    };
    for (const Refusal& refusal : refusals) {
        // A new store and handler for each case keep one refusal from affecting the next.
        CDataStore store;
        store.operatingOrdId = kEarlierOrderId;
        CProtocolHandler handler;
        auto action = refusal.make();
        EXPECT_EQ(handler.ComposeRequest(*action, store), "") << refusal.name;
        EXPECT_EQ(store.operatingOrdId, kEarlierOrderId) << refusal.name;
    }
}

TEST(OrderGroupIdentifiers, DifferFromGroupToGroup) {
    CDataStore store;
    CProtocolHandler handler;
    // The same unchanged action is composed every time, so a differing group number can only come
    // from the handler's side.
    CAction_AddOCOOrder pair;
    pair.m_stopDir = "0";
    const std::regex firstId("OCOGROUP=([0-9]+),");
    std::set<std::string> ids;
    for (int i = 0; i < 50; ++i) {
        const std::string text = handler.ComposeRequest(pair, store).ToStdString();
        std::smatch match;
        // The match refers into text, so text has to be a named string that lives until the number
        // is inserted below.
        ASSERT_TRUE(std::regex_search(text, match, firstId)) << text;
        ids.insert(match[1]);
    }
    // The set drops repeats: fewer than 50 entries would mean that two requests shared a number.
    EXPECT_EQ(ids.size(), 50u);
}
}  // namespace
