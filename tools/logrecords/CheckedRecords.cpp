/*
 * Stands between the log reader and the code that uses the lines, and lets through only records
 * that look like stamped text. The shape test serves as the check on the key, since a wrong key
 * yields bytes that hardly ever match it. SetFileName, the records and FinishFile have to come in
 * that order for each file, as the count of unreadable records belongs to one file while the flags
 * behind the exit status last for the whole run.
 */
#include "tools/logrecords/CheckedRecords.h"

namespace {

// The stamp's fixed shape: d = a digit, anything else stands for itself.
constexpr std::string_view kStampShape = "dddd-dd-dd dd:dd:dd(";

}  // namespace

bool CheckedRecords::IsStampedText(std::string_view line) {
    if (line.size() < kStampShape.size()) return false;
    for (size_t i = 0; i < kStampShape.size(); ++i) {
        bool digit = line[i] >= '0' && line[i] <= '9';
        // Only the shape is tested, not the ranges, so "9999-99-99 99:99:99(" passes.
        if (kStampShape[i] == 'd' ? !digit : line[i] != kStampShape[i]) return false;
    }
    for (char c : line) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
        // control characters, so non-ASCII text would be refused.
        auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t' && c != '\r' && c != '\n') || u == 0x7f) return false;
    }
    return true;
}

void CheckedRecords::SetFileName(const std::string& name) {
    m_fileName = name;
    m_unreadableInFile = 0;
}

void CheckedRecords::FinishFile() {
    // With 5 unreadable records, OnRecord lists 3 and this line reports the other 2.
    if (m_unreadableInFile <= kListedUnreadable) return;
    std::fflush(m_out);
    std::fprintf(m_err, "%s: %s: %llu more records that are not text under the key (wrong key or damaged)\n",
                 m_program, m_fileName.c_str(), static_cast<unsigned long long>(m_unreadableInFile - kListedUnreadable));
}

void CheckedRecords::OnRecord(uint64_t offset, std::string_view line) {
    if (!IsStampedText(line)) {
        m_unreadable = true;
        if (++m_unreadableInFile > kListedUnreadable) return;
        std::fflush(m_out);
        std::fprintf(m_err, "%s: %s: wrong key or damaged record at byte %llu%s\n", m_program, m_fileName.c_str(),
                     static_cast<unsigned long long>(offset),
                     m_unreadableInFile == kListedUnreadable ? " (more such records are counted, not listed)" : "");
        return;
    }
    ++m_readable;
    m_use(offset, line);
}

void CheckedRecords::OnDamage(uint64_t offset, std::string_view reason) {
    std::fflush(m_out);
    // The reason is a string_view that need not end in a zero byte, hence the explicit length.
    std::fprintf(m_err, "%s: %s: damaged record at byte %llu: %.*s\n", m_program, m_fileName.c_str(),
                 static_cast<unsigned long long>(offset), static_cast<int>(reason.size()), reason.data());
}
