/*
 * Holds one fixed message per kind, with its pair count and routing name, in three tables indexed
 * by the same number. Their rows must stay in KxBenchKind order, and the accessors need a kind
 * from 0 to 3.
 */
#include "bench/support/BenchMessages.h"

namespace {

const char* const kMessages[kBenchKindCount] = {
    "image|ORD_1|6|100001|0|IF2701|11|0|4|2|3|3810.2|5|1|33|x|34|0|39|0|501|a|25|ok|440||400|Z|23|HKD|122|b|42|c|40|2|"
    "41||490||",
    "position|1/3|0|IF2701|38|x|4|10|115|3800.5|",
    "queryaccount|155|900000|156|520000.5|185|1|186|2|604|3|996|4|606|5|468|6|607|7|",
    "session|39|0|0|S123456|13|user01|22|a|191|b|200|c|201|OEFAK|202|OEMarketOrder|",
};

// The leading name fields are not counted: after position|1/3| come tags 0, 38, 4 and 115, so 4
// pairs.
const size_t kPairCounts[kBenchKindCount] = {19, 4, 9, 8};

const char* const kRoutingNames[kBenchKindCount] = {"image|ORD", "position", "queryaccount", "session"};

}  // namespace

std::string_view KxBenchMessage(int kind) { return kMessages[kind]; }

size_t KxBenchPairCount(int kind) { return kPairCounts[kind]; }

const char* KxBenchRoutingName(int kind) { return kRoutingNames[kind]; }

// With 100001 and status 1 this equals the table's order image; a change to one needs the same
// change in the other.
std::string KxBenchOrderImage(long orderNo, std::string_view status) {
    std::string text = "image|ORD_1|6|" + std::to_string(orderNo) + "|0|IF2701|11|0|4|2|3|3810.2|5|";
    text += status;
    text += "|33|x|34|0|39|0|501|a|25|ok|440||400|Z|23|HKD|122|b|42|c|40|2|41||490||";
    return text;
}
