/*
 * Tests how CopyReply turns what the store received into the result of a request. Each test
 * applies numbered reply kinds to a store, takes a mark among them, and passes the action with
 * that mark to the handler. A result of 0 means the request found its answer and 1 that it did
 * not. The parameterised table runs the same steps over several action classes and also checks
 * their done flag.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/ProtocolHandler.h"
#include "store/ReplyState.h"

namespace {

// Applies a reply of kind to the store as its parser would: a session reply
// fills the session record, an error reply the error fields.
void ApplyReply(CDataStore& store, int kind) {
    // Held across the field writes and KxSetReplyState, so the kind is recorded together with the
    // data that belongs to it.
    CLockGuard guard(store.storeLock);
    if (kind == 2) {
        store.session.sessionId = "SID9";
        store.session.userId = "U9";
    }
    if (kind == 1) {
        store.errorCode = "77";
        store.errorText = "refused";
    }
    KxSetReplyState(store, kind);
}

class CopyReplyTest : public ::testing::Test {
protected:
    // Applies before, notes the mark, applies after; returns the mark.
    uint64_t Replies(const std::vector<int>& before, const std::vector<int>& after) {
        for (int kind : before) ApplyReply(store, kind);
        // The mark splits the replies: Replies({2}, {7}) puts a session reply before it and leaves
        // only the 7 after it.
        const uint64_t mark = KxReplyMark(store);
        for (int kind : after) ApplyReply(store, kind);
        return mark;
    }

    CDataStore store;
    CProtocolHandler handler;
};

TEST_F(CopyReplyTest, LoginSessionIsCopiedAndThePasswordKept) {
    CAction_CreatSession login;
    login.m_password = "pw1";
    // An order image and a rejected order right after the session reply do not hide it.
    const uint64_t mark = Replies({}, {2, 7, 12});
    EXPECT_EQ(handler.CopyReply(login, store, mark), 0);
    EXPECT_EQ(login.m_retSessionId, "SID9");
    EXPECT_EQ(login.m_retUserId, "U9");
    // A successful login puts the password that was sent into the store; after a refused one
    // accountPwd stays empty.
    EXPECT_EQ(store.accountPwd, "pw1");
}

TEST_F(CopyReplyTest, LoginErrorIsCopiedAsItWasAppliedAndTheSessionLeftAlone) {
    CAction_CreatSession login;
    login.m_password = "pw1";
    const uint64_t mark = Replies({}, {1});
    KxSetReplyState(store, 7);  // a later item: the worker has cleared the error fields meanwhile
    store.errorCode = "0";
    store.errorText = "";
    // The store's error fields now read "0" and empty, so the expected "77" and "refused" can only
    // come from what was recorded when reply 1 was applied.
    EXPECT_EQ(handler.CopyReply(login, store, mark), 0);
    EXPECT_EQ(login.m_errorCode, "77");
    EXPECT_EQ(login.m_errorText, "refused");
    EXPECT_EQ(login.m_retSessionId, "");
    EXPECT_EQ(store.accountPwd, "");
}

TEST_F(CopyReplyTest, ASessionFromBeforeTheRequestIsNotCopied) {
    CAction_CreatSession login;
    // The session record still holds SID9 from the earlier reply, so only the mark keeps it from
    // being taken as this login's answer.
    const uint64_t mark = Replies({2}, {7});
    EXPECT_EQ(handler.CopyReply(login, store, mark), 1);
    EXPECT_EQ(login.m_retSessionId, "");
}

TEST_F(CopyReplyTest, TheLaterOfSessionAndErrorCounts) {
    CAction_CreatSession login;
    // Replies runs while the arguments are evaluated, so the error and the later session are both
    // applied before CopyReply begins.
    EXPECT_EQ(handler.CopyReply(login, store, Replies({}, {1, 2})), 0);
    EXPECT_EQ(login.m_retSessionId, "SID9");
    EXPECT_EQ(login.m_errorCode, "");
}

// A host's own class that claims the login type but is not a login request.
class NotALogin : public CAction {
public:
    // 1 is the login type, yet the table expects result 1, nothing copied, because the object has
    // no login fields to fill.
    int GetActionType() override { return 1; }
};

struct OutcomeCase {
    const char* name;
    std::function<std::unique_ptr<CAction>()> make;
    std::vector<int> after;  // replies applied after the request went out
    // Password in the store before the call; the ChangePwd rows set it against the requested
    // "new".
    const char* accountPwd;
    int expected;
    int done;  // m_done afterwards, -1 where the class has none
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

template <class Action>
std::function<std::unique_ptr<CAction>()> Make() {
    return [] {
        auto action = std::make_unique<Action>();
        // if constexpr drops this line for the other classes, which need not have m_newPassword.
        if constexpr (std::is_same_v<Action, CAction_ChangePwd>) action->m_newPassword = "new";
        return action;
    };
}

int DoneOf(CAction& action) {
    if (auto* a = dynamic_cast<CAction_Verify*>(&action)) return a->m_done;
    if (auto* a = dynamic_cast<CAction_ITSVerify*>(&action)) return a->m_done;
    if (auto* a = dynamic_cast<CAction_ChangePwd*>(&action)) return a->m_done;
    return -1;
}

class CopyReplyOutcomeTest : public CopyReplyTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(CopyReplyOutcomeTest, ResultAndDoneFlag) {
    const OutcomeCase& c = GetParam();
    std::unique_ptr<CAction> action = c.make();
    store.accountPwd = c.accountPwd;
    EXPECT_EQ(handler.CopyReply(*action, store, Replies({}, c.after)), c.expected);
    EXPECT_EQ(DoneOf(*action), c.done);
}

// ChangePwdAlreadyInPlace and ChangePwdOtherReply both see only reply 7. With "new" already stored
// the change counts as done (0, flag 1); with "old" stored it does not (1, flag 0).
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyReplyOutcomeTest,
    ::testing::Values(OutcomeCase{"VerifySession", Make<CAction_Verify>(), {2}, "", 0, 1},
                      OutcomeCase{"ItsVerifySession", Make<CAction_ITSVerify>(), {2}, "", 0, 1},
                      OutcomeCase{"VerifyError", Make<CAction_Verify>(), {1}, "", 0, 0},
                      OutcomeCase{"VerifyOtherReply", Make<CAction_Verify>(), {7}, "", 1, 0},
                      OutcomeCase{"ChangePwdPasswordReply", Make<CAction_ChangePwd>(), {8, 6}, "", 0, 1},
                      OutcomeCase{"ChangePwdAlreadyInPlace", Make<CAction_ChangePwd>(), {7}, "new", 0, 1},
                      OutcomeCase{"ChangePwdError", Make<CAction_ChangePwd>(), {1}, "old", 0, 0},
                      OutcomeCase{"ChangePwdOtherReply", Make<CAction_ChangePwd>(), {7}, "old", 1, 0},
                      OutcomeCase{"LogoutHasNothingToCopy", Make<CAction_TerminateSession>(), {2}, "", 1, -1},
                      OutcomeCase{"CheckPwdHasNothingToCopy", Make<CAction_CheckPwd>(), {2}, "", 1, -1},
                      OutcomeCase{"QueryHasNothingToCopy", Make<CAction_QueryAccount>(), {4}, "", 1, -1},
                      OutcomeCase{"ForeignClassOfTheLoginType", Make<NotALogin>(), {2}, "", 1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopyReplyTest, WithoutAMarkOnlyTheLastReplyCounts) {
    CAction_Verify verify;
    Replies({2}, {});
    EXPECT_EQ(handler.CopyReply(verify, store), 0);
    ApplyReply(store, 7);
    // A fresh action, so nothing filled in by the first call carries over; the 7 is now the last
    // reply and the earlier session no longer counts.
    CAction_Verify later;
    EXPECT_EQ(handler.CopyReply(later, store), 1);
}

}  // namespace
