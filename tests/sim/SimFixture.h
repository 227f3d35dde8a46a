// A running simulator with the demo set-up and helpers to talk to it as a broker's client would.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "sim/Simulator.h"
#include "tests/support/RawClient.h"

// Puts a session identifier in place of every "{sid}" of a scripted line.
inline std::string WithSession(std::string text, const std::string& sid) {
    for (size_t at = text.find("{sid}"); at != std::string::npos; at = text.find("{sid}")) text.replace(at, 5, sid);
    return text;
}

// The test name of a case of a table: its own name with every character but letters and digits
// as '_' (for INSTANTIATE_TEST_SUITE_P over cases that carry a `name`).
struct CaseName {
    template <typename Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        std::string name;
        for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    }
};

class SimFixture : public ::testing::Test {
protected:
    void SetUp() override {
        sim_ = std::make_unique<kxsim::Simulator>(Options());
        std::string error;
        ASSERT_TRUE(sim_->Start(&error)) << error;
        ssm_ = std::make_unique<RawClient>(sim_->Port(kxsim::kSsm));
        its_ = std::make_unique<RawClient>(sim_->Port(kxsim::kIts));
        ASSERT_TRUE(ssm_->Connected() && its_->Connected());
    }
    virtual kxsim::SimOptions Options() { return kxsim::SimOptions(); }

    // Logs a user in on the SSM connection and returns the session identifier.
    std::string Login(const std::string& user = "demo", const std::string& password = "demo") {
        ssm_->Send("login|13|" + user + "|21|" + password + "|157|Internet|115|x\n");
        std::vector<std::string> reply = ssm_->Read(1);
        if (reply.empty() || reply[0].rfind("session|39|0|0|", 0) != 0) return "";
        std::string rest = reply[0].substr(15);
        return rest.substr(0, rest.find('|'));
    }
    // Sends lines to ITS and reads `count` messages.
    std::vector<std::string> Its(const std::string& lines, size_t count) {
        its_->Send(lines);
        return its_->Read(count);
    }

    std::unique_ptr<kxsim::Simulator> sim_;
    std::unique_ptr<RawClient> ssm_;
    std::unique_ptr<RawClient> its_;
};
