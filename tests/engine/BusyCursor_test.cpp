/*
 * Checks that a CBusyCursor calls the registered hook with 1 when it is built and with 0 when it
 * goes out of scope, using a hook that appends to a journal each test starts empty.
 */
#include "engine/BusyCursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestrix/Kestrix.h"

namespace {

// Journal of hook calls as "<who><busy>", e.g. "a1" then "a0".
std::vector<std::string> g_calls;

void Hook(int busy, void* context) { g_calls.push_back(static_cast<const char*>(context) + std::to_string(busy)); }

class BusyCursorTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    // The hook is set through a static call and outlives the test, so it is removed here or later
    // tests would still reach it.
    void TearDown() override { CKestrix::SetBusyCursorHook(nullptr, nullptr); }
};

TEST_F(BusyCursorTest, NothingHappensWithoutAHook) {
    { CBusyCursor busy; }
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(BusyCursorTest, ShownOnConstructionClearedOnDestruction) {
    static char a[] = "a";
    CKestrix::SetBusyCursorHook(&Hook, a);
    {
        CBusyCursor busy;
        EXPECT_EQ(g_calls, std::vector<std::string>{"a1"});
    }
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a1", "a0"}));
}

TEST_F(BusyCursorTest, TheHookThatShowedItClearsIt) {
    static char a[] = "a";
    static char b[] = "b";
    CKestrix::SetBusyCursorHook(&Hook, a);
    {
        CBusyCursor busy;
        // Swapped while the cursor is showing: the expected "a0", not "b0", means the object
        // clears through the hook it started with.
        CKestrix::SetBusyCursorHook(&Hook, b);
    }
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a1", "a0"}));
}

}  // namespace
