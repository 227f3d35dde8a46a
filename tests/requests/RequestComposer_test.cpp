/*
 * Checks the request text that ComposeRequest makes from an action, and the operating order id it
 * leaves in the store. The shared fixture starts each test with an earlier id, so the tests can
 * see whether composing moved it. One table covers the actions that yield a line; the other tests
 * cover unknown codes, objects whose class does not fit their code, and missing or unsupported
 * field values, which must all give empty text.
 */
#include <gtest/gtest.h>

#include <climits>

#include "engine/ProtocolHandler.h"
#include "tests/support/RequestCases.h"

namespace {
using kxtest::ComposeCase;
using kxtest::kEarlierOrderId;

class Composer : public ::testing::Test {
protected:
    void SetUp() override { store.operatingOrdId = kEarlierOrderId; }

    // Passes the fixture's own store, so a test can look at store.operatingOrdId after the call.
    CString Compose(CAction& action) { return handler.ComposeRequest(action, store); }

    CDataStore store;
    CProtocolHandler handler;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from Composer.
class ComposerLines : public Composer, public ::testing::WithParamInterface<ComposeCase> {};

TEST_P(ComposerLines, ComposesTheLineAndMovesTheOperatingOrderId) {
    kxtest::FieldValues values;
    auto action = GetParam().make(values);
    EXPECT_TRUE(kxtest::MatchesRequest(Compose(*action), GetParam().expected));
    const char* orderId = GetParam().operatingOrdId;
    // A null id in the case means the request must not touch the store, so the earlier id is
    // expected instead.
    EXPECT_EQ(store.operatingOrdId, orderId != nullptr ? orderId : kEarlierOrderId);
}

INSTANTIATE_TEST_SUITE_P(EveryType, ComposerLines, ::testing::ValuesIn(kxtest::LineRequestCases()), kxtest::CaseName);

// An action of any code, to reach the codes no class has.
class CodedAction : public CAction {
public:
    explicit CodedAction(int code) : m_code(code) {}
    int GetActionType() override { return m_code; }

private:
    int m_code;
};

class ComposerUnknownCodes : public Composer, public ::testing::WithParamInterface<int> {};

TEST_P(ComposerUnknownCodes, GiveNothingToSend) {
    CodedAction action(GetParam());
    EXPECT_EQ(Compose(action), "");
    EXPECT_EQ(store.operatingOrdId, kEarlierOrderId);
}

// The values include gaps between codes, negatives and both ends of int, which would expose a code
// used as an index without a range check.
INSTANTIATE_TEST_SUITE_P(CodesWithoutARequest, ComposerUnknownCodes,
                         ::testing::Values(INT_MIN, -1, 0, 14, 15, 16, 17, 23, 32, 50, 99, 103, INT_MAX));

// A host class that reports a code of another class: its fields are not
// where that code's fields are, so nothing is read.
class CancelPosingAsAdd : public CAction_CancelOrder {
public:
    int GetActionType() override { return 19; }
};

// Derived classes keep their request: a host may override the reply code.
class HostAddOrder : public CAction_AddOrder {
public:
    int GetReplyCode() override { return 12; }
};

TEST_F(Composer, ReadsOnlyActionsOfTheClassTheirCodeNames) {
    CancelPosingAsAdd posing;
    // With an order id a real cancel would compose, so the empty result comes from the mismatch of
    // class and code.
    posing.m_orderId = "O1";
    EXPECT_EQ(Compose(posing), "");
    EXPECT_EQ(store.operatingOrdId, kEarlierOrderId);

    HostAddOrder derived;
    derived.m_tag0 = "C1";
    // "C1" is the one field value set here. Fields left unset still keep their place between the
    // bars, and the overridden reply code 12 does not show in the line.
    EXPECT_EQ(Compose(derived), "ORD|add|0|C1|10||11||4||3||40|0|191||400|Z|510||\n");
}

TEST_F(Composer, LoginNeedsUserAndPassword) {
    struct Fields {
        const char* user;
        const char* password;
    };
    // Either field missing is enough to refuse, as are both; the filled m_tag115 does not make up
    // for them.
    for (const Fields& fields : {Fields{"", "P1"}, Fields{"U1", ""}, Fields{"", ""}}) {
        CAction_CreatSession login;
        login.m_userId = fields.user;
        login.m_password = fields.password;
        login.m_tag115 = "T115";
        EXPECT_EQ(Compose(login), "") << "user '" << fields.user << "' password '" << fields.password << "'";
    }
}

TEST_F(Composer, CustomQueryOfAnotherKindGivesNothing) {
    // The other fields are filled, so the kind is what leads to the refusal.
    for (int kind : {0, 3, -1}) {
        CAction_CustomQuery query;
        query.m_queryKind = kind;
        query.m_tag0 = "IF";
        query.m_account = "AC1";
        EXPECT_EQ(Compose(query), "") << "kind " << kind;
    }
}

TEST_F(Composer, EveryOrderLineSetsTheOperatingOrderIdAgain) {
    CAction_CancelOrder cancel;
    cancel.m_orderId = "O1";
    ASSERT_NE(Compose(cancel), "");
    // Without clearing the id, the "O1" left by the first call would satisfy the last check even
    // if the second call set nothing.
    store.operatingOrdId = "";  // the order's image arrived
    ASSERT_NE(Compose(cancel), "");
    EXPECT_EQ(store.operatingOrdId, "O1");
}
}  // namespace
