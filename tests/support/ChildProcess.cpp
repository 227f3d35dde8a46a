/*
 * Spawns a program with its three standard streams bound to files and holds its pid until it is
 * waited for. Stop() and Kill() send their signal and then go through Wait(), which gives up the
 * pid, so later calls do nothing. RunWithInput() writes the input file, spawns, waits and only
 * then reads both output files.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TempFolder.h"

extern char** environ;

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& outPath,
                           const std::string& errPath, const std::string& inPath) {
    // The pointers in argv point into these strings, so the vector must not change once they are
    // taken.
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // A failed spawn leaves m_pid at -1, so Started() is false and Wait() returns -1.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) m_pid = pid;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0) Stop();
}

int ChildProcess::Wait() {
    if (m_pid <= 0) return -1;
    int status = 0;
    pid_t pid = m_pid;
    // Cleared first, because a reaped pid may be reused by another process and must not be
    // signalled again.
    m_pid = -1;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    Wait();
}

void ChildProcess::Kill() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    Wait();
}

RunResult RunToEnd(const std::string& program, const std::vector<std::string>& args, const std::string& folder) {
    return RunWithInput(program, args, folder, "");
}

RunResult RunWithInput(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                       const std::string& input) {
    const std::string out = folder + "run.out", err = folder + "run.err", in = folder + "run.in";
    WriteFileBytes(in, input);
    ChildProcess child(program, args, out, err, in);
    int status = child.Wait();
    return RunResult{status, ReadFileBytes(out), ReadFileBytes(err)};
}
