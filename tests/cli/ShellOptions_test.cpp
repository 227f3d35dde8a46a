/*
 * Checks how the shell's command line becomes a ShellOptions, or is refused with a message. The
 * tests go through Parse, which builds an argc/argv pair as main would receive it and hands it to
 * ParseShellOptions; nothing connects to a server. Accepted lines are judged by the fields they
 * fill, refused ones by the false result and the error text. Two tests also check that a password
 * or other value typed on the line does not come back in that text.
 */
#include "tools/cli/ShellOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The arguments after "kestrix-cli", the command name first.
bool Parse(std::vector<std::string> args, ShellOptions& options, std::string& error) {
    args.insert(args.begin(), "shell");
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change from here until the
    // parse returns; the insert above has to come first because it moves the strings.
    for (std::string& arg : args) argv.push_back(arg.data());
    // argv ends with a null pointer that argc leaves out: for {"--bogus"} there are three pointers
    // and argc is 2.
    argv.push_back(nullptr);
    return ParseShellOptions(static_cast<int>(argv.size()) - 1, argv.data(), options, error);
}

}  // namespace

TEST(ShellOptionsTest, TakesServersUserAndThePasswordVariableName) {
    ShellOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--ssm", "localhost:7001", "--its", "127.0.0.1:7002", "--curr", "h-1.example:7003", "--user",
                       "u1", "--password-env", "KX_PW"},
                      options, error))
        << error;
    EXPECT_EQ(options.ssm.host, "localhost");
    EXPECT_EQ(options.ssm.port, 7001);
    EXPECT_EQ(options.its.port, 7002);
    EXPECT_EQ(options.curr.host, "h-1.example");
    EXPECT_EQ(options.user, "u1");
    EXPECT_EQ(options.passwordEnv, "KX_PW");
}

TEST(ShellOptionsTest, RefusesWhatCannotBeUsed) {
    // Ports 0 and 65536 lie just outside the valid range of 1 to 65535, and "12x" starts with a
    // number but does not end with it.
    const std::vector<std::vector<std::string>> kRefused = {
        {"--ssm", "h:1", "--its", "h:2", "--user", "u", "--password", "secret"},  // never as an argument
        {"--ssm", "h:1", "--its", "h:2"},                                         // no user
        {"--ssm", "h", "--its", "h:2", "--user", "u"},                            // no port
        {"--ssm", "h:0", "--its", "h:2", "--user", "u"},
        {"--ssm", "h:65536", "--its", "h:2", "--user", "u"},
        {"--ssm", "h:12x", "--its", "h:2", "--user", "u"},
        {"--ssm", "h|x:1", "--its", "h:2", "--user", "u"},
        {"--ssm", "h:1", "--its", "h:2", "--user", "u", "--cipher"},           // cipher needs a trust certificate
        {"--ssm", "h:1", "--its", "h:2", "--user", "u", "--trust", "ca.pem"},  // a trust file is for cipher mode
        {"--sim", "--cipher", "--trust", "ca.pem"},  // the simulator brings its own throwaway authority
        {"--ssm", "h:1", "--its", "h:2", "--user"},
        {"--bogus"},
    };
    for (const auto& args : kRefused) {
        ShellOptions options;
        std::string error;
        EXPECT_FALSE(Parse(args, options, error)) << args[0] << " ... " << args.back();
        EXPECT_FALSE(error.empty());
    }
}

TEST(ShellOptionsTest, AWrongPasswordArgumentIsNotEchoedBack) {
    ShellOptions options;
    std::string error;
    Parse({"--sim", "--password", "hunter2"}, options, error);
    EXPECT_EQ(error.find("hunter2"), std::string::npos);
}

TEST(ShellOptionsTest, TakesValuesInEitherFormAndHelpOrVersionAlone) {
    ShellOptions options;
    std::string error;
    // Neither --curr nor --password-env is given, so both may be left out.
    ASSERT_TRUE(Parse({"--ssm=h:1", "--its", "h:2", "--user=u", "--account=ACC 1"}, options, error)) << error;
    EXPECT_EQ(options.ssm.port, 1);
    EXPECT_EQ(options.its.port, 2);
    EXPECT_EQ(options.account, "ACC 1");
    for (const char* alone : {"--help", "-h", "--version"}) {
        // Fresh options for each pass, so that a flag set by "--help" cannot satisfy the check for
        // "--version".
        ShellOptions asked;
        EXPECT_TRUE(Parse({alone}, asked, error)) << alone << ": " << error;
        EXPECT_TRUE(asked.help || asked.version) << alone;
    }
}

TEST(ShellOptionsTest, ErrorsNameTheOptionButNeverItsValue) {
    const struct {
        std::vector<std::string> args;
        const char* error;
    } kCases[] = {
        {{"--password=hunter2"}, "a password is never given as an argument"},
        {{"--sim=hunter2"}, "--sim takes no value"},
        {{"--bogus=hunter2"}, "unknown option --bogus"},
        {{"--sim", "hunter2"}, "unexpected argument"},
        {{"--ssm"}, "--ssm needs a value"},
        {{"--ssm=hunter2"}, "--ssm needs HOST:PORT"},
    };
    for (const auto& c : kCases) {
        ShellOptions options;
        std::string error;
        EXPECT_FALSE(Parse(c.args, options, error)) << c.args[0];
        // Position 0 means the message has to begin with this text; more may follow it.
        EXPECT_EQ(error.find(c.error), 0u) << error;
        if (c.args[0].find('=') != std::string::npos) {
            EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
        }
    }
}
