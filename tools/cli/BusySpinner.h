#pragma once

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

// The busy indicator around the engine's blocking calls: registered as the
// engine's busy hook, it turns a spinner on the terminal while a call waits.
// When the output is not a terminal it draws nothing.
class BusySpinner {
public:
    explicit BusySpinner(FILE* out);
    ~BusySpinner();  // unregisters the hook and ends the drawing thread
    BusySpinner(const BusySpinner&) = delete;
    BusySpinner& operator=(const BusySpinner&) = delete;

    // How many blocking calls have started since construction.
    int CallsSeen();

private:
    static void Hook(int busy, void* context);
    void SetBusy(bool busy);
    void Draw();
    void EraseLocked();  // m_mutex held

    FILE* m_out;
    const bool m_draw;
    std::mutex m_mutex;  // guards everything below
    std::condition_variable m_changed;
    bool m_busy = false;
    bool m_ending = false;
    bool m_shown = false;  // a spinner frame is on the screen
    int m_calls = 0;
    std::thread m_thread;
};
