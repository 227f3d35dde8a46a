#include "tools/logcat/LinePrinter.h"

namespace {

// The stamp's fixed shape: d = a digit, anything else stands for itself.
constexpr std::string_view kStampShape = "dddd-dd-dd dd:dd:dd(";

}  // namespace

bool LinePrinter::IsStampedText(std::string_view line) {
    if (line.size() < kStampShape.size()) return false;
    for (size_t i = 0; i < kStampShape.size(); ++i) {
        bool digit = line[i] >= '0' && line[i] <= '9';
        if (kStampShape[i] == 'd' ? !digit : line[i] != kStampShape[i]) return false;
    }
    for (char c : line) {
        auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t' && c != '\r' && c != '\n') || u == 0x7f) return false;
    }
    return true;
}

void LinePrinter::SetFileName(const std::string& name) {
    m_fileName = name;
    m_unreadableInFile = 0;
}

void LinePrinter::FinishFile() {
    if (m_unreadableInFile <= kListedUnreadable) return;
    std::fflush(m_out);
    std::fprintf(m_err, "kestrix-logcat: %s: %llu more records that are not text under the key (wrong key or damaged)\n",
                 m_fileName.c_str(), static_cast<unsigned long long>(m_unreadableInFile - kListedUnreadable));
}

void LinePrinter::OnRecord(uint64_t offset, std::string_view line) {
    if (!IsStampedText(line)) {
        m_unreadable = true;
        if (++m_unreadableInFile > kListedUnreadable) return;
        std::fflush(m_out);
        std::fprintf(m_err, "kestrix-logcat: %s: wrong key or damaged record at byte %llu%s\n", m_fileName.c_str(),
                     static_cast<unsigned long long>(offset),
                     m_unreadableInFile == kListedUnreadable ? " (more such records are counted, not listed)" : "");
        return;
    }
    if (!m_grep.empty() && line.find(m_grep) == std::string_view::npos) return;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    std::fwrite(line.data(), 1, line.size(), m_out);
    std::fputc('\n', m_out);
}

void LinePrinter::OnDamage(uint64_t offset, std::string_view reason) {
    std::fflush(m_out);  // keeps the report next to the lines around it on a shared terminal
    std::fprintf(m_err, "kestrix-logcat: %s: damaged record at byte %llu: %.*s\n", m_fileName.c_str(),
                 static_cast<unsigned long long>(offset), static_cast<int>(reason.size()), reason.data());
}
