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
    // Calls of this interface inside the engine now (KxCEngineUse), and
    // whether kx_engine_destroy began: it waits for the calls to leave
    // before it frees anything they use.
    std::atomic<int> callsInside{0};
    std::atomic<bool> closing{false};
};

// Holds an engine for one call of this interface. False (and nothing of the
// engine to be touched) once kx_engine_destroy began. Counting before
// looking at closing, as destroy sets closing before it reads the count:
// one of the two always sees the other.
class KxCEngineUse {
public:
    explicit KxCEngineUse(kx_engine& handle) : m_handle(handle) {
        m_handle.callsInside.fetch_add(1);
        m_usable = !m_handle.closing.load();
    }
    ~KxCEngineUse() { m_handle.callsInside.fetch_sub(1); }
    KxCEngineUse(const KxCEngineUse&) = delete;
    KxCEngineUse& operator=(const KxCEngineUse&) = delete;
    explicit operator bool() const { return m_usable; }

    // What a call says when its engine is being destroyed.
    static constexpr const char* kClosing = "the engine is being destroyed";

private:
    kx_engine& m_handle;
    bool m_usable;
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
