// The composer on arbitrary host values. The input picks a request (the first
// two bytes), the field that gets the bytes (the third: which field, and
// whether any field or a condition field), and the rest is put inside that
// field's value. Whatever it is, the request is either refused (nothing to
// send) or has exactly the lines and tokens of its template, with the value
// carried whole.
#include <string>
#include <string_view>
#include <vector>

#include "engine/ProtocolHandler.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/support/RequestCases.h"

namespace {

using kxtest::ComposeCase;
using kxtest::FieldValues;

const std::vector<const ComposeCase*>& AllCases() {
    static const std::vector<const ComposeCase*> cases = [] {
        std::vector<const ComposeCase*> all;
        for (const auto* table : {&kxtest::LineRequestCases(), &kxtest::ConditionalOrderCases()})
            for (const ComposeCase& c : *table) all.push_back(&c);
        return all;
    }();
    return cases;
}

// Tokens per line; a line is what comes before each "\n".
std::vector<size_t> Shape(std::string_view text) {
    std::vector<size_t> shape;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
        const std::string_view line = text.substr(start, end - start);
        size_t tokens = 1;
        for (char ch : line) tokens += ch == '|' ? 1 : 0;
        shape.push_back(tokens);
    }
    return shape;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const ComposeCase& c = *AllCases()[(data[0] | data[1] << 8) % AllCases().size()];
    const auto scope = (data[2] & 0x80) != 0 ? FieldValues::Scope::Condition : FieldValues::Scope::Any;
    const std::string poison(reinterpret_cast<const char*>(data) + 3, size - 3);

    // How many fields of the scope the request has.
    FieldValues clean;
    c.make(clean);
    const int fields = clean.Count(scope);
    if (fields == 0) return 0;

    FieldValues values(poison, scope, (data[2] & 0x7f) % fields);
    auto action = c.make(values);
    CDataStore store;
    static CProtocolHandler handler;  // composing keeps no state between requests
    const CString text = handler.ComposeRequest(*action, store);
    if (text.IsEmpty()) return 0;  // refused

    const std::string_view composed = text.View();
    KX_FUZZ_CHECK(!composed.empty() && composed.back() == '\n');
    KX_FUZZ_CHECK(Shape(composed) == Shape(c.expected));
    KX_FUZZ_CHECK(composed.find('\r') == std::string_view::npos);
    KX_FUZZ_CHECK(composed.find(poison + "x") != std::string_view::npos);
    return 0;
}
