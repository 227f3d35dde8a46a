/*
 * Records what a connection reports so that a test can check it later, and ignores received data
 * and log lines. Reports are appended in arrival order under one mutex, so they may come from a
 * different thread than the reader's.
 */
#pragma once

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "transport/ConnectionOwner.h"

// An owner that keeps the connection changes and stalls it is told of.
class ReportingOwner : public IConnectionOwner {
public:
    struct Change {
        int connection;
        int state;
        int cause;
    };
    void QueueReceived(int, const CString&) override {}
    // Stays false even after RequestStop, so this owner does not end a connection's work by
    // itself.
    bool StopRequested() override { return false; }
    void RequestStop(bool) override {}
    void Log(const char*, const char*) override {}
    void ConnectionChanged(int connectionId, int state, int cause) override {
        std::lock_guard<std::mutex> guard(lock);
        changes.push_back(Change{connectionId, state, cause});
    }
    void SendStalled(int connectionId, size_t unsent) override {
        std::lock_guard<std::mutex> guard(lock);
        stalls.emplace_back(connectionId, unsent);
    }
    std::vector<Change> Changes() {
        // The copy is made under the lock, so later reports do not disturb the caller's list.
        std::lock_guard<std::mutex> guard(lock);
        return changes;
    }
    std::vector<std::pair<int, size_t>> Stalls() {
        std::lock_guard<std::mutex> guard(lock);
        return stalls;
    }

private:
    std::mutex lock;
    std::vector<Change> changes;                // lock
    std::vector<std::pair<int, size_t>> stalls;  // lock
};
