#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineContext.h"
#include "kestrix/Kestrix.h"
#include "tests/support/RecordingParser.h"

// Installs recording parsers for "alpha", "beta", "image|ORD" and "image|ACC"
// in every worker started during the test; Start is up to the test.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Polls until pred() holds, at most timeoutMs; true when it did.
    static bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 10000);

    // The parsers' journal once it holds at least count entries (or after 10 s).
    std::vector<std::string> EntriesWhenAtLeast(size_t count);

    CEngineContextPtr Context() { return g_engineContexts.Find(engine.get()); }

    std::shared_ptr<CParseJournal> journal = std::make_shared<CParseJournal>();
    std::unique_ptr<CKestrix> engine;
};

// As EngineTest, with the engine constructed and started in plain mode.
class StartedEngineTest : public EngineTest {
protected:
    void SetUp() override;
};
