// The log reader on arbitrary file bytes. The first byte sets the size of the
// pieces the file arrives in; the rest is the file. Read in pieces or whole,
// the reader tells the same records and the same damage at the same offsets,
// in file order, and every byte is accounted for.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "logging/EncryptedLog.h"
#include "logging/LogReader.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

struct Event {
    bool damage;
    uint64_t offset;
    std::string text;
    bool operator==(const Event&) const = default;
};

class Recorder : public CLogRecordSink {
public:
    void OnRecord(uint64_t offset, std::string_view line) override {
        events.push_back({false, offset, std::string(line)});
    }
    void OnDamage(uint64_t offset, std::string_view reason) override {
        events.push_back({true, offset, std::string(reason)});
    }
    std::vector<Event> events;
};

const CBlowfishCipher& Cipher() {
    static const CBlowfishCipher cipher = [] {
        CBlowfishCipher c;
        c.SetKey(reinterpret_cast<const unsigned char*>(CCipherLog::kDefaultKey), std::strlen(CCipherLog::kDefaultKey));
        return c;
    }();
    return cipher;
}

std::vector<Event> Read(std::string_view file, size_t piece) {
    CLogReader reader(Cipher());
    Recorder recorder;
    for (size_t at = 0; at < file.size(); at += piece) reader.Feed(file.substr(at, piece), recorder);
    KX_FUZZ_CHECK(reader.Offset() == file.size());
    reader.Finish(recorder);
    KX_FUZZ_CHECK(reader.DamageFound() ==
                  (std::find_if(recorder.events.begin(), recorder.events.end(),
                                [](const Event& e) { return e.damage; }) != recorder.events.end()));
    return recorder.events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = 1 + data[0] % 64;
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);

    const std::vector<Event> whole = Read(file, file.size() + 1);
    KX_FUZZ_CHECK(Read(file, piece) == whole);
    for (size_t i = 0; i < whole.size(); ++i) {
        KX_FUZZ_CHECK(whole[i].offset < file.size());
        if (i > 0) KX_FUZZ_CHECK(whole[i].offset > whole[i - 1].offset);
        if (!whole[i].damage) KX_FUZZ_CHECK(whole[i].text.find('\0') == std::string::npos);
    }
    return 0;
}
