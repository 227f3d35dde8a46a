// One request line as a client sends it: an optional service prefix ("ITS", "ORD", "DDS"), a verb
// and tag/value pairs. The line is taken apart once; handlers look values up by tag.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kxsim {

class RequestLine {
public:
    static RequestLine Parse(std::string_view line);

    const std::string& Text() const { return text_; }
    const std::string& Prefix() const { return prefix_; }
    // The verb as sent, and lower-cased for lookup ("Customquery" -> "customquery").
    const std::string& Verb() const { return verb_; }
    const std::string& Key() const { return key_; }
    bool Has(int tag) const;
    // The last value sent under `tag`, or "" when it is absent.
    std::string Value(int tag) const;

private:
    std::string text_;
    std::string prefix_;
    std::string verb_;
    std::string key_;
    std::vector<std::pair<int, std::string>> pairs_;
};

}  // namespace kxsim
