#include "transport/TrafficLog.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/CapturedLog.h"

namespace {

TEST(MaskSecrets, ReplacesSecretValuesBetweenBars) {
    struct Case {
        const char* name;
        const char* text;
        const char* masked;
    };
    const Case cases[] = {
        {"login password", "login|13|user01|21|pw9|33|x|\r\n", "login|13|user01|21|***|33|x|\r\n"},
        {"password repeated elsewhere", "login|21|pw9|40|pw9|41|pw9x|", "login|21|***|40|***|41|pw9x|"},
        {"back-to-back copies", "a|21|s|s|s|", "a|21|***|***|***|"},
        {"password change", "password|21|old7|25|new8|", "password|21|***|25|***|"},
        {"25 without a password change", "order|25|new8|", "order|25|new8|"},
        {"510 value", "image|ORD_1|510|tok|511|t|", "image|ORD_1|510|***|511|t|"},
        {"all three", "password|21|a|25|b|510|c|", "password|21|***|25|***|510|***|"},
        {"no closing bar", "login|13|u|21|pw9", "login|13|u|21|pw9"},
        {"empty value", "login|21||33||", "login|21||33||"},
        {"no secrets", "position|1/3|0|IF2701|", "position|1/3|0|IF2701|"},
        {"only the first 21 names the value", "x|21|a|21|b|", "x|21|***|21|b|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MaskSecrets(c.text), c.masked);
    }
}

TEST(LogTraffic, MasksBeforeTheCut) {
    CapturedLog log;
    // The password straddles character 2972: a cut first would leave "pw1234"
    // where step 1 no longer finds its closing bar.
    std::string head(kTrafficLogLimit - 10, 'h');
    std::string text = head + "|21|pw123456|33|x|\r\n";
    LogTraffic(text);
    std::string expected = (head + "|21|***|33|x|\r\n").substr(0, kTrafficLogLimit);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{expected});

    std::string longText(kTrafficLogLimit + 100, 'r');
    LogTraffic(longText);
    EXPECT_EQ(log.Lines().back(), longText.substr(0, kTrafficLogLimit));
}

}  // namespace
