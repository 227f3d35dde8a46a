#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kestrix/NetConnection.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/EngineFixture.h"

// An engine constructed but not started, its three connections set up in
// plain mode: what they receive stays on the inbound queue, where the test
// reads it. The log is captured from the start.
class ConnectionTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    CNetConnection& Conn(int id);  // 1 SSM, 2 ITS, 3 curr

    // Connects connection id to the server and waits until it is online.
    void ConnectOnline(int id, const class LoopbackServer& server);

    std::vector<std::string> Items();
    // The queued items once their bytes add up to at least size (or after 10 s).
    std::vector<std::string> ItemsWhenBytes(size_t size);
    static std::string Joined(const std::vector<std::string>& items);

    int StopFlag();
    bool WaitForStatu(int id, int statu);
    size_t CountLogged(const std::string& line);

    std::unique_ptr<CapturedLog> log;
};
