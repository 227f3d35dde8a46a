/*
 * Shows a spinner from a thread of its own while the engine reports a blocking call. The hook only
 * changes the busy flag under the mutex and wakes that thread; frames are written and erased under
 * the same mutex, so the two never mix on the screen.
 */
#include "tools/cli/BusySpinner.h"

#include <kestrix/Kestrix.h>
#include <unistd.h>

#include <chrono>

BusySpinner::BusySpinner(FILE* out) : m_out(out), m_draw(isatty(fileno(out)) != 0) {
    if (m_draw) m_thread = std::thread([this] { Draw(); });
    // Registered even when nothing is drawn, so that CallsSeen still counts.
    CKestrix::SetBusyCursorHook(&BusySpinner::Hook, this);
}

BusySpinner::~BusySpinner() {
    // The hook goes first, because the engine holds a bare pointer to this object.
    CKestrix::SetBusyCursorHook(nullptr, nullptr);
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

int BusySpinner::CallsSeen() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_calls;
}

void BusySpinner::Hook(int busy, void* context) { static_cast<BusySpinner*>(context)->SetBusy(busy != 0); }

void BusySpinner::SetBusy(bool busy) {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Only the change from idle to busy counts; a repeated busy report adds nothing.
        if (busy && !m_busy) ++m_calls;
        m_busy = busy;
        // Gone before the call returns: its result is printed where the
        // spinner stood.
        if (!busy) EraseLocked();
    }
    m_changed.notify_all();
}

void BusySpinner::EraseLocked() {
    if (!m_shown) return;
    std::fputs("\r  \r", m_out);
    std::fflush(m_out);
    m_shown = false;
}

void BusySpinner::Draw() {
    static const char kFrames[] = "|/-\\";
    std::unique_lock<std::mutex> lock(m_mutex);
    int frame = 0;
    while (!m_ending) {
        if (!m_busy) {
            m_changed.wait(lock);
            // A call that answers at once shows no spinner at all.
            if (m_busy) m_changed.wait_for(lock, std::chrono::milliseconds(100));
            continue;
        }
        std::fprintf(m_out, "\r%c ", kFrames[frame++ % 4]);
        std::fflush(m_out);
        m_shown = true;
        m_changed.wait_for(lock, std::chrono::milliseconds(100));
    }
    EraseLocked();
}
