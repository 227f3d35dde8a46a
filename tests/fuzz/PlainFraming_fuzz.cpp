// Plain-mode framing of a byte stream. The input gives up to 15 cut points
// (first byte: how many, then two bytes each) and the stream itself. Cut into
// receives at those points or delivered whole, the stream yields the same
// messages in the same order, each item made of whole messages, and nothing
// is lost: the items together are the stream, with CR LF after a tail the
// close gave up.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/FuzzTarget.h"
#include "transport/PlainFramer.h"

namespace {

struct Framed {
    std::vector<std::string> messages;
    std::string joined;  // every item, in order
    bool overflow = false;
};

void Take(const CString& item, Framed& out) {
    const std::string_view text = item.View();
    KX_FUZZ_CHECK(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n");
    out.joined.append(text);
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string_view::npos; start = end + 2)
        out.messages.emplace_back(text.substr(start, end - start));
}

Framed Frame(std::string_view stream, const std::vector<size_t>& cuts) {
    CPlainFramer framer;
    Framed out;
    CString item;
    size_t from = 0;
    std::vector<size_t> ends = cuts;
    ends.push_back(stream.size());
    for (size_t to : ends) {
        const CPlainFramer::Outcome outcome = framer.Push(stream.substr(from, to - from), item);
        if (outcome == CPlainFramer::kOverflow) out.overflow = true;
        if (outcome != CPlainFramer::kNothing)
            Take(item, out);
        else
            KX_FUZZ_CHECK(item.IsEmpty());
        from = to;
    }
    if (framer.Flush(item)) Take(item, out);
    KX_FUZZ_CHECK(framer.TailSize() == 0);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t count = data[0] % 16;
    if (size < 1 + 2 * count) return 0;
    const std::string_view stream(reinterpret_cast<const char*>(data) + 1 + 2 * count, size - 1 - 2 * count);
    std::vector<size_t> cuts;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = (data[1 + 2 * i] | data[2 + 2 * i] << 8) % (stream.size() + 1);
        cuts.push_back(at);
    }
    std::sort(cuts.begin(), cuts.end());

    const Framed whole = Frame(stream, {});
    const Framed cut = Frame(stream, cuts);
    if (whole.overflow || cut.overflow) return 0;  // a give-up point depends on the cuts
    KX_FUZZ_CHECK(cut.messages == whole.messages);
    KX_FUZZ_CHECK(cut.joined == whole.joined);
    std::string expected(stream);
    if (!expected.empty() && !expected.ends_with("\r\n")) expected += "\r\n";
    KX_FUZZ_CHECK(whole.joined == expected);
    return 0;
}
