/*
 * Gives tests direct access to the three connections of an engine that is built but not started
 * here, so received data can be read from the context's inbound queue. Items copies that queue
 * under its lock, and the wait helpers poll it or a connection's status through WaitUntil.
 */
#include "tests/support/ConnectionFixture.h"

#include <algorithm>

#include "engine/KestrixInternals.h"
#include "tests/support/LoopbackServer.h"

void ConnectionTest::SetUp() {
    EngineTest::SetUp();
    for (int id = 1; id <= 3; ++id) Conn(id).Setup(id, 0);
    log = std::make_unique<CapturedLog>();  // after the engine, which points the writers at the day's files
}

void ConnectionTest::TearDown() {
    EngineTest::TearDown();
    // The log goes after the engine, so lines written while the engine shuts down still have a
    // capture to land in.
    log.reset();
}

CNetConnection& ConnectionTest::Conn(int id) {
    if (id == 1) return CKestrixInternals::Ssm(*engine);
    if (id == 2) return CKestrixInternals::Its(*engine);
    return CKestrixInternals::Curr(*engine);
}

void ConnectionTest::ConnectOnline(int id, const LoopbackServer& server) {
    ASSERT_EQ(Conn(id).Connect("127.0.0.1", server.Port()), 0);
    ASSERT_TRUE(WaitForStatu(id, 2));
}

std::vector<std::string> ConnectionTest::Items() {
    CEngineContextPtr context = Context();
    CLockGuard guard(context->queueLock);
    std::vector<std::string> items;
    for (const CString& item : context->inboundQueue) items.emplace_back(item.View());
    return items;
}

std::string ConnectionTest::Joined(const std::vector<std::string>& items) {
    std::string joined;
    for (const std::string& item : items) joined += item;
    return joined;
}

std::vector<std::string> ConnectionTest::ItemsWhenBytes(size_t size) {
    // The outcome of the wait is ignored: on a timeout the caller gets whatever has arrived. Bytes
    // are counted over all items because TCP may split or join what was sent.
    WaitUntil([&] { return Joined(Items()).size() >= size; });
    return Items();
}

int ConnectionTest::StopFlag() { return Context()->stopFlag.load(); }

bool ConnectionTest::WaitForStatu(int id, int statu) {
    return WaitUntil([&] { return Conn(id).GetStatu() == statu; });
}

size_t ConnectionTest::CountLogged(const std::string& line) {
    std::vector<std::string> lines = log->Lines();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}
