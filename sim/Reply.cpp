/*
 * Grows one string token by token, closing each with a bar as it is added, so the order of calls
 * is the order on the wire.
 */
#include "sim/Reply.h"

namespace kxsim {

Reply::Reply(std::string_view name) : text_(name) { text_ += '|'; }

Reply& Reply::Header(std::string_view token) {
    text_ += token;
    text_ += '|';
    return *this;
}

Reply& Reply::Tag(int tag, std::string_view value) {
    text_ += std::to_string(tag);
    text_ += '|';
    text_ += value;
    text_ += '|';
    return *this;
}

Reply& Reply::Tag(int tag, int64_t value) { return Tag(tag, std::to_string(value)); }

}  // namespace kxsim
