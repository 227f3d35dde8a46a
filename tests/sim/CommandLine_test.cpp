/*
 * Checks how the simulator's command line becomes a SimOptions, and that the result can start a
 * working simulator. Parse takes the arguments as a list, fills the caller's options, verbose flag
 * and error text, and answers with an Outcome that says whether to run, print help or the version,
 * or stop on an error. The tests go from accepted lists, through refused ones, to a cipher-mode
 * list whose options start a simulator that a client logs in to.
 */
#include "sim/CommandLine.h"

#include <gtest/gtest.h>

#include "cipher/SessionCipher.h"
#include "kestrix/Version.h"
#include "sim/Simulator.h"
#include "tests/support/CipherClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCertificates.h"

namespace {

using Outcome = kxsim::CommandLine::Outcome;

// The three Parse calls share one options object on purpose: values left by an earlier call would
// show up in the checks after the last. The first list mixes "--name value" with "--name=value",
// so both spellings are covered.
TEST(CommandLine, ReadsEveryOption) {
    kxsim::SimOptions options;
    bool verbose = false;
    std::string error;
    ASSERT_EQ(
        kxsim::CommandLine::Parse(
            {"--ssm-port", "0", "--its-port=9002", "--curr-port", "9003", "--control=7100", "--seed", "42",
             "--tick-ms=0", "--clock", "20240301101500", "--account=ann:pw:A1:EUR,USD", "--verbose", "--credit-check",
             "--max-order=10", "--position-limit", "FUTA:7", "--position-limit=FUTB:3", "--position-limit=FUTB:0"},
            options, verbose, error),
        Outcome::kRun)
        << error;
    EXPECT_EQ(options.ssmPort, 0);
    EXPECT_EQ(options.itsPort, 9002);
    EXPECT_EQ(options.currPort, 9003);
    EXPECT_EQ(options.controlPort, 7100);
    EXPECT_EQ(options.seed, 42u);
    EXPECT_EQ(options.tickMs, 0);
    EXPECT_EQ(options.clockStart, 20240301101500);
    EXPECT_TRUE(verbose);
    // Stops the test on a null result, because the next check dereferences the account. In
    // "ann:pw:A1:EUR,USD" the third part is the account and the fourth its comma-separated
    // currencies.
    ASSERT_NE(options.accounts.FindAccount("A1"), nullptr);
    EXPECT_EQ(options.accounts.FindAccount("A1")->currencies, (std::vector<std::string>{"EUR", "USD"}));
    EXPECT_EQ(options.accounts.FindUser("demo"), nullptr);  // given accounts replace the demo users
    EXPECT_TRUE(options.limits.creditCheck);
    EXPECT_EQ(options.limits.maxOrderLots, 10);
    EXPECT_EQ(options.limits.positionLimits, (std::map<std::string, int64_t>{{"FUTA", 7}}));  // FUTB:0 took it away

    ASSERT_EQ(kxsim::CommandLine::Parse({"--replay", "s.jsonl", "--speed=0.5"}, options, verbose, error),
              Outcome::kRun)
        << error;
    EXPECT_EQ(options.replayFile, "s.jsonl");
    // Exact comparison holds here because 0.5 has an exact binary form, as does the 1.0 checked
    // later.
    EXPECT_EQ(options.replaySpeed, 0.5);
    EXPECT_EQ(options.tickMs, 0) << "the recording brings its own quotes";

    // Parsing again starts afresh: no control port unless asked for, defaults back.
    ASSERT_EQ(kxsim::CommandLine::Parse({"--seed=7"}, options, verbose, error), Outcome::kRun) << error;
    EXPECT_EQ(options.seed, 7u);
    // The first call set this to 9002, so reading 7002 shows the default was put back.
    EXPECT_EQ(options.itsPort, 7002);
    EXPECT_EQ(options.controlPort, -1);
    EXPECT_EQ(options.replayFile, "");
    EXPECT_EQ(options.replaySpeed, 1.0);
    EXPECT_FALSE(verbose);
    EXPECT_FALSE(options.limits.Any());
}

TEST(CommandLine, RefusesBadInput) {
    // Each row is a whole argument list that must fail by itself. Several sit just past a bound:
    // 65536 is one above the highest port and 1000001 one above the largest order limit. The clock
    // value has month 13, and "1e3" is refused as a speed although it is a number in exponent
    // form.
    const std::vector<std::vector<std::string>> cases = {
        {"--ssm-port", "70000"},
        {"--its-port", "x"},
        {"--mode", "fast"},
        {"--clock", "20241301000000"},
        {"--account", "a:b"},
        {"--account", "a|b:p:A1"},
        {"--seed"},
        {"--seed="},
        {"--control", "65536"},
        {"--verbose=1"},
        {"--credit-check=on"},
        {"--max-order", "-1"},
        {"--max-order", "1000001"},
        {"--position-limit", "FUTA"},
        {"--position-limit", "FUTZ:5"},  // a contract the market does not trade
        {"--position-limit", "FUTA:x"},
        {"--nonsense", "1"},
        {"-x"},
        {"stray"},
        {"--accounts", "/nonexistent/accounts.txt"},
        {"--mode", "cipher"},
        {"--mode", "cipher", "--cert", "server.pem"},
        {"--cert", "server.pem", "--key", "server.key"},  // plain mode would quietly ignore them
        {"--speed", "2"},                                  // a speed with nothing to replay
        {"--replay", "s.jsonl", "--speed", "-1"},
        {"--replay", "s.jsonl", "--speed", "fast"},
        {"--replay", "s.jsonl", "--speed", "1e3"},
        {"--replay", "s.jsonl", "--state", "sim.state"},  // a replay changes no book to keep
        {"--replay="},
    };
    // Options are built anew for each row, so no refusal can depend on the row before. The failure
    // label reads args[0], so a row needs at least one argument.
    for (const auto& args : cases) {
        kxsim::SimOptions options;
        bool verbose = false;
        std::string error;
        EXPECT_EQ(kxsim::CommandLine::Parse(args, options, verbose, error), Outcome::kError) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

TEST(CommandLine, HelpAndCipherMode) {
    kxsim::SimOptions options;
    bool verbose = false;
    std::string error;
    EXPECT_EQ(kxsim::CommandLine::Parse({"--help"}, options, verbose, error), Outcome::kHelp);
    // A valid option ahead of "-h" does not turn the outcome into a run.
    EXPECT_EQ(kxsim::CommandLine::Parse({"--seed=1", "-h"}, options, verbose, error), Outcome::kHelp);
    EXPECT_EQ(kxsim::CommandLine::Parse({"--version"}, options, verbose, error), Outcome::kVersion);
    EXPECT_EQ(kxsim::CommandLine::Version(), std::string("kestrix-sim ") + KESTRIX_VERSION_STRING + "\n");
    EXPECT_NE(kxsim::CommandLine::Help().find("--verbose"), std::string::npos);

    const TestCertificates certs = MakeTestCertificates();
    TempFolder folder;
    WriteFileBytes(folder.Path() + "server.pem", certs.serverCertPem);
    WriteFileBytes(folder.Path() + "server.key", certs.serverKeyPem);
    ASSERT_EQ(kxsim::CommandLine::Parse(
                  {"--mode", "cipher", "--cert", folder.Path() + "server.pem", "--key", folder.Path() + "server.key",
                   "--ssm-port", "0", "--its-port", "0", "--curr-port", "0", "--tick-ms", "0"},
                  options, verbose, error),
              Outcome::kRun)
        << error;
    // Port 0 leaves the choice to the system, so the client below has to ask sim.Port for the
    // number, and only after Start.
    kxsim::Simulator sim(options);
    ASSERT_TRUE(sim.Start(&error)) << error;
    // The trust must be in place before the client connects, since the throwaway certificate is
    // signed by an authority nothing else vouches for.
    CipherSetTrustPem(certs.caPem);
    CipherClient ssm(sim.Port(kxsim::kSsm));
    ssm.Send("login|13|demo|21|demo|157|Internet|115|x\n");
    std::vector<std::string> reply = ssm.Read(1);
    ASSERT_EQ(reply.size(), 1u) << ssm.Error();
    EXPECT_EQ(reply[0].rfind("session|39|0|0|", 0), 0u);
    CipherClearTrust();
}

}  // namespace
