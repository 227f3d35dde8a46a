/*
 * Starts an engine in plain mode, connects it to loopback servers and reads back what reached a
 * server or the log. Everything asynchronous is polled through WaitUntil.
 */
#include "tests/support/NetEngineFixture.h"

#include <gtest/gtest.h>

#include "engine/KestrixInternals.h"

void NetEngineTest::SetUp() {
    ReplyEngineTest::SetUp();
    ASSERT_EQ(engine->Start(0), 1);
    log = std::make_unique<CapturedLog>();  // after the engine: its constructor re-points the writers
}

void NetEngineTest::TearDown() {
    // Destroyed here rather than left to the base class, so the engine is gone before the log
    // capture it may still write to.
    engine.reset();
    log.reset();
    ReplyEngineTest::TearDown();
}

void NetEngineTest::ConnectOnline(CKestrix& target, LoopbackServer& ssm, LoopbackServer& its) {
    ASSERT_EQ(CKestrixInternals::Ssm(target).Connect("127.0.0.1", ssm.Port()), 0);
    ASSERT_EQ(CKestrixInternals::Its(target).Connect("127.0.0.1", its.Port()), 0);
    ASSERT_TRUE(ssm.WaitForClient());
    ASSERT_TRUE(its.WaitForClient());
    // A server can accept the connection before the engine's own status reaches 2, so both sides
    // are waited for.
    ASSERT_TRUE(WaitUntil([&] { return target.GetSSMStatu() == 2 && target.GetITSStatu() == 2; }));
}

std::string NetEngineTest::FirstLine(LoopbackServer& server) {
    std::string line;
    WaitUntil(
        [&] {
            const std::string received = server.Received();
            const size_t end = received.find('\n');
            if (end == std::string::npos) return false;
            line = received.substr(0, end + 1);
            return true;
        },
        5000);
    return line;
}

std::string NetEngineTest::StatusLine() {
    // Each line is a copy, because its line end is stripped in place. The first match is returned,
    // so later status lines are not looked at.
    for (std::string line : log->Lines()) {
        if (line.rfind("ssm(", 0) != 0) continue;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        return line;
    }
    return {};
}
