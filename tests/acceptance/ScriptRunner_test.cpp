// The runner must fail a script whose expectations do not hold, at the right line; a runner that
// passes everything would make every script worthless.
#include "tests/acceptance/ScriptRunner.h"

#include <gtest/gtest.h>

#include "tests/acceptance/LinePattern.h"
#include "tests/support/CapturedLog.h"

namespace {

struct PatternCase {
    const char* pattern;
    const char* line;
    bool matches;
};

TEST(LinePattern, WildcardsStayInsideTheirField) {
    const PatternCase cases[] = {
        {"login|13|demo|", "login|13|demo|", true},
        {"login|13|demo|", "login|13|demo|21|x|", false},
        {"OCO:OCOGROUP=*,SEQ=1|", "OCO:OCOGROUP=20240102090000123,SEQ=1|", true},
        {"a|*|c|", "a|b|x|c|", false},  // one "*" never spans a "|"
        {"a|**|c|", "a|b|x|c|", true},
        {"*", "", true},
        {"ab", "a", false},
    };
    for (const PatternCase& c : cases)
        EXPECT_EQ(kxaccept::MatchesPattern(c.pattern, c.line), c.matches) << c.pattern << " ~ " << c.line;
}

struct FailingCase {
    const char* name;
    const char* text;
    const char* failsAt;  // the start of the report: the failing line's number
};

class FailingScript : public ::testing::TestWithParam<FailingCase> {};

TEST_P(FailingScript, IsReportedAtItsLine) {
    kxaccept::Script script;
    script.steps = kxaccept::Script::Parse(GetParam().text);
    auto runner = std::make_unique<kxaccept::ScriptRunner>();
    CapturedLog log;
    const std::string failure = runner->Run(script);
    runner.reset();
    EXPECT_EQ(failure.rfind(GetParam().failsAt, 0), 0u) << failure;
}

INSTANTIATE_TEST_SUITE_P(
    Runner, FailingScript,
    ::testing::Values(FailingCase{"WrongLoginResult", "# comment\nlogin demo demo -> 0\n", "2: "},
                      FailingCase{"WrongActionField", "login demo nope\nresult errorCode = 999\n", "2: "},
                      FailingCase{"UnknownCommand", "frobnicate\n", "1: "},
                      FailingCase{"LineNeverSent", "login demo demo\n\nnot-received ssm login|**\n", "3: "},
                      FailingCase{"BadActionField", "login demo demo\ndo AddOrder colour=red\n", "2: "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
