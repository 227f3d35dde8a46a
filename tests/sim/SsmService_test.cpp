/*
 * Plays a client of the simulator's kSsm server over a plain connection: pipe-separated request
 * lines go out and the reply lines are compared as text. One login opens the session, and its
 * identifier is put into the later requests and expected replies. The tests cover a whole session
 * in order, a second login that ends the first one, and identifiers that depend on the simulator's
 * seed.
 */
#include "sim/SsmService.h"

#include <gtest/gtest.h>

#include "tests/sim/SimFixture.h"

namespace {

const std::string kDemoSession =
    "|13|demo|191|DEMO001|201|OEStopL|202|OEEnhanced|203|OEAO|204|OEFOK|205|OEFAK|206|OEMarketOrder|";

struct Exchange {
    const char* request;
    std::vector<std::string> replies;  // "{sid}" stands for the session identifier of the login
};

class SsmServiceTest : public SimFixture {};

// One session's script, in order: each request and the replies a client must see.
TEST_F(SsmServiceTest, AnswersEverySessionRequest) {
    std::string sid = Login();
    ASSERT_EQ(sid.size(), 16u);
    // The order matters because steps change the account and the session. The accepted password
    // step turns demo's password into "fresh", which the next checkpwd needs. The refused logins
    // and the logout with BAD must leave sid usable, and the accepted logout must end it, so the
    // same verify that passed early on fails at the end.
    const std::vector<Exchange> script = {
        {"login|13|nobody|21|x|157|Internet|115|\n", {"error|9|LOGIN|39|101|25|unknown user|"}},
        {"login|13|demo|21|wrong|157|Internet|115|x\n", {"error|9|LOGIN|39|102|25|wrong password|"}},
        {"verify|0|{sid}|13|demo|\n", {"session|39|0|0|{sid}" + kDemoSession}},
        {"verify|0|BAD|13|demo|\n", {"error|9|VERIFY|39|103|25|session not valid|"}},
        {"checkpwd|13|demo|21|demo|157|x|\n", {"checkpwd|39|0|"}},
        {"checkpwd|13|demo|21|nope|157|x|\n", {"error|9|CHECKPWD|39|102|25|wrong password|"}},
        {"password|13|demo|21|nope|25|n|157|x|\n", {"error|9|PASSWORD|39|102|25|wrong password|"}},
        {"password|13|demo|21|demo|25||157|x|\n", {"error|9|PASSWORD|39|104|25|new password not acceptable|"}},
        {"password|13|demo|21|demo|25|fresh|157|x|\n", {"password|25|fresh|"}},
        {"checkpwd|13|demo|21|fresh|157|x|\n", {"checkpwd|39|0|"}},
        {"frobnicate|1|2|\n", {"error|9|FROBNICATE|39|100|25|unknown request|"}},
        {"logout|0|BAD|13|demo|\n", {"error|9|LOGOUT|39|103|25|session not valid|"}},
        {"logout|0|{sid}|13|demo|\n", {"logout|39|0|"}},
        {"verify|0|{sid}|13|demo|\n", {"error|9|VERIFY|39|103|25|session not valid|"}},
    };
    for (const Exchange& step : script) {
        ssm_->Send(WithSession(step.request, sid));
        std::vector<std::string> expected;
        for (const std::string& reply : step.replies) expected.push_back(WithSession(reply, sid));
        EXPECT_EQ(ssm_->Read(expected.size()), expected) << step.request;
    }
    // The script has 14 steps and Login() sent one request before them, so 15 are recorded, the
    // refused ones included.
    EXPECT_EQ(sim_->Received(kxsim::kSsm).size(), script.size() + 1);
}

TEST_F(SsmServiceTest, SecondLoginKicksTheFirstConnection) {
    std::string first = Login();
    RawClient other(sim_->Port(kxsim::kSsm));
    other.Send("login|13|demo|21|demo|157|Internet|115|x\n");
    std::vector<std::string> reply = other.Read(1);
    ASSERT_EQ(reply.size(), 1u);
    // The new identifier is not known in advance, so the check is that the reply starts with the
    // session prefix.
    EXPECT_EQ(reply[0].rfind("session|39|0|0|", 0), 0u);
    EXPECT_EQ(ssm_->Read(1), std::vector<std::string>{"disconnect|39|0|"});
    EXPECT_TRUE(ssm_->WaitClosed());
    // The first connection is closed by now, so its identifier is tried on the second one: the
    // session itself must have ended, not just its connection.
    other.Send("verify|0|" + first + "|13|demo|\n");
    EXPECT_EQ(other.Read(1), std::vector<std::string>{"error|9|VERIFY|39|103|25|session not valid|"});
}

TEST(SsmServiceSeed, SameSeedGivesSameSessionIdentifiers) {
    // Each call starts its own simulator, so equal replies can come from the seed alone and not
    // from shared state.
    auto firstSid = [](uint64_t seed) {
        kxsim::SimOptions options;
        options.seed = seed;
        kxsim::Simulator sim(options);
        EXPECT_TRUE(sim.Start());
        RawClient client(sim.Port(kxsim::kSsm));
        client.Send("login|13|demo|21|demo|157|Internet|115|x\n");
        std::vector<std::string> reply = client.Read(1);
        return reply.empty() ? std::string() : reply[0];
    };
    EXPECT_EQ(firstSid(7), firstSid(7));
    EXPECT_NE(firstSid(7), firstSid(8));
}

}  // namespace
