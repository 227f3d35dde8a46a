#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "kestrix/Kestrix.h"

namespace kxtest {

// One event as the hook saw it (text copied).
struct SeenEvent {
    KxEvent event;
    std::string text;
};

// An engine's event hook that keeps every event, for tests to wait on.
class EventRecorder {
public:
    // Registers the recorder as engine's hook.
    void Attach(CKestrix& engine);
    static void Hook(const KxEvent* event, void* context);

    std::vector<SeenEvent> Events();
    // Events of one kind.
    std::vector<SeenEvent> OfKind(int kind);
    // Waits until an event matching match was seen (true) or timeoutMs passed.
    bool WaitFor(const std::function<bool(const KxEvent&)>& match, int timeoutMs = 20000);
    bool WaitForKind(int kind, int timeoutMs = 20000);
    void Clear();

    // Sets what runs on the worker thread inside the hook, after the event is
    // kept (null: nothing). Safe while the hook runs on another thread.
    void SetInside(std::function<void(const KxEvent&)> inside);

private:
    std::mutex m_lock;
    std::condition_variable m_seen;
    std::vector<SeenEvent> m_events;              // m_lock
    std::function<void(const KxEvent&)> m_inside;  // m_lock (copied out before it runs)
};

// Threads and open file descriptors of this process, from /proc.
int ThreadCount();
int OpenFdCount();

}  // namespace kxtest
