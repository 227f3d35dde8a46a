#pragma once

#include <csignal>
#include <cstdio>
#include <string>

// The shell's command lines: with line editing and history when the input is
// a terminal (and readline is there), else plain lines read from the input.
// At a terminal Ctrl-C drops the line being typed and shows a fresh prompt
// (it never ends the program); Ctrl-D on an empty line is the end of the input.
// One LineInput at a time per process: it owns the SIGINT handler while it lives.
class LineInput {
public:
    explicit LineInput(FILE* in);
    ~LineInput();
    LineInput(const LineInput&) = delete;
    LineInput& operator=(const LineInput&) = delete;

    bool Terminal() const { return m_terminal; }
    // false at the end of the input.
    bool Read(const char* prompt, std::string& line);
    // true when a key was pressed (terminal) or a line arrived within ms
    // milliseconds, or Ctrl-C was pressed; ended is set at the end of the input.
    bool KeyWithin(int ms, bool& ended);

private:
    bool ReadEdited(const char* prompt, std::string& line);

    FILE* m_in;
    bool m_terminal;
    bool m_ownsInterrupt = false;
    struct sigaction m_savedInterrupt {};
};
