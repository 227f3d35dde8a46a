#pragma once

// What every example shares: the engine, logged in to the servers named on
// the command line, and the waits for order images. Each example is then
// only about its own kind of order.
//
// Usage of every example: EXAMPLE SSM_PORT ITS_PORT (servers on 127.0.0.1,
// user "demo", the password in the environment variable KX_PASSWORD).
#include <kestrix/Kestrix.h>

#include <string>
#include <vector>

class ExampleSession {
public:
    ExampleSession() = default;
    ~ExampleSession();  // logs out and stops the engine
    ExampleSession(const ExampleSession&) = delete;
    ExampleSession& operator=(const ExampleSession&) = delete;

    // Starts the engine and logs in; prints why not and returns false.
    bool Open(int argc, char** argv);
    CKestrix& Engine() { return m_engine; }
    // The account the session reply named (tag 191).
    const CString& Account() const { return m_account; }

    // Sends an order request that places `count` orders and waits until they
    // are in the book; their numbers in the order the book lists them.
    // Prints the server's rejection and returns false when it refused.
    bool Place(CAction& request, int count, std::vector<std::string>& numbers);
    // A working order to act on: buy 1 FUTA at 4480.00, a limit order (the
    // limit_order example spells it out); its number in orderNo.
    bool PlaceWorkingOrder(std::string& orderNo);
    // Waits until orderNo's image shows status (as order images carry it).
    bool WaitForStatus(const std::string& orderNo, const char* status);
    // One line per order: number, contract, side, quantity, price, status.
    void PrintBook();

private:
    CKestrix m_engine;
    CString m_account;
    CString m_user;
    bool m_started = false;
    bool m_loggedIn = false;
};
