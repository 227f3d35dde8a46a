#include "tools/cli/LineInput.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#ifdef KESTRIX_CLI_HAVE_READLINE
#include <readline/history.h>
#include <readline/readline.h>
#endif

LineInput::LineInput(FILE* in) : m_in(in), m_terminal(isatty(fileno(in)) != 0) {
    // Unbuffered, so that what poll sees waiting is all there is to read.
    if (!m_terminal) std::setvbuf(m_in, nullptr, _IONBF, 0);
}

bool LineInput::Read(const char* prompt, std::string& line) {
#ifdef KESTRIX_CLI_HAVE_READLINE
    if (m_terminal) {
        char* text = readline(prompt);
        if (text == nullptr) return false;
        line = text;
        std::free(text);
        if (!line.empty()) add_history(line.c_str());
        return true;
    }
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
    pollfd wanted{fd, POLLIN, 0};
    bool pressed = false;
    if (poll(&wanted, 1, ms) > 0) {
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
    if (raw) tcsetattr(fd, TCSANOW, &saved);
    return pressed;
}
