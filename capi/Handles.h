#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "capi/ActionTable.h"
#include "kestrix/Kestrix.h"
#include "kestrix/kestrix_c.h"

// What the C interface's opaque handles are.

// The mark of a live action or snapshot, and what its free leaves: a handle
// used after its free is found while its memory is not yet reused. Atomic,
// so the store in the destructor is never dropped as dead.
constexpr uint32_t kKxLiveAction = 0x4b584143;    // "KXAC"
constexpr uint32_t kKxLiveSnapshot = 0x4b58534e;  // "KXSN"
constexpr uint32_t kKxFreedHandle = 0x46524545;   // "FREE"

template <uint32_t kLive>
struct KxCMark {
    std::atomic<uint32_t> value{kLive};
    KxCMark() = default;
    KxCMark(const KxCMark&) = delete;
    KxCMark& operator=(const KxCMark&) = delete;
    ~KxCMark() { value.store(kKxFreedHandle, std::memory_order_relaxed); }
    bool Live() const { return value.load(std::memory_order_relaxed) == kLive; }
};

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

// The failure for a handle that is not live: KX_E_ARGUMENT for null, else
// KX_E_BAD_HANDLE; what names the kind of handle.
int KxCNotLive(const void* handle, const char* what);

// The live engines (capi/EngineRegistry.cpp): kx_engine_create enters each,
// kx_engine_destroy removes it.
void KxCEnterEngine(kx_engine* engine);
// False when engine was not live (destroyed already, or never made).
bool KxCLeaveEngine(kx_engine* engine);
// Marks engine as being destroyed; false when it is not live, or when
// another destroy began first.
bool KxCCloseEngine(kx_engine* engine);

// Holds an engine for one call of this interface: a live engine, counted in
// its callsInside while the registry's lock is held, so kx_engine_destroy,
// which removes it under that lock before it waits for the count, never
// frees it under a call. False (and nothing of the engine to be touched) for
// null, a handle that is not live, or an engine being destroyed; Fail()
// records why and returns the result to give.
class KxCEngineUse {
public:
    explicit KxCEngineUse(kx_engine* handle);
    ~KxCEngineUse() {
        if (m_counted) m_handle->callsInside.fetch_sub(1);
    }
    KxCEngineUse(const KxCEngineUse&) = delete;
    KxCEngineUse& operator=(const KxCEngineUse&) = delete;
    explicit operator bool() const { return m_state == kUsable; }

    // KX_E_ARGUMENT, KX_E_BAD_HANDLE or KX_E_STOPPED, with the reason recorded.
    int Fail() const;
    // The reason Fail records.
    const char* Reason() const;
    // What a blocking call gives: stopped for an engine being destroyed, else refused.
    int Outcome() const { return m_state == kClosing ? KX_STOPPED : KX_REFUSED; }

private:
    enum State { kUsable, kNull, kNotLive, kClosing };
    kx_engine* m_handle;
    State m_state = kNull;
    bool m_counted = false;
};

struct kx_action {
    KxCMark<kKxLiveAction> mark;
    const KxCActionType* type = nullptr;
    std::unique_ptr<CAction> action;
    // The text kx_action_get gave for each number field read, one per field, so
    // reading one never changes the text given for another.
    std::map<const KxCField*, std::string> numberTexts;
};

// A family's rows as text, row after row; the column names are static texts.
struct kx_snapshot {
    KxCMark<kKxLiveSnapshot> mark;
    std::vector<const char*> columns;
    std::vector<CString> cells;  // rows * columns.size()
    int id = 0;
};

// Whether action and snapshot are live handles (not null, not freed).
inline bool KxCLive(const kx_action* action) { return action != nullptr && action->mark.Live(); }
inline bool KxCLive(const kx_snapshot* snapshot) { return snapshot != nullptr && snapshot->mark.Live(); }
