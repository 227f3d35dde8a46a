/*
 * Splits a line at its bars and takes tokens off the front: a known prefix if there is one, then
 * the verb, then the pairs. Parse has no failure result, so an empty line simply yields an empty
 * verb and no pairs.
 */
#include "sim/RequestLine.h"

#include "sim/SimText.h"

namespace kxsim {

RequestLine RequestLine::Parse(std::string_view line) {
    RequestLine request;
    request.text_ = std::string(line);
    std::vector<std::string_view> tokens = SimText::SplitBars(line);
    size_t next = 0;
    if (!tokens.empty() && (tokens[0] == "ITS" || tokens[0] == "ORD" || tokens[0] == "DDS")) {
        request.prefix_ = std::string(tokens[0]);
        next = 1;
    }
    if (next < tokens.size()) {
        request.verb_ = std::string(tokens[next]);
        request.key_ = SimText::Lower(tokens[next]);
        ++next;
    }
    // A last tag without a value is dropped. A tag that is not a number from 0 to 1000000 is
    // stored as -1 with its value, so the pairs after it stay aligned.
    for (; next + 1 < tokens.size(); next += 2) {
        int64_t tag = -1;
        if (!SimText::ParseInt(tokens[next], tag) || tag < 0 || tag > 1000000) tag = -1;
        request.pairs_.emplace_back(static_cast<int>(tag), std::string(tokens[next + 1]));
    }
    return request;
}

bool RequestLine::Has(int tag) const {
    for (const auto& pair : pairs_) {
        if (pair.first == tag) return true;
    }
    return false;
}

std::string RequestLine::Value(int tag) const {
    std::string value;
    for (const auto& pair : pairs_) {
        if (pair.first == tag) value = pair.second;
    }
    return value;
}

}  // namespace kxsim
