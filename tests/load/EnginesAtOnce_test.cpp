// Many engines in one process, each logged in to its own account of one
// simulated broker and trading at the same time for a bounded while: every
// order an engine placed is at the broker, in that engine's book with the
// broker's last status, and in no other engine's book.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kestrix/Kestrix.h"
#include "platform/Clock.h"
#include "sim/Simulator.h"
#include "tests/support/SoakSize.h"

namespace {

using Clock = std::chrono::steady_clock;

// Orders of one engine as its trading loop placed them.
struct Trader {
    std::string user;
    std::string account;
    CKestrix engine;
    int limits = 0;   // buys below the market: they stay working unless cancelled
    int markets = 0;  // they fill at once
    int cancels = 0;
    std::string failure;  // the first thing that went wrong on the trader's thread
};

kxsim::SimOptions Broker(int traders) {
    kxsim::SimOptions options;
    options.accounts = kxsim::AccountBook();
    options.bod.clear();
    for (int i = 0; i < traders; ++i) {
        const std::string n = std::to_string(i);
        options.accounts.AddUser({"load" + n, "pw" + n, {"LOAD" + n}});
        kxsim::SimAccount account;
        account.number = "LOAD" + n;
        account.user = "load" + n;
        account.creditLimit = 1e12;  // margin never refuses an order
        options.accounts.AddAccount(account);
    }
    return options;
}

// Order number -> status of an engine's book; `foreign` gets the first order of another account.
std::map<std::string, std::string> StatusByOrder(CKestrix& engine, const std::string& account, std::string* foreign) {
    std::map<std::string, std::string> statuses;
    USER_QX_DATA::order book;
    if (engine.GetOrder(book) == 0) return statuses;
    for (const USER_QX_DATA::orderItem& row : book.rows) {
        if (!statuses.emplace(row.orderNo.ToStdString(), row.status.ToStdString()).second)
            statuses["repeated " + row.orderNo.ToStdString()] = row.status.ToStdString();
        if (foreign->empty() && row.tag501.ToStdString() != account) *foreign = row.orderNo.ToStdString();
    }
    return statuses;
}

bool Within(int timeoutMs, const std::function<bool()>& done) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > end) return false;
        KxSleep(1);
    }
    return true;
}

class EnginesAtOnce : public ::testing::Test {
protected:
    void LogIn(Trader& trader) {
        if (trader.engine.Start(0) != 1) {
            trader.failure = "Start";
            return;
        }
        CAction_CreatSession login;
        login.m_userId = trader.user.c_str();
        login.m_password = ("pw" + trader.user.substr(4)).c_str();
        if (trader.engine.Login(login, "127.0.0.1", sim->Port(kxsim::kSsm), "127.0.0.1", sim->Port(kxsim::kIts), "",
                                0) != 1 ||
            login.m_retSessionId.IsEmpty())
            trader.failure = "Login: " + login.m_errorCode.ToStdString() + " " + login.m_errorText.ToStdString();
    }

    void Trade(Trader& trader, Clock::duration tradingTime, int maxOrders) {
        trader.engine.SetTimeOut(30000);
        LogIn(trader);
        // Every engine trades at once, from when the last one is logged in (or gave up).
        arrived.fetch_add(1);
        while (arrived.load() < static_cast<int>(traders.size())) KxSleep(1);
        if (!trader.failure.empty()) return;
        const Clock::time_point deadline = Clock::now() + tradingTime;

        for (int step = 0; Clock::now() < deadline && trader.limits + trader.markets < maxOrders; ++step) {
            const bool market = step % 3 == 1;
            CAction_AddOrder order;
            order.m_tag0 = "FUTA";
            order.m_account = trader.account.c_str();
            order.m_tag11 = "0";
            order.m_tag4 = "1";
            order.m_tag3 = market ? "4500.00" : "4480.00";
            order.m_tag40 = market ? 1 : 2;
            const int seen = trader.engine.GetOrderID();
            if (trader.engine.DoAction(order) != 1) {
                trader.failure = "order " + std::to_string(step) + " not sent";
                return;
            }
            ++(market ? trader.markets : trader.limits);
            // Paced by the answers: the next request goes out once an order image came in.
            if (!Within(10000, [&] { return trader.engine.GetOrderID() != seen; })) {
                trader.failure = "order " + std::to_string(step) + " got no image";
                return;
            }
            if (step % 3 != 2) continue;
            // Every third step cancels the limit order it just placed.
            // A late image of an earlier order may have moved the counter: wait for the broker to have this one.
            std::vector<std::string> placed;
            if (!Within(10000, [&] {
                    placed = sim->OrdersOf(trader.account);
                    return placed.size() == static_cast<size_t>(trader.limits + trader.markets);
                })) {
                trader.failure = "the broker has " + std::to_string(placed.size()) + " orders";
                return;
            }
            CAction_CancelOrder cancel;
            cancel.m_orderId = placed.back().c_str();
            if (trader.engine.DoAction(cancel) != 1) {
                trader.failure = "cancel " + std::to_string(step) + " not sent";
                return;
            }
            ++trader.cancels;
        }
    }

    void TearDown() override {
        for (auto& trader : traders) {
            trader->engine.StopNet();
            trader->engine.Stop();
        }
        sim->Stop();
    }

    std::unique_ptr<kxsim::Simulator> sim;
    std::vector<std::unique_ptr<Trader>> traders;
    std::atomic<int> arrived{0};
};

TEST_F(EnginesAtOnce, EveryOrderOfEveryEngineIsAccountedFor) {
    const int engines = kxtest::SoakSize(4, 32);
    const auto tradingTime = std::chrono::seconds(kxtest::SoakSize(2, 60));
    const int maxOrders = kxtest::SoakSize(300, 3000);  // per engine: bounds the run on a fast machine

    sim = std::make_unique<kxsim::Simulator>(Broker(engines));
    std::string error;
    ASSERT_TRUE(sim->Start(&error)) << error;
    for (int i = 0; i < engines; ++i) {
        traders.push_back(std::make_unique<Trader>());
        traders.back()->user = "load" + std::to_string(i);
        traders.back()->account = "LOAD" + std::to_string(i);
    }

    std::vector<std::thread> threads;
    for (auto& trader : traders) threads.emplace_back([&, t = trader.get()] { Trade(*t, tradingTime, maxOrders); });
    for (std::thread& thread : threads) thread.join();

    for (auto& trader : traders) {
        SCOPED_TRACE(trader->account);
        ASSERT_EQ(trader->failure, "");
        const std::vector<std::string> placed = sim->OrdersOf(trader->account);
        ASSERT_EQ(placed.size(), static_cast<size_t>(trader->limits + trader->markets));
        EXPECT_GT(trader->markets, 0);
        EXPECT_EQ(sim->NetPosition(trader->account, "FUTA"), trader->markets);

        std::map<std::string, std::string> expected;
        for (const std::string& orderNo : placed) expected[orderNo] = sim->OrderStatus(orderNo);
        // The last images may still be on their way: wait until the book settles on the broker's view.
        std::map<std::string, std::string> book;
        std::string unattributed;
        Within(30000, [&] {
            unattributed.clear();
            book = StatusByOrder(trader->engine, trader->account, &unattributed);
            return book == expected;
        });
        EXPECT_EQ(book, expected);
        EXPECT_EQ(unattributed, "") << "an order of another account";

        int filled = 0, cancelled = 0;
        for (const auto& [orderNo, status] : book) {
            filled += status == "3";
            cancelled += status == "4";
        }
        EXPECT_EQ(filled, trader->markets);
        EXPECT_EQ(cancelled, trader->cancels);
    }
}

}  // namespace
