#pragma once

#include <memory>

#include "parsing/ReplyParser.h"

// A fresh parser for a message kind of BenchMessages.h, the same class the
// worker's registry uses for it.
std::unique_ptr<CReplyParser> KxBenchParser(int kind);
