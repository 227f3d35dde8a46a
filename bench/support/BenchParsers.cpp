/*
 * Makes a new parser of the class that reads the given message kind and hands its ownership to the
 * caller, so no parser state is shared between benchmarks.
 */
#include "bench/support/BenchParsers.h"

#include "bench/support/BenchMessages.h"
#include "parsing/QueryAccountParser.h"
#include "parsing/SessionParser.h"
#include "parsing/OrderImageParser.h"
#include "parsing/PositionParser.h"

std::unique_ptr<CReplyParser> KxBenchParser(int kind) {
    switch (kind) {
        case kBenchOrderImage:
            return std::make_unique<COrderImageParser>();
        case kBenchPositionPage:
            return std::make_unique<CPositionParser>();
        case kBenchAccountSummary:
            return std::make_unique<CQueryAccountParser>();
        case kBenchSessionReply:
            return std::make_unique<CSessionParser>();
        // A number outside the enum gives null, which callers must not dereference.
        default:
            return nullptr;
    }
}
