#pragma once

#include <cstdio>
#include <string>

// The shell's command lines: with line editing and history when the input is
// a terminal (and readline is there), else plain lines read from the input.
class LineInput {
public:
    explicit LineInput(FILE* in);
    bool Terminal() const { return m_terminal; }
    // false at the end of the input.
    bool Read(const char* prompt, std::string& line);
    // true when a key was pressed (terminal) or a line arrived within ms
    // milliseconds; ended is set at the end of the input.
    bool KeyWithin(int ms, bool& ended);

private:
    FILE* m_in;
    bool m_terminal;
};
