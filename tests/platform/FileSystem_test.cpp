/*
 * Checks path splitting, folder and file operations, and the opening of private files against the
 * real file system. Tests that touch files work below a TempFolder of their own and compare what
 * the platform functions report with the bytes read back by the test helpers. Within such a test
 * the steps build on each other, since each one starts from the files the previous one left.
 */
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/FileOpen.h"
#include "platform/PathRules.h"
#include "tests/support/TempFolder.h"

namespace {

// One path and the four parts expected from it. Put together in order, the parts give the path
// again: the folder keeps its last separator, the extension keeps its dot, and a part that is
// absent is an empty string. Only the last dot of the name starts the extension, so "a.b.mrs"
// splits into "a.b" and ".mrs".
struct SplitCase {
    const char* path;
    const char* drive;
    const char* folder;
    const char* name;
    const char* extension;
};

TEST(FileSystem, SplitPath) {
    const SplitCase cases[] = {
        {"/opt/trader/log/20270101.txt", "", "/opt/trader/log/", "20270101", ".txt"},
        {"log/a.b.mrs", "", "log/", "a.b", ".mrs"},
        {"name", "", "", "name", ""},
        {"/dir/", "", "/dir/", "", ""},
#if defined(_WIN32)
        // Windows: "\" separates as well as "/", after an optional drive.
        {"C:\\Trader\\bin\\host.exe", "C:", "\\Trader\\bin\\", "host", ".exe"},
        {"D:/a\\b.txt", "D:", "/a\\", "b", ".txt"},
        {"C:host.exe", "C:", "", "host", ".exe"},
        {"\\dir\\x", "", "\\dir\\", "x", ""},
#else
        // Elsewhere "\" and ":" are ordinary characters of a name.
        {"C:\\Trader\\host.exe", "", "", "C:\\Trader\\host", ".exe"},
#endif
    };
    for (const SplitCase& c : cases) {
        CString drive, folder, name, ext;
        KxSplitPath(c.path, drive, folder, name, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(folder, c.folder) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.extension) << c.path;
    }
}

TEST(FileSystem, FoldersFilesRenameAndLength) {
    TempFolder tree;
    std::string sub = tree.Path() + "sub";
    EXPECT_TRUE(KxMakeFolder(sub.c_str()));
    EXPECT_TRUE(KxMakeFolder(sub.c_str()));  // already there counts as made
    EXPECT_TRUE(KxFileExists(sub.c_str()));

    std::string a = sub + "/a.txt", b = sub + "/b.txt";
    WriteFileBytes(a, "12345");
    WriteFileBytes(b, "x");
    EXPECT_EQ(KxFileLength(a.c_str()), 5);
    // The target already holds "x". After the call its path must give the five bytes of the
    // source, and the source path must be gone.
    EXPECT_TRUE(KxRenameReplace(a.c_str(), b.c_str())) << "an existing target is replaced";
    EXPECT_FALSE(KxFileExists(a.c_str()));
    EXPECT_EQ(ReadFileBytes(b), "12345");
    // A missing file is told by -1, not by a length.
    EXPECT_EQ(KxFileLength(a.c_str()), -1);
    EXPECT_FALSE(KxMakeFolder(b.c_str()));  // a file is in the way
}

TEST(FileSystem, ExecutablePathNamesThisProgram) {
    std::string path = KxExecutablePath().ToStdString();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    // A bare program name would have no separator and could be found only from the right working
    // folder.
    EXPECT_NE(KxLastSeparator(path), std::string::npos) << "a full path: " << path;
}

// The library's own files hold exactly the bytes written: no "\n" becomes
// "\r\n" (nor "\r\n" "\r\r\n"), whatever mode string the stream gets.
TEST(FileOpen, PrivateFilesAreBinaryAndKeepOrTruncateAsAsked) {
    TempFolder tree;
    const std::string path = tree.Path() + "f.txt";
    // The steps run in this order on one file, and expected is the whole content after each. The
    // text is 5 bytes long, so the file goes from 5 to 10 by appending, stays at 10 when
    // kCreateOnly meets an existing file, and returns to 5 when truncated.
    const struct {
        KxPrivateOpen how;
        const char* mode;
        const char* expected;
    } steps[] = {
        {KxPrivateOpen::kTruncate, "w", "a\r\nb\n"},
        {KxPrivateOpen::kAppend, "a", "a\r\nb\na\r\nb\n"},
        {KxPrivateOpen::kCreateOnly, "r+", "a\r\nb\na\r\nb\n"},
        {KxPrivateOpen::kTruncate, "wb", "a\r\nb\n"},
    };
    for (const auto& step : steps) {
        int fd = KxOpenPrivateFile(path.c_str(), step.how);
        ASSERT_GE(fd, 0) << step.mode;
        FILE* file = KxStreamOnFile(fd, step.mode);
        ASSERT_NE(file, nullptr) << step.mode;
        // The kCreateOnly step writes nothing, so its check shows what opening alone does to the
        // content.
        if (step.how != KxPrivateOpen::kCreateOnly) std::fputs("a\r\nb\n", file);
        // Asked before the stream is closed, when the written bytes may still be in its buffer;
        // the length has to include them.
        EXPECT_EQ(KxStreamFileLength(file), static_cast<long long>(std::string(step.expected).size())) << step.mode;
        std::fclose(file);
        EXPECT_EQ(ReadFileBytes(path), step.expected) << step.mode;
    }
#if !defined(_WIN32)
    namespace fs = std::filesystem;
    // The mask keeps just the read, write and execute bits, and of these only the owner's read and
    // write may be set.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
#endif
    int fd = KxOpenForReading(path.c_str());
    ASSERT_GE(fd, 0);
    FILE* in = KxStreamOnFile(fd, "r");
    // Larger than the 5 bytes left by the last step, so surplus bytes in the file would show in
    // the count.
    char buffer[16] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in), 5u) << "read back without text translation";
    std::fclose(in);
    EXPECT_EQ(KxOpenForReading((tree.Path() + "missing").c_str()), -1);
}

}  // namespace
