// Events and reconnecting: after a drop the engine logs in again on its own and reloads the book.
// Usage: kestrix-example-reconnect SSM_PORT ITS_PORT (user "demo", password in KX_PASSWORD).
#include <kestrix/Kestrix.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

std::atomic<int> reconciled{-1};

void OnEvent(const KxEvent* event, void*) {  // on the engine's worker thread
    if (event->kind == kKxEventConnection && event->state == 3 && event->reason != kKxReasonStopped)
        std::printf("connection %d lost (reason %d)\n", event->connection, event->reason);
    if (event->kind == kKxEventReconnecting) std::printf("attempt %d in %d ms\n", event->attempt, event->delayMs);
    if (event->kind == kKxEventReconciled) reconciled = event->count;
    std::fflush(stdout);
}

int main(int argc, char** argv) {
    const char* password = std::getenv("KX_PASSWORD");
    if (argc < 3 || password == nullptr) return 2;
    CKestrix engine;
    engine.Start(0);
    engine.SetEventHook(OnEvent, nullptr);                // before Login: it sees the connections come up
    engine.SetReconnectPolicy({1, 200, 5000, 20, 0, "DEMO001"});  // back-off 200 ms doubling to 5 s, 20% jitter
    CAction_CreatSession login;
    login.m_userId = "demo", login.m_password = password;
    if (engine.Login(login, "127.0.0.1", std::atoi(argv[1]), "127.0.0.1", std::atoi(argv[2]), "", 0) != 1) return 1;
    std::printf("logged in\n");
    std::fflush(stdout);
    for (int i = 0; i < 300 && reconciled < 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::printf("reconciled: %d live orders\n", reconciled.load());
    engine.StopNet();
    engine.Stop();
    return reconciled < 0 ? 1 : 0;
}
