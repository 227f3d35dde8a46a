#pragma once

#include <future>
#include <memory>
#include <string>

#include "kestrix/Kestrix.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ReplyEngineFixture.h"

// ReplyEngineTest with engine started in plain mode, for talking to loopback
// servers. The log is captured from the start.
class NetEngineTest : public ReplyEngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Connects target's SSM and ITS connections to the servers and waits until both are online.
    static void ConnectOnline(CKestrix& target, LoopbackServer& ssm, LoopbackServer& its);
    // The first whole line (through its "\n") the server's client sent; "" after 5 s.
    static std::string FirstLine(LoopbackServer& server);
    // The logged connection status line without its CR LF; "" when none was logged.
    std::string StatusLine();

    std::unique_ptr<CapturedLog> log;
};
