// The control port in process: line framing, escapes, and the commands whose effect on the
// servers is about time and connections (pause, restart, broker actions while a client is away).
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "sim/ControlCommands.h"
#include "sim/ControlConnection.h"
#include "tests/sim/ControlClient.h"
#include "tests/sim/SimFixture.h"
#include "tests/support/LoopbackConnect.h"

namespace {

// The limit of 4490.00 lies below FUTA's opening price of 4500.00, so the buy rests and stays open
// for the broker commands.
const std::string kBuy3At4490 = "ORD|add|0|FUTA|10|DEMO001|11|0|4|3|3|4490.00|40|2|191|x|400|Z|510|y|\n";

class ControlPortTest : public SimFixture {
protected:
    // Port 0 leaves the choice of port to the start of the simulator, which is why SetUp asks it
    // for the real number.
    kxsim::SimOptions Options() override {
        kxsim::SimOptions options;
        options.controlPort = 0;
        return options;
    }
    // The base set-up has to run first: the control client needs the port of a simulator that
    // already exists.
    void SetUp() override {
        SimFixture::SetUp();
        control_ = std::make_unique<ControlClient>(sim_->ControlPort());
        ASSERT_TRUE(control_->Connected());
    }
    // Logs demo in, verifies ITS and places a buy of 3 at 4490.00 (order 100001, working).
    void PlaceOrder() {
        sid_ = Login();
        ASSERT_FALSE(sid_.empty());
        // Its answer is taken off the connection at once, so that a test that counts replies later
        // starts with nothing unread.
        ASSERT_EQ(Its(WithSession("ITS|verify|0|{sid}|13|demo|\n", sid_), 1).size(), 1u);
        std::vector<std::string> image = Its(kBuy3At4490, 1);
        ASSERT_EQ(image.size(), 1u);
        ASSERT_EQ(image[0].rfind("image|ORD_", 0), 0u) << image[0];
    }

    std::unique_ptr<ControlClient> control_;
    // Kept after the login because the restart test offers the old session to the server again.
    std::string sid_;
};

TEST(ControlEscapes, DecodesTheNamedBytesAndRefusesTheRest) {
    struct Case {
        std::string text;
        bool ok;
        std::string bytes;
    };
    // The source doubles each backslash, so the decoder sees \x41\x7e\x00z and must give the four
    // bytes A, ~, NUL and z. The expected string names its length because it would otherwise end
    // at the NUL.
    const Case cases[] = {
        {"plain|text|", true, "plain|text|"},
        {"a\\r\\nb", true, "a\r\nb"},
        {"\\t\\\\", true, "\t\\"},
        {"\\x41\\x7e\\x00z", true, std::string("A~\0z", 4)},
        {"\\x4", false, ""},
        {"\\xZZ", false, ""},
        {"\\q", false, ""},
        {"end\\", false, ""},
    };
    for (const Case& c : cases) {
        std::string bytes, error;
        EXPECT_EQ(kxsim::ControlCommands::DecodeEscapes(c.text, bytes, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes) << c.text;
        } else {
            EXPECT_NE(error.find("bad escape"), std::string::npos) << c.text;
        }
    }
}

TEST_F(ControlPortTest, ACommandSplitAtEveryByteIsAnsweredOnce) {
    // Five lines, of which two are answered: the empty line, the comment and the spaces are
    // skipped. The "\r" before a line end is dropped, and the last line reads back the price that
    // the one before it set.
    const std::string script = "\n# a comment, no answer\n   \nprice FUTA 4495.00\r\nprice FUTA\n";
    for (char byte : script) {
        control_->Send(std::string(1, byte));
        // Without the pause TCP could join the bytes into one read, and the split line would not
        // be tested.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(control_->ReadLine(), std::optional<std::string>("ok 4495.00"));
    EXPECT_EQ(control_->ReadLine(), std::optional<std::string>("ok 4495.00"));
    EXPECT_EQ(control_->ReadLine(200), std::nullopt);  // the blank and comment lines got nothing
}

TEST_F(ControlPortTest, PauseHoldsRepliesInOrderUntilResume) {
    PlaceOrder();
    ASSERT_EQ(control_->Ask("pause its"), "ok");
    its_->Send("ITS|querysuborder|10|DEMO001|\nITS|position|10|DEMO001|\n");
    // The fill waits until the second request has arrived, so that the answers to both requests
    // stand in the queue ahead of the pushes it causes.
    ASSERT_TRUE(sim_->WaitForReceived(kxsim::kIts, "ITS|position|", 2000));
    // The answer gives the order's new status and its filled lots: 2 for partly filled, with 1 of
    // the 3 lots.
    ASSERT_EQ(control_->Ask("fill 100001 1"), "ok 2 1");  // its pushes wait too
    EXPECT_TRUE(its_->Read(1, 300).empty());
    ASSERT_EQ(control_->Ask("resume its"), "ok");
    // Two held answers and the three pushes of the fill. The answers show the state at the time of
    // the request, not of the resume: the order still has status 1 and the position 2 lots, while
    // the later update says 2 + 1 = 3.
    std::vector<std::string> replies = its_->Read(5);
    ASSERT_EQ(replies.size(), 5u);
    EXPECT_EQ(replies[0].rfind("image|ORD_", 0), 0u) << replies[0];  // the working order
    EXPECT_NE(replies[0].find("|5|1|"), std::string::npos) << replies[0];
    EXPECT_EQ(replies[1], "position|1/1|0|FUTA|4|2|115|4490.00|");
    EXPECT_NE(replies[2].find("|5|2|"), std::string::npos) << replies[2];  // the partly filled image
    EXPECT_EQ(replies[3].rfind("update|POS_DEMO001_FUTA|1|3|", 0), 0u) << replies[3];
    EXPECT_EQ(replies[4].rfind("image|ACCT1|23|USD|", 0), 0u) << replies[4];

    // No resume follows this second pause, so the position reply below can only come if clearing
    // lifted it.
    ASSERT_EQ(control_->Ask("pause its"), "ok");
    ASSERT_EQ(control_->Ask("clear its"), "ok");  // clearing the faults resumes too
    its_->Send("ITS|position|10|DEMO001|\n");
    EXPECT_EQ(its_->Read(1).size(), 1u);
}

// A server restart on the same ports: clients are dropped, connections are refused for the down
// time, sessions end, and the orders (with what the broker did meanwhile) are there afterwards.
TEST_F(ControlPortTest, RestartKeepsOrdersAndEndsSessions) {
    PlaceOrder();
    // Noted before the restart, since the clients must find the server again on this same port.
    const int itsPort = sim_->Port(kxsim::kIts);
    ASSERT_EQ(control_->Ask("restart 400"), "ok");
    EXPECT_TRUE(its_->WaitClosed());
    EXPECT_TRUE(ssm_->WaitClosed());
    // Tried as soon as both clients have seen the close, because it has to fall within the down
    // time.
    int refused = ConnectLoopback(itsPort);
    EXPECT_EQ(refused, -1) << "the ITS port took a connection while down";
    // A connection that was wrongly accepted still leaves a descriptor to close.
    if (refused >= 0) ::close(refused);
    // While nobody is connected, the broker fills part of the order.
    EXPECT_EQ(control_->Ask("fill 100001 1"), "ok 2 1");
    EXPECT_EQ(control_->Ask("connections its"), "ok 0");

    std::unique_ptr<RawClient> ssm, its;
    // Tries for about 4 seconds (200 times 20 ms), with a new client each time, since a refused
    // one does not connect later.
    for (int attempt = 0; attempt < 200 && !(its && its->Connected()); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        its = std::make_unique<RawClient>(itsPort);
    }
    ASSERT_TRUE(its && its->Connected()) << "ITS did not come back on its port";
    ssm = std::make_unique<RawClient>(sim_->Port(kxsim::kSsm));
    ASSERT_TRUE(ssm->Connected());
    // The old session goes out before the new login, so the error shows that the restart ended it.
    its->Send(WithSession("ITS|verify|0|{sid}|13|demo|\n", sid_));
    EXPECT_EQ(its->Read(1), std::vector<std::string>{"error|9|VERIFY|39|103|25|session not valid|"});
    ssm->Send("login|13|demo|21|demo|157|Internet|115|x\n");
    ASSERT_EQ(ssm->Read(1).size(), 1u);
    its->Send("ITS|querysuborder|10|DEMO001|\n");
    std::vector<std::string> working = its->Read(1);
    ASSERT_EQ(working.size(), 1u);
    // Tag 6 is the order number, tag 5 the status and tag 34 the filled lots: the order kept its
    // number, and the lot filled while nobody was connected is counted.
    EXPECT_NE(working[0].find("|6|100001|"), std::string::npos) << working[0];
    EXPECT_NE(working[0].find("|5|2|"), std::string::npos) << working[0];
    EXPECT_NE(working[0].find("|34|1|"), std::string::npos) << working[0];

    // A cancel while the client is connected reaches it as a push.
    EXPECT_EQ(control_->Ask("cancel 100001"), "ok 4");
    std::vector<std::string> push = its->Read(1);
    ASSERT_EQ(push.size(), 1u);
    EXPECT_NE(push[0].find("|5|4|"), std::string::npos) << push[0];
}

TEST_F(ControlPortTest, CommandsBeforeAnOverlongLineRunAndTheSimulatorGoesOn) {
    std::string bytes = "price FUTA 4480.00\nsend its ";
    // No line end follows, so the limit has to act on a line that is still incomplete, while the
    // price command ahead of it in the same bytes is still carried out.
    bytes += std::string(kxsim::ControlConnection::kMaxLine + 10, 'A');
    control_->Send(bytes);
    EXPECT_EQ(control_->ReadLine(), std::optional<std::string>("ok 4480.00"));
    EXPECT_EQ(control_->ReadLine(),
              std::optional<std::string>("error line too long (at most " +
                                         std::to_string(kxsim::ControlConnection::kMaxLine) + " bytes)"));
    EXPECT_TRUE(control_->WaitClosed());
    // A second controller shows that only the offending connection ended: the port takes new ones
    // and the price set before is still there.
    ControlClient next(sim_->ControlPort());
    EXPECT_EQ(next.Ask("price FUTA"), "ok 4480.00");
}

}  // namespace
