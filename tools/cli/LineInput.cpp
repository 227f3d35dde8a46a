#include "tools/cli/LineInput.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>

#ifdef KESTRIX_CLI_HAVE_READLINE
#include <readline/history.h>
#include <readline/readline.h>
#endif

namespace {

// Set by SIGINT; read and cleared on the main thread only.
volatile std::sig_atomic_t g_interrupted = 0;
// The engine's threads can take the signal as well as the main thread, whose
// poll then goes on waiting: the handler also writes a byte into this pipe,
// which the main thread's waits watch beside the input. Set before the handler
// is installed, closed after it is removed.
int g_wake[2] = {-1, -1};

void OnInterrupt(int) {
    g_interrupted = 1;
    if (g_wake[1] >= 0) {
        int saved = errno;
        [[maybe_unused]] ssize_t ignored = write(g_wake[1], "!", 1);
        errno = saved;
    }
}

bool TakeInterrupt() {
    if (g_wake[0] >= 0) {
        char drained[64];
        while (read(g_wake[0], drained, sizeof drained) > 0) {
        }
    }
    bool was = g_interrupted != 0;
    g_interrupted = 0;
    return was;
}

// Waits up to ms (-1: no limit) for fd to be readable or for Ctrl-C: poll's
// result for fd (1 ready, 0 not), -1 on a failure other than a signal.
int WaitInput(int fd, int ms) {
    pollfd wanted[2] = {{fd, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
    int ready = poll(wanted, g_wake[0] >= 0 ? 2 : 1, ms);
    if (ready < 0) return errno == EINTR ? 0 : -1;
    return (wanted[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 ? 1 : 0;
}

#ifdef KESTRIX_CLI_HAVE_READLINE
// The line readline's callback hands over; only one read is under way at a time.
struct EditedLine {
    std::string* line = nullptr;
    bool done = false;
    bool got = false;
};
EditedLine g_edited;

void OnEditedLine(char* text) {
    g_edited.done = true;
    g_edited.got = text != nullptr;
    if (text != nullptr) {
        *g_edited.line = text;
        std::free(text);
    }
    rl_callback_handler_remove();  // no prompt again until the next read
}
#endif

}  // namespace

LineInput::LineInput(FILE* in) : m_in(in), m_terminal(isatty(fileno(in)) != 0) {
    // Unbuffered, so that what poll sees waiting is all there is to read, and
    // a password read from the same input leaves the commands behind it.
    if (!m_terminal) std::setvbuf(m_in, nullptr, _IONBF, 0);
    if (m_terminal) {
        struct sigaction interrupt {};
        interrupt.sa_handler = OnInterrupt;
        sigemptyset(&interrupt.sa_mask);
        interrupt.sa_flags = 0;  // no SA_RESTART: a waiting poll returns at once
        if (g_wake[0] < 0 && pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
        m_ownsInterrupt = sigaction(SIGINT, &interrupt, &m_savedInterrupt) == 0;
#ifdef KESTRIX_CLI_HAVE_READLINE
        rl_catch_signals = 0;  // Ctrl-C is handled here, between keys
#endif
    }
}

LineInput::~LineInput() {
    if (m_ownsInterrupt) sigaction(SIGINT, &m_savedInterrupt, nullptr);
    if (m_terminal && g_wake[0] >= 0) {
        close(g_wake[0]);
        close(g_wake[1]);
        g_wake[0] = g_wake[1] = -1;
    }
}

bool LineInput::Read(const char* prompt, std::string& line) {
    TakeInterrupt();  // a Ctrl-C during the last command is not for this line
#ifdef KESTRIX_CLI_HAVE_READLINE
    if (m_terminal) return ReadEdited(prompt, line);
#endif
    if (m_terminal) {
        std::fputs(prompt, stdout);
        std::fflush(stdout);
    }
    line.clear();
    int ch;
    while ((ch = std::fgetc(m_in)) != EOF && ch != '\n') line += static_cast<char>(ch);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return ch != EOF || !line.empty();
}

bool LineInput::ReadEdited(const char* prompt, std::string& line) {
#ifdef KESTRIX_CLI_HAVE_READLINE
    g_edited = EditedLine{&line, false, false};
    rl_callback_handler_install(prompt, OnEditedLine);
    while (!g_edited.done) {
        int ready = WaitInput(fileno(m_in), -1);
        if (TakeInterrupt()) {  // Ctrl-C: drop what was typed, prompt again
            rl_free_line_state();
            rl_callback_sigcleanup();
            rl_replace_line("", 0);
            std::fputs("^C\n", rl_outstream != nullptr ? rl_outstream : stdout);
            rl_on_new_line();
            rl_redisplay();
            continue;
        }
        if (ready > 0) {
            rl_callback_read_char();
        } else if (ready < 0) {
            rl_callback_handler_remove();
            return false;
        }
    }
    if (g_edited.got && !line.empty()) add_history(line.c_str());
    return g_edited.got;
#else
    (void)prompt;
    (void)line;
    return false;
#endif
}

bool LineInput::KeyWithin(int ms, bool& ended) {
    ended = false;
    int fd = fileno(m_in);
    termios saved{};
    bool raw = m_terminal && tcgetattr(fd, &saved) == 0;
    if (raw) {
        termios keys = saved;
        keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        tcsetattr(fd, TCSANOW, &keys);
    }
    bool pressed = false;
    if (WaitInput(fd, ms) > 0) {
        // A whole line from a pipe, a single key from a terminal.
        std::string ignored;
        if (raw) {
            char key;
            ended = read(fd, &key, 1) <= 0;
        } else {
            ended = !Read("", ignored);
        }
        pressed = true;
    }
    if (TakeInterrupt()) pressed = true;
    if (raw) tcsetattr(fd, TCSANOW, &saved);
    return pressed;
}
