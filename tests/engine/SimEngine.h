#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kestrix/Kestrix.h"
#include "sim/Simulator.h"

// A limit buy of quantity FUTA at price for DEMO001.
inline CAction_AddOrder SimBuy(const char* price = "4480.00", const char* quantity = "1") {
    CAction_AddOrder order;
    order.m_tag0 = "FUTA";
    order.m_account = "DEMO001";
    order.m_tag11 = "0";
    order.m_tag4 = quantity;
    order.m_tag3 = price;
    order.m_tag40 = 2;
    return order;
}

// The simulator and a started engine logged in as "demo" (account DEMO001),
// plain mode. The engine's time limit is limitMs.
class SimEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sim.Start(&error)) << error;
        engine = std::make_unique<CKestrix>();
        ASSERT_EQ(engine->Start(0), 1);
        CAction_CreatSession login;
        login.m_userId = "demo";
        login.m_password = "demo";
        ASSERT_EQ(engine->Login(login, "127.0.0.1", sim.Port(kxsim::kSsm), "127.0.0.1", sim.Port(kxsim::kIts), "", 0),
                  1);
        ASSERT_FALSE(login.m_retSessionId.IsEmpty()) << login.m_errorCode.ToStdString();
        engine->SetTimeOut(limitMs);
    }
    void TearDown() override {
        engine.reset();
        sim.Stop();
    }

    int limitMs = 5000;
    kxsim::Simulator sim;
    std::unique_ptr<CKestrix> engine;
};
