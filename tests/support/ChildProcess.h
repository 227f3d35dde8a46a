#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Runs a program with its standard output and error sent to files.
class ChildProcess {
public:
    // inPath: what the program reads as its standard input.
    ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& outPath,
                 const std::string& errPath, const std::string& inPath = "/dev/null");
    ~ChildProcess();  // ends the program if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // Waits for the end; the exit status, or -1 when it ended by a signal.
    int Wait();
    // Asks the program to end (SIGTERM) and waits.
    void Stop();
    // Ends the program at once (SIGKILL: nothing of it runs any more) and waits.
    void Kill();

private:
    pid_t m_pid = -1;
};

// What a finished run printed and how it ended.
struct RunResult {
    int status;
    std::string out;
    std::string err;
};

// Runs program to its end; its output goes through files in folder.
RunResult RunToEnd(const std::string& program, const std::vector<std::string>& args, const std::string& folder);
// The same with input as the program's standard input.
RunResult RunWithInput(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                       const std::string& input);
