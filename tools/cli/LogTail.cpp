/*
 * Works out the log folder from the running program's own location, and reads an encrypted log by
 * running kestrix-logcat as a child process. LastLines finds that reader, takes its standard
 * output through a pipe and keeps just the trailing lines in memory. Nothing is remembered between
 * calls.
 */
#include "tools/cli/LogTail.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <deque>

extern char** environ;

namespace LogTail {

namespace {

std::string ProgramFolder() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    // readlink writes no terminating zero, so the string is built from the returned length.
    std::string text(path, static_cast<size_t>(length));
    size_t slash = text.rfind('/');
    return slash == std::string::npos ? "." : text.substr(0, slash);
}

bool IsProgram(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

std::string FindLogcat() {
    std::string here = ProgramFolder();
    for (const std::string& candidate : {here + "/kestrix-logcat", here + "/../logcat/kestrix-logcat"})
        if (IsProgram(candidate)) return candidate;
    return "";
}

}  // namespace

std::string LogFolder() {
    std::string here = ProgramFolder();
    size_t slash = here.rfind('/');
    // A program in /opt/k/bin gets /opt/k/log/; when the folder has no parent to name, the path is
    // relative to the working directory.
    if (slash == std::string::npos || slash == 0) return "log/";
    return here.substr(0, slash) + "/log/";
}

std::string CipherLogPath() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[32];
    std::strftime(name, sizeof name, "%Y%m%d.mrs", &local);
    return LogFolder() + name;
}

bool LastLines(const std::string& path, size_t count, std::vector<std::string>& lines, std::string& error) {
    std::string logcat = FindLogcat();
    if (logcat.empty()) {
        error = "kestrix-logcat was not found beside kestrix-cli";
        return false;
    }
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        error = "no pipe for kestrix-logcat";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string file = path;
    char* argv[] = {logcat.data(), file.data(), nullptr};
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, logcat.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go, or read would never see the end of the output
    // after the child exits.
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        error = "kestrix-logcat could not be started";
        return false;
    }
    std::deque<std::string> tail;
    std::string partial;
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] != '\n') {
                partial += buffer[i];
                continue;
            }
            tail.push_back(std::move(partial));
            partial.clear();
            // Dropping the oldest line at once bounds the memory by count, however long the log
            // is; a count of 0 leaves no lines.
            if (tail.size() > count) tail.pop_front();
        }
    }
    close(pipeEnds[0]);
    int status = 0;
    // The wait comes after the pipe is drained: a child blocked on a full pipe would never exit.
    waitpid(pid, &status, 0);
    lines.assign(tail.begin(), tail.end());
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 2) {
        error = "kestrix-logcat could not read " + path;
        return false;
    }
    return true;
}

}  // namespace LogTail
