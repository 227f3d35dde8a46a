#include "transport/TrafficLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/CapturedLog.h"
#include "transport/SentSecrets.h"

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

// Values the engine sent are masked wherever they stand, whatever tag or
// text carries them; short ones are not remembered.
TEST(MaskSecrets, MasksSentValuesWherever) {
    struct Case {
        const char* name;
        const char* sent;
        const char* received;
        const char* logged;
    };
    const Case cases[] = {
        {"password echoed in free text", "login|13|u|21|hunter2|\r\n", "error|39|7|58|bad hunter2!|",
         "error|39|7|58|bad ***!|"},
        {"new password under another tag", "password|21|oldpw|25|n3wpass|\r\n", "x|40|n3wpass|41|oldpw|",
         "x|40|***|41|***|"},
        {"510 value glued to others", "ORD|add|510|tok-7|\r\n", "y|58|tok-7tok-7|", "y|58|******|"},
        {"shorter than four: not remembered", "login|21|abc|\r\n", "z|58|abc|", "z|58|abc|"},
        {"25 outside a password change is no secret", "order|25|note1|\r\n", "z|58|note1|", "z|58|note1|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int engine = 0;  // any address: the key of what this engine sent
        RememberSentSecrets(&engine, c.sent);
        EXPECT_EQ(MaskSecrets(c.received, std::string_view::npos, KxSentSecrets().Of(&engine)), c.logged);
        KxSentSecrets().Forget(&engine);
        EXPECT_TRUE(KxSentSecrets().Of(&engine).empty());
    }
}

TEST(SentSecrets, KeepsTheMostRecentValuesOfEachEngine) {
    int first = 0, second = 0;
    for (int i = 0; i < 20; ++i) RememberSentSecrets(&first, "login|21|secret" + std::to_string(i) + "|\r\n");
    RememberSentSecrets(&first, "login|21|secret12|\r\n");  // again: moves to the end, not twice
    const std::vector<std::string> kept = KxSentSecrets().Of(&first);
    ASSERT_EQ(kept.size(), CSentSecrets::kKept);
    EXPECT_EQ(kept.back(), "secret12");
    EXPECT_EQ(std::count(kept.begin(), kept.end(), "secret12"), 1);
    EXPECT_EQ(kept.front(), "secret13");
    EXPECT_TRUE(KxSentSecrets().Of(&second).empty()) << "another engine's values are its own";
    KxSentSecrets().Forget(&first);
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
