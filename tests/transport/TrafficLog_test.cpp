#include "transport/TrafficLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "logging/EventLog.h"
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

// Values the engine sent are masked wherever they stand whole, whatever tag
// or text carries them; short ones are not remembered.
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

// A sent value is masked only where it stands whole: a numeric password
// must not eat the same digits inside a price, a quantity or an order number.
TEST(MaskSecrets, MasksSentValuesOnlyWhereTheyStandWhole) {
    struct Case {
        const char* name;
        const char* received;
        const char* logged;
    };
    const Case cases[] = {
        {"whole field", "x|40|1250|41|7|", "x|40|***|41|7|"},
        {"first and last field", "1250|a|1250", "***|a|***"},
        {"inside a longer number", "order|12|12500|13|91250|", "order|12|12500|13|91250|"},
        {"inside a decimal price", "px|13|1250.5|14|-1250|", "px|13|1250.5|14|-1250|"},
        {"inside an order number", "fill|30|2026012501250001|", "fill|30|2026012501250001|"},
        {"value after =", "note|58|pw=1250;user=u1|", "note|58|pw=***;user=u1|"},
        {"value after = that goes on", "note|58|pw=12500|", "note|58|pw=12500|"},
        {"word of free text", "error|58|password 1250 is wrong|", "error|58|password *** is wrong|"},
        {"quoted", "error|58|bad \"1250\"|", "error|58|bad \"***\"|"},
        {"copies back to back", "y|58|12501250|", "y|58|******|"},
        {"copies back to back inside a number", "y|58|125012509|", "y|58|125012509|"},
        {"whole field beside a partial one", "z|1250|12501|1250\r\n", "z|***|12501|***\r\n"},
    };
    int engine = 0;
    RememberSentSecrets(&engine, "login|13|u|21|1250|\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MaskSecrets(c.received, std::string_view::npos, KxSentSecrets().Of(&engine)), c.logged);
    }
    KxSentSecrets().Forget(&engine);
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

// A send logs its masked copy before then runs; with the logs off nothing is
// built, yet its secrets are still remembered, so an echo logged after the
// logs come back on is masked.
TEST(LogSentTextThen, RemembersSecretsWhetherOrNotTheLogsAreOn) {
    CapturedLog log;
    int engine = 0;
    struct Seen {
        const CapturedLog& log;
        int calls = 0;
        size_t linesBefore = 0;
    } seen{log};
    auto then = [](void* context) {
        auto* s = static_cast<Seen*>(context);
        ++s->calls;
        s->linesBefore = s->log.Lines().size();
    };

    KxSetEventLogging(false);
    LogSentTextThen(&engine, "login|13|u|21|quiet77|\r\n", then, &seen);
    KxSetEventLogging(true);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(KxSentSecrets().Of(&engine), std::vector<std::string>{"quiet77"});

    LogSentTextThen(&engine, "password|21|quiet77|25|loud88|\r\n", then, &seen);
    EXPECT_EQ(seen.calls, 2);
    EXPECT_EQ(seen.linesBefore, 0u) << "then runs before the line is written";
    LogTraffic("x|58|quiet77 and loud88|");  // no sender: only the tag rules
    LogTrafficTo(nullptr, &engine, "x|58|quiet77 and loud88|");
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"password|21|***|25|***|\r\n", "x|58|quiet77 and loud88|",
                                                     "x|58|*** and ***|"}));
    KxSentSecrets().Forget(&engine);
}

// The list a thread keeps for Current is dropped as soon as any thread
// changes the record: a value remembered on a host thread masks the very
// next line the receive thread logs, and a forgotten engine's list is gone.
TEST(SentSecrets, CurrentFollowsChangesMadeOnOtherThreads) {
    int engine = 0, other = 0;
    EXPECT_TRUE(KxSentSecrets().Current(&engine).empty());
    std::thread([&] { RememberSentSecrets(&engine, "login|21|first11|\r\n"); }).join();
    EXPECT_EQ(KxSentSecrets().Current(&engine), std::vector<std::string>{"first11"});
    EXPECT_TRUE(KxSentSecrets().Current(&other).empty()) << "the cache is per engine";
    std::thread([&] { RememberSentSecrets(&engine, "password|21|first11|25|second22|\r\n"); }).join();
    EXPECT_EQ(KxSentSecrets().Current(&engine), (std::vector<std::string>{"first11", "second22"}));
    std::thread([&] { KxSentSecrets().Forget(&engine); }).join();
    EXPECT_TRUE(KxSentSecrets().Current(&engine).empty());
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
