/*
 * Times the demo's steps and prints each result; after a failure m_failed stays set and later
 * steps are not called.
 */
#include "tools/cli/StepLog.h"

#include <chrono>

bool StepLog::Run(const std::string& name, const std::function<Outcome()>& step) {
    if (m_failed) return false;
    auto start = std::chrono::steady_clock::now();
    Outcome outcome = step();
    long ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    if (outcome.ok) {
        std::fprintf(m_out, "[ ok ] %5ld ms  %s%s%s\n", ms, name.c_str(), outcome.what.empty() ? "" : ": ",
                     outcome.what.c_str());
    } else {
        std::fprintf(m_out, "[FAIL] %5ld ms  %s: %s\n", ms, name.c_str(), outcome.what.c_str());
        m_failed = true;
    }
    if (outcome.ok && !outcome.shown.empty()) std::fprintf(m_out, "%s\n", outcome.shown.c_str());
    // Flushed per step, so progress shows while the next one runs, even when out is a pipe.
    std::fflush(m_out);
    return outcome.ok;
}
