/*
 * Moves the bytes of a log file into a CLogReader, which hands records and damage to the sink.
 * Without follow, one pass to the end of the file is enough. With follow, the loop polls for
 * appended bytes and compares the open file with the one now under the path, to notice a rotation.
 */
#include "tools/logrecords/LogFileFeeder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileOpen.h"

namespace {

constexpr size_t kChunk = 1 << 20;
constexpr int kFollowPollMs = 200;

// Reads what the file holds now into the reader; false on a read error.
bool Drain(int fd, std::vector<char>& buffer, CLogReader& reader, CLogRecordSink& sink) {
    for (;;) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            reader.Feed(std::string_view(buffer.data(), static_cast<size_t>(n)), sink);
        } else if (n == 0) {
            return true;
        } else if (errno != EINTR) {
            // A read broken off by a signal (EINTR) is tried again; any other error ends the file.
            return false;
        }
    }
}

bool SameFile(int fd, const std::string& path) {
    struct stat open, named;
    // During a rotation the path may name no file for a moment; the old one then stays in use.
    if (::fstat(fd, &open) != 0 || ::stat(path.c_str(), &named) != 0) return true;  // nothing new to switch to
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

bool LogFileFeeder::Read(const std::string& path, bool follow, bool& damageFound) {
    bool standardInput = path == "-";
    if (standardInput) KxBinaryStandardInput();
    int fd = standardInput ? 0 : KxOpenForReading(path.c_str());
    if (fd < 0) {
        std::fprintf(stderr, "%s: cannot open %s\n", m_program, path.c_str());
        return false;
    }
    std::vector<char> buffer(kChunk);
    bool ok = true;
    for (;;) {
        // Each opened file gets its own reader, so an unfinished record at the end of the old file
        // cannot run into the new one.
        CLogReader reader(m_cipher);
        ok = Drain(fd, buffer, reader, m_sink);
        while (ok && follow && !standardInput) {
            // Shows the lines printed so far before sleeping, as stdout is fully buffered.
            std::fflush(stdout);
            KxSleep(kFollowPollMs);
            if (!SameFile(fd, path)) break;  // rotated: what is left of the old file, then the new one
            ok = Drain(fd, buffer, reader, m_sink);
        }
        // Picks up records written to the old file after the last drain but before the rename was
        // noticed.
        if (ok && follow && !standardInput) ok = Drain(fd, buffer, reader, m_sink);
        reader.Finish(m_sink);
        damageFound = damageFound || reader.DamageFound();
        if (!standardInput) ::close(fd);
        if (!ok) {
            std::fprintf(stderr, "%s: cannot read %s\n", m_program, path.c_str());
            return false;
        }
        if (!follow || standardInput) return true;
        fd = KxOpenForReading(path.c_str());
        while (fd < 0) {  // between the rename and the new file's first record
            KxSleep(kFollowPollMs);
            fd = KxOpenForReading(path.c_str());
        }
    }
}
