#pragma once

#include <cstdio>
#include <string>

// Where the shell's password comes from: never an argument.
// From the environment variable named by the user, when one is named; else
// typed at the terminal without echo; else (input is not a terminal) the
// first line of standard input.
// false with error set when no password could be had.
bool ReadPassword(const std::string& envName, FILE* in, FILE* prompt, std::string& password, std::string& error);
