/*
 * Keeps each engine event under one mutex and wakes the tests waiting for it; separate helpers
 * count the process's threads and descriptors. Hook is static and gets its recorder back from the
 * context pointer, so the recorder must outlive the engine's use of the hook.
 */
#include "tests/support/EventRecorder.h"

#include <chrono>
#include <filesystem>

namespace kxtest {

void EventRecorder::Attach(CKestrix& engine) { engine.SetEventHook(&EventRecorder::Hook, this); }

void EventRecorder::Hook(const KxEvent* event, void* context) {
    auto* self = static_cast<EventRecorder*>(context);
    std::function<void(const KxEvent&)> inside;
    {
        std::lock_guard<std::mutex> guard(self->m_lock);
        self->m_events.push_back(SeenEvent{*event, event->text});
        // The text now lives in the owned string beside the event, so the kept copy doesn't rely
        // on the engine's buffer after the hook returns.
        self->m_events.back().event.text = "";
        inside = self->m_inside;
    }
    self->m_seen.notify_all();
    // Runs with the lock released, so the callback may call Events, Clear or SetInside without
    // deadlock.
    if (inside) inside(*event);
}

void EventRecorder::SetInside(std::function<void(const KxEvent&)> inside) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_inside = std::move(inside);
}

std::vector<SeenEvent> EventRecorder::Events() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_events;
}

std::vector<SeenEvent> EventRecorder::OfKind(int kind) {
    std::vector<SeenEvent> found;
    for (const SeenEvent& seen : Events()) {
        if (seen.event.kind == kind) found.push_back(seen);
    }
    return found;
}

bool EventRecorder::WaitFor(const std::function<bool(const KxEvent&)>& match, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_lock);
    // The scan starts at the first kept event, so one that arrived before the call counts too;
    // call Clear beforehand to wait for a new one.
    return m_seen.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (const SeenEvent& seen : m_events) {
            if (match(seen.event)) return true;
        }
        return false;
    });
}

bool EventRecorder::WaitForKind(int kind, int timeoutMs) {
    return WaitFor([kind](const KxEvent& event) { return event.kind == kind; }, timeoutMs);
}

void EventRecorder::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.clear();
}

namespace {

int Entries(const char* folder) {
    int count = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(folder, error); !error && it != std::filesystem::directory_iterator();
         it.increment(error))
        ++count;
    return count;
}

}  // namespace

int ThreadCount() { return Entries("/proc/self/task"); }
// The scan holds a descriptor of its own on the folder, which is counted as well.
int OpenFdCount() { return Entries("/proc/self/fd"); }

}  // namespace kxtest
