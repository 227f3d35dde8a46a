/*
 * Takes the password from a named environment variable, or else reads one line from the input,
 * with echo off when that input is a terminal.
 */
#include "tools/cli/PasswordSource.h"

#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// False only when the input ends with nothing left to return; an empty line counts as read. ch is
// an int so that EOF differs from every byte.
bool ReadLine(FILE* in, std::string& line) {
    line.clear();
    int ch;
    while ((ch = std::fgetc(in)) != EOF && ch != '\n') line += static_cast<char>(ch);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return ch != EOF || !line.empty();
}

}  // namespace

bool ReadPassword(const std::string& envName, FILE* in, FILE* prompt, std::string& password, std::string& error) {
    if (!envName.empty()) {
        const char* value = std::getenv(envName.c_str());
        if (value == nullptr) {
            error = "environment variable " + envName + " is not set";
            return false;
        }
        password = value;
        return true;
    }
    int fd = fileno(in);
    termios saved{};
    bool terminal = isatty(fd) && tcgetattr(fd, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        std::fputs("password: ", prompt);
        std::fflush(prompt);
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    bool got = ReadLine(in, password);
    if (terminal) {
        // Restored before the result is looked at, so a failed read also gets its echo back.
        tcsetattr(fd, TCSAFLUSH, &saved);
        std::fputs("\n", prompt);
    }
    if (!got) error = "no password given";
    return got;
}
