// Every script in scripts/ is one behaviour of a session between a host, the engine and a
// broker's servers, run against the in-process simulator and reported by its file name.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>

#include "tests/acceptance/Script.h"
#include "tests/acceptance/ScriptRunner.h"
#include "tests/support/CapturedLog.h"

namespace {

class Acceptance : public ::testing::TestWithParam<std::string> {};

TEST_P(Acceptance, Script) {
    kxaccept::Script script;
    ASSERT_TRUE(kxaccept::Script::Load(GetParam(), script)) << "cannot read " << GetParam();
    ASSERT_FALSE(script.steps.empty()) << script.name << " has no steps";
    auto runner = std::make_unique<kxaccept::ScriptRunner>();
    // After the engine (its constructor points the log writers at the default files), and kept
    // until the engine is gone.
    CapturedLog log;
    const std::string failure = runner->Run(script);
    runner.reset();
    EXPECT_EQ(failure, "") << script.name << ".kx:" << failure;
}

std::string NameOf(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = std::filesystem::path(info.param).stem().string();
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, Acceptance, ::testing::ValuesIn(kxaccept::ScriptFiles(KX_ACCEPTANCE_SCRIPTS)),
                         NameOf);

}  // namespace
