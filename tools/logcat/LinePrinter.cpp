#include "tools/logcat/LinePrinter.h"

void LinePrinter::OnRecord(uint64_t, std::string_view line) {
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
