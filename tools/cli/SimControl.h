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
    // Sends command as one line and reads its answer, without the line end.
    // false with error set when the command is not one line, or the
    // simulator closed the connection or gave no answer in time.
    bool Ask(const std::string& command, std::string& answer, std::string& error);
    // True for an "error ..." answer (the command was refused).
    static bool Refused(const std::string& answer);

private:
    bool ReadLine(std::string& line, std::string& error);
    void Close();

    int m_fd = -1;
    std::string m_pending;  // bytes read past the last answer
};
