// Every script in scripts/ is one behaviour of a session between a host, the engine and a
// broker's servers, run against the in-process simulator and reported by its file name.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/acceptance/Script.h"
#include "tests/acceptance/ScriptRunner.h"
#include "tests/support/CapturedLog.h"

namespace {

void RunScript(const std::string& path, bool cipher) {
    kxaccept::Script script;
    ASSERT_TRUE(kxaccept::Script::Load(path, script)) << "cannot read " << path;
    ASSERT_FALSE(script.steps.empty()) << script.name << " has no steps";
    auto runner = std::make_unique<kxaccept::ScriptRunner>(cipher);
    // After the engine (its constructor points the log writers at the default files), and kept
    // until the engine is gone.
    CapturedLog log;
    const std::string failure = runner->Run(script);
    runner.reset();
    EXPECT_EQ(failure, "") << script.name << ".kx:" << failure;
}

class Acceptance : public ::testing::TestWithParam<std::string> {};
TEST_P(Acceptance, Script) { RunScript(GetParam(), false); }

// The same behaviours with every byte through the session cipher library.
class AcceptanceCipher : public ::testing::TestWithParam<std::string> {};
TEST_P(AcceptanceCipher, Script) { RunScript(GetParam(), true); }

// Scripts that put raw bytes on the wire or cut the byte stream test the
// plain-mode framing; in cipher mode those bytes would be TLS records.
std::vector<std::string> CipherScripts() {
    std::vector<std::string> eligible;
    for (const std::string& path : kxaccept::ScriptFiles(KX_ACCEPTANCE_SCRIPTS)) {
        kxaccept::Script script;
        if (!kxaccept::Script::Load(path, script)) continue;
        bool wire = false;
        for (const kxaccept::Step& step : script.steps)
            wire = wire || step.command == "send-raw" || step.command == "fault";
        if (!wire) eligible.push_back(path);
    }
    return eligible;
}

std::string NameOf(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = std::filesystem::path(info.param).stem().string();
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, Acceptance, ::testing::ValuesIn(kxaccept::ScriptFiles(KX_ACCEPTANCE_SCRIPTS)),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(Scripts, AcceptanceCipher, ::testing::ValuesIn(CipherScripts()), NameOf);

}  // namespace
