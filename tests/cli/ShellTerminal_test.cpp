// `kestrix-cli shell` at a terminal: a pseudo-terminal stands for the user's,
// keys are written into it and the screen is read back.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "sim/Simulator.h"
#include "tests/support/TempFolder.h"

namespace {

// Far above what a key or a reply takes: it only stops a hung shell.
constexpr int kScreenWaitMs = 20000;

// The shell on its own pseudo-terminal, its password in the environment.
class Terminal {
public:
    Terminal(const std::vector<std::string>& args, const std::string& folder) {
        std::vector<std::string> all{KESTRIX_CLI_PATH};
        all.insert(all.end(), args.begin(), args.end());
        m_pid = forkpty(&m_fd, nullptr, nullptr, nullptr);
        if (m_pid == 0) {
            if (chdir(folder.c_str()) != 0) _exit(126);
            setenv("KX_TERMINAL_TEST_PASSWORD", "demo", 1);
            setenv("TERM", "dumb", 1);
            std::vector<char*> argv;
            for (std::string& arg : all) argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Terminal() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_fd >= 0) close(m_fd);
    }
    bool Started() const { return m_pid > 0; }

    void Type(const std::string& keys) { ASSERT_EQ(write(m_fd, keys.data(), keys.size()), ssize_t(keys.size())); }

    // Reads the screen until text shows after what was read before; the
    // screen from then on is kept for the next wait.
    bool WaitFor(const std::string& text) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScreenWaitMs);
        for (;;) {
            size_t at = m_screen.find(text, m_seen);
            if (at != std::string::npos) {
                m_seen = at + text.size();
                return true;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
        }
    }
    // Everything shown since the last wait matched.
    std::string Unseen() {
        while (ReadSome(200)) {
        }
        return m_screen.substr(m_seen);
    }
    const std::string& Screen() const { return m_screen; }

    // The exit status once the program ended, -1 when it did not end in time.
    int Exit() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScreenWaitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            ReadSome(50);
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        return -1;
    }

private:
    bool ReadSome(int ms) {
        pollfd wanted{m_fd, POLLIN, 0};
        if (poll(&wanted, 1, ms) <= 0) return false;
        char bytes[4096];
        ssize_t got = read(m_fd, bytes, sizeof bytes);
        if (got <= 0) return false;
        m_screen.append(bytes, static_cast<size_t>(got));
        return true;
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_screen;
    size_t m_seen = 0;
};

class ShellTerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_sim.Start(&error)) << error;
        m_terminal = std::make_unique<Terminal>(
            std::vector<std::string>{"shell", "--ssm", "127.0.0.1:" + std::to_string(m_sim.Port(kxsim::kSsm)), "--its",
                                     "127.0.0.1:" + std::to_string(m_sim.Port(kxsim::kIts)), "--user", "demo",
                                     "--password-env", "KX_TERMINAL_TEST_PASSWORD"},
            m_folder.Path());
        ASSERT_TRUE(m_terminal->Started());
        ASSERT_TRUE(m_terminal->WaitFor("account DEMO001")) << m_terminal->Screen();
        ASSERT_TRUE(m_terminal->WaitFor("kestrix> ")) << m_terminal->Screen();
    }

    kxsim::Simulator m_sim;
    TempFolder m_folder;
    std::unique_ptr<Terminal> m_terminal;
};

}  // namespace

TEST_F(ShellTerminalTest, CtrlCDropsTheLineBeingTypedAndCtrlDLogsOut) {
    Terminal& t = *m_terminal;
    t.Type("bogus");
    ASSERT_TRUE(t.WaitFor("bogus")) << t.Screen();
    t.Type("\x03");  // Ctrl-C
    ASSERT_TRUE(t.WaitFor("kestrix> ")) << t.Screen();
    t.Type("help\n");  // had "bogus" stayed, this would be the unknown "bogushelp"
    ASSERT_TRUE(t.WaitFor("this list")) << t.Screen();
    EXPECT_EQ(t.Screen().find("unknown command"), std::string::npos) << t.Screen();
    ASSERT_TRUE(t.WaitFor("kestrix> ")) << t.Screen();
    t.Type("\x04");  // Ctrl-D on an empty line
    ASSERT_TRUE(t.WaitFor("logged out")) << t.Screen();
    EXPECT_EQ(t.Exit(), 0) << t.Screen();
    EXPECT_TRUE(m_sim.WaitForReceived(kxsim::kSsm, "logout|", 2000));
}

TEST_F(ShellTerminalTest, LogoutEndsTheShell) {
    Terminal& t = *m_terminal;
    t.Type("logout\n");
    ASSERT_TRUE(t.WaitFor("logged out")) << t.Screen();
    EXPECT_EQ(t.Exit(), 0) << t.Screen();
}

TEST_F(ShellTerminalTest, AQueryThatGetsNoAnswerShowsNoEarlierOne) {
    Terminal& t = *m_terminal;
    t.Type("ratio FUTA\n");
    ASSERT_TRUE(t.WaitFor("0.08")) << t.Screen();
    ASSERT_TRUE(t.WaitFor("kestrix> ")) << t.Screen();
    m_sim.SetMuted(kxsim::kIts, true);
    t.Type("ratio FUTA\n");
    ASSERT_TRUE(t.WaitFor("error: no answer yet")) << t.Screen();
    ASSERT_TRUE(t.WaitFor("kestrix> ")) << t.Screen();
    m_sim.SetMuted(kxsim::kIts, false);
    t.Type("account\n");  // a failed command at a terminal does not end the shell
    ASSERT_TRUE(t.WaitFor("(account)")) << t.Screen();
    ASSERT_TRUE(t.WaitFor("kestrix> ")) << t.Screen();
    size_t first = t.Screen().find("0.08");
    EXPECT_EQ(t.Screen().find("0.08", first + 1), std::string::npos) << t.Screen();
    t.Type("logout\n");
    ASSERT_TRUE(t.WaitFor("logged out")) << t.Screen();
    EXPECT_EQ(t.Exit(), 0) << t.Screen();  // interactive: the user saw the failure
}
