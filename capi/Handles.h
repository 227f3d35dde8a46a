#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "capi/ActionTable.h"
#include "kestrix/Kestrix.h"
#include "kestrix/kestrix_c.h"

// What the C interface's opaque handles are.

struct kx_engine {
    CKestrix engine;
    // Set by a start that worked, cleared by stop: a call on an engine that is
    // not started is refused as stopped without reaching the engine.
    std::atomic<bool> started{false};
};

struct kx_action {
    const KxCActionType* type = nullptr;
    std::unique_ptr<CAction> action;
    std::string numberText;  // the text kx_action_get gave for a number field
};

// A family's rows as text, row after row; the column names are static texts.
struct kx_snapshot {
    std::vector<const char*> columns;
    std::vector<CString> cells;  // rows * columns.size()
    int id = 0;
};
