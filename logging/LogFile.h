#pragma once

#include <cstdio>

// Opens a log file with the given stdio mode ("ab", "wb"); a file it creates
// is readable by its owner only. Null on failure.
FILE* KxOpenLogFile(const char* path, const char* mode);

// Length in bytes of an open file (its buffered data included), -1 if unknown.
long long KxOpenFileLength(FILE* file);
