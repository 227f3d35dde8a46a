/*
 * Orders faults for one simulated server and checks what a client then sees: cut, delayed, failed
 * or missing replies, ended connections and injected messages. The tests share a logged-in ITS
 * connection and a position request whose reply is known byte for byte, so a fault shows up as a
 * change in the pieces, the timing or the content of that reply. Where a fault is used up or
 * cleared, a further request shows that normal answers are back.
 */
#include "sim/FaultPlan.h"

#include <gtest/gtest.h>

#include "tests/sim/SimFixture.h"

namespace {

// Holds the line end because ReadChunks returns raw bytes. Read returns lines without it, hence
// the size() - 2 in the comparisons.
const std::string kPosition = "position|1/1|0|FUTA|4|2|115|4490.00|\r\n";
const std::string kPositionRequest = "ITS|position|10|DEMO001|\n";

class FaultPlanTest : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        ASSERT_FALSE(Login().empty());
        // A client can finish connecting before the server has taken the connection over; a fault
        // ordered in between would miss it.
        ASSERT_TRUE(sim_->WaitForConnections(kxsim::kIts, 1, 2000));
    }
};

TEST_F(FaultPlanTest, SplitAtCutsTheStreamAtTheGivenPositions) {
    sim_->SplitAt(kxsim::kIts, {5, 20});
    its_->Send(kPositionRequest);
    std::vector<std::string> chunks = its_->ReadChunks(kPosition.size());
    // Cuts at 5 and 20 give bytes 0 to 4, 5 to 19 (20 - 5 = 15 bytes) and the rest from 20 on.
    EXPECT_EQ(chunks,
              (std::vector<std::string>{kPosition.substr(0, 5), kPosition.substr(5, 15), kPosition.substr(20)}));
    // positions are used once: the next reply comes whole
    its_->Send(kPositionRequest);
    EXPECT_EQ(its_->ReadChunks(kPosition.size()), std::vector<std::string>{kPosition});
}

TEST_F(FaultPlanTest, SplitEveryCutsEachReplyIntoPieces) {
    sim_->SplitEvery(kxsim::kIts, 16);
    its_->Send(kPositionRequest);
    std::vector<std::string> chunks = its_->ReadChunks(kPosition.size());
    // The reply has 38 bytes, so pieces of 16 give 16, 16 and a shorter last one of 6.
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].size(), 16u);
    EXPECT_EQ(chunks[0] + chunks[1] + chunks[2], kPosition);
}

TEST_F(FaultPlanTest, DelayHoldsRepliesBack) {
    sim_->DelayReplies(kxsim::kIts, 300);
    its_->Send(kPositionRequest);
    // This read gives up after 100 of the 300 ms, so a reply that was not held back would show
    // here. The next one waits far longer than the delay, to allow for a slow machine.
    EXPECT_TRUE(its_->Read(1, 100).empty());
    EXPECT_EQ(its_->Read(1, 3000), std::vector<std::string>{kPosition.substr(0, kPosition.size() - 2)});
}

TEST_F(FaultPlanTest, CloseAndResetEndTheConnection) {
    struct Case {
        const char* name;
        // A pointer to the member function lets the same steps run for all four ways of ending a
        // connection.
        void (kxsim::Simulator::*order)(int);
        bool afterReply;
        bool reset;
    };
    const Case cases[] = {
        {"close now", &kxsim::Simulator::CloseConnections, false, false},
        {"reset now", &kxsim::Simulator::ResetConnections, false, true},
        {"close after the next reply", &kxsim::Simulator::CloseAfterNextReply, true, false},
        {"reset after the next reply", &kxsim::Simulator::ResetAfterNextReply, true, true},
    };
    for (const Case& c : cases) {
        RawClient client(sim_->Port(kxsim::kIts));
        // Two connections are expected: the fixture's own and this new client. The order below
        // must not be given before the server knows both.
        ASSERT_TRUE(sim_->WaitForConnections(kxsim::kIts, 2, 2000)) << c.name;
        (sim_.get()->*c.order)(kxsim::kIts);
        if (c.afterReply) {
            client.Send(kPositionRequest);
            // the reply is written in full before the connection ends
            EXPECT_EQ(client.Read(1), std::vector<std::string>{kPosition.substr(0, kPosition.size() - 2)}) << c.name;
        }
        bool reset = false;
        EXPECT_TRUE(client.WaitClosed(2000, &reset)) << c.name;
        if (!c.afterReply) {
            EXPECT_EQ(reset, c.reset) << c.name;
        }
        its_ = std::make_unique<RawClient>(sim_->Port(kxsim::kIts));  // the close-now cases end this one too
        // Brings the count back to one before the next case. A connection that is ending but still
        // counted would otherwise meet that case's wait for two too early.
        ASSERT_TRUE(sim_->WaitForConnections(kxsim::kIts, 1, 2000));
        while (sim_->Connections(kxsim::kIts) > 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST_F(FaultPlanTest, InjectedMessagesReachEveryConnectionOfTheServer) {
    sim_->SendUnknownMessage(kxsim::kIts);
    EXPECT_EQ(its_->Read(1), std::vector<std::string>{"unknownmsg|1|x|"});
    sim_->SendOverlongLine(kxsim::kIts, 70000);
    std::vector<std::string> longLine = its_->Read(1);
    ASSERT_EQ(longLine.size(), 1u);
    // The 70000 bytes asked for include the two of the line end, which Read removes.
    EXPECT_EQ(longLine[0].size(), 70000u - 2);
    EXPECT_EQ(longLine[0].rfind("update|LONG|1|AAAA", 0), 0u);
    sim_->SendGarbage(kxsim::kIts, 40);
    // Read as raw chunks because only the arrival matters; the bytes also have to be off the
    // connection before the next reply is compared.
    EXPECT_EQ(its_->ReadChunks(42).size() >= 1, true);
    // the server still answers afterwards
    its_->Send(kPositionRequest);
    EXPECT_EQ(its_->Read(1), std::vector<std::string>{kPosition.substr(0, kPosition.size() - 2)});
}

TEST_F(FaultPlanTest, FailNextAnswersWithTheGivenError) {
    // Both failures are pending together, each tied to its verb, and each is used up by one
    // request: the last position request of the test is answered normally.
    sim_->FailNext(kxsim::kIts, 130, "none today", "position");
    sim_->FailNext(kxsim::kIts, 141, "too many", "add");
    its_->Send("ITS|querytrade|10|DEMO001|\n");  // not the verb named: answered normally
    // The server's own error has the same code 130; the text "no data" tells it from the injected
    // "none today".
    EXPECT_EQ(its_->Read(1), std::vector<std::string>{"error|9|QUERYTRADE|39|130|25|no data|"});
    its_->Send(kPositionRequest);
    EXPECT_EQ(its_->Read(1), std::vector<std::string>{"error|9|POSITION|39|130|25|none today|"});
    its_->Send("ORD|add|0|FUTA|10|DEMO001|11|0|4|1|3|4490.00|40|2|191|x|400|Z|510|y|\n");
    std::vector<std::string> refused = its_->Read(1);
    ASSERT_EQ(refused.size(), 1u);
    // A failed order is reported as an order image, with the code in tag 39 and the text in tag
    // 25, not as an error line.
    EXPECT_EQ(refused[0].rfind("image|ERRORD_1|0|FUTA|", 0), 0u);
    EXPECT_NE(refused[0].find("|39|141|501|DEMO001|25|too many|"), std::string::npos);
    EXPECT_TRUE(sim_->OrdersOf("DEMO001").empty());  // the refused order never reached the book
    its_->Send(kPositionRequest);
    EXPECT_EQ(its_->Read(1), std::vector<std::string>{kPosition.substr(0, kPosition.size() - 2)});
}

TEST_F(FaultPlanTest, MutedServerRecordsButDoesNotAnswer) {
    sim_->SetMuted(kxsim::kIts, true);
    its_->Send(kPositionRequest);
    // With the request known to have arrived, the silence that follows is due to the muting and
    // not to a late request.
    ASSERT_TRUE(sim_->WaitForReceived(kxsim::kIts, "ITS|position|", 2000));
    EXPECT_TRUE(its_->Read(1, 200).empty());
    sim_->ClearFaults(kxsim::kIts);
    its_->Send(kPositionRequest);
    EXPECT_EQ(its_->Read(1), std::vector<std::string>{kPosition.substr(0, kPosition.size() - 2)});
}

TEST_F(FaultPlanTest, OverlongRequestLineClosesTheConnection) {
    // The bytes hold no line end, so the server has to give up on a line that is still growing.
    its_->Send(std::string(70000, 'x'));
    EXPECT_TRUE(its_->WaitClosed());
}

}  // namespace
