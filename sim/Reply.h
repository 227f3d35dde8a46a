// Builder of one reply message: name, optional header token, tag/value pairs, each token closed by
// "|", and the message ended by CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kxsim {

class Reply {
public:
    explicit Reply(std::string_view name);
    Reply& Header(std::string_view token);
    Reply& Tag(int tag, std::string_view value);
    Reply& Tag(int tag, int64_t value);
    Reply& Tag(int tag, const char* value) { return Tag(tag, std::string_view(value)); }
    Reply& Tag(int tag, const std::string& value) { return Tag(tag, std::string_view(value)); }
    std::string Str() const { return text_ + "\r\n"; }

private:
    std::string text_;
};

}  // namespace kxsim
