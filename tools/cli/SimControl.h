#pragma once

#include <string>

// A connection to a running kestrix-sim's control port on this machine
// (127.0.0.1 only): one command line out, its one answer line back.
class SimControl {
public:
    SimControl() = default;
    ~SimControl();
    SimControl(const SimControl&) = delete;
    SimControl& operator=(const SimControl&) = delete;

    // false with error set when nothing listens on the port.
    bool Connect(int port, std::string& error);
    bool Connected() const { return m_fd >= 0; }
    // Whether Ask connects again, to the port of the last Connect, when it
    // finds the connection closed (a simulator restarted on the same control
    // port): it tries for up to reconnectMs before it gives up. Off by
    // default: a closed connection stays closed.
    void SetReconnect(int reconnectMs) { m_reconnectMs = reconnectMs; }
    // How many times Ask connected again.
    int Reconnects() const { return m_reconnects; }
    // Sends command as one line and reads its answer, without the line end.
    // false with error set when the command is not one line, or the
    // simulator closed the connection or gave no answer in time. A command
    // is sent again only when it could not have reached the simulator: the
    // connection was found closed before it went out.
    bool Ask(const std::string& command, std::string& answer, std::string& error);
    // True for an "error ..." answer (the command was refused).
    static bool Refused(const std::string& answer);

private:
    bool ReadLine(std::string& line, std::string& error);
    void Close();
    // Whether the open connection was closed by the simulator (nothing to
    // read but its end); closes it here too when it was.
    bool FoundClosed();
    // With reconnecting on: a closed connection opened again.
    bool Reopen(std::string& error);

    int m_fd = -1;
    int m_port = 0;
    int m_reconnectMs = 0;
    int m_reconnects = 0;
    std::string m_pending;  // bytes read past the last answer
};
