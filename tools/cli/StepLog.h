#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "tools/cli/EngineSession.h"

// The demo's steps: each prints one line with its outcome and how long it
// took, then what it has to show (tables); the first failed step says what
// failed and ends the run.
class StepLog {
public:
    explicit StepLog(FILE* out) : m_out(out) {}
    // false when the step failed (and every later Run does nothing).
    bool Run(const std::string& name, const std::function<Outcome()>& step);
    bool Failed() const { return m_failed; }

private:
    FILE* m_out;
    bool m_failed = false;
};
