#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The messages the floors and the engine figures share, so every figure is
// set against the raw tokenizing of the very same text.
enum KxBenchKind { kBenchOrderImage = 0, kBenchPositionPage = 1, kBenchAccountSummary = 2, kBenchSessionReply = 3 };
inline constexpr int kBenchKindCount = 4;

// The message of a kind, without its line end.
std::string_view KxBenchMessage(int kind);
// How many tag/value pairs it carries (the order image: 19, as QuickFIX's peer message).
size_t KxBenchPairCount(int kind);
// The name its parser is registered under.
const char* KxBenchRoutingName(int kind);

// An order image of order number orderNo, the same fields as the order image above.
std::string KxBenchOrderImage(long orderNo, std::string_view status = "1");
