#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "capi/ActionTable.h"
#include "kestrix/Kestrix.h"
#include "kestrix/kestrix_c.h"

// What the C interface's opaque handles are.

// The host's C event hook and its context.
struct KxCHook {
    kx_event_hook hook = nullptr;
    void* context = nullptr;
};

struct kx_engine {
    // A leaf lock: held only to copy or replace hook, never while the host's
    // hook or the engine is called. Declared before the engine so that it
    // outlives the engine's threads, which may still deliver events while the
    // engine is destroyed.
    std::mutex hookLock;
    KxCHook hook;                 // hookLock
    bool hookRegistered = false;  // hookLock: the engine calls this interface's relay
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
