/*
 * Checks how the day's log files are placed from the host executable's path and created on disk.
 * Tests set that path with KxSetHostExecutablePath, then follow the chain: the host folder, its
 * parent, and a "log" folder there holding files with a dated base name, which BuildLogBasePath
 * makes before returning the base. The fixture supplies a temporary tree as current folder and a
 * fixed date. The path outlives a single call, so it is set back to null when a test is done with
 * it.
 */
#include "logging/LogPaths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/PathRules.h"
#include "tests/support/FixedLogClock.h"
#include "tests/support/TempFolder.h"

namespace {

// Gives an empty string when getcwd fails; the fixture's closing chdir then fails as well and
// reports it.
std::string CurrentFolder() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

// A temporary tree, a host executable placed in it and a fixed date. The
// process's current folder is the tree's root, and is restored afterwards.
class LogPathsTest : public ::testing::Test {
protected:
    // savedFolder is filled in the initialiser list, before the body changes folder; read any
    // later, it would hold the tree itself.
    LogPathsTest() : clock(KxLocalTime{2027, 1, 1, 9, 30, 0, 0}, 1), savedFolder(CurrentFolder()) {
        EXPECT_EQ(chdir(tree.Path().c_str()), 0);
    }
    // This body runs before the members are destroyed, so the process has left the tree by the
    // time the TempFolder goes.
    ~LogPathsTest() override {
        KxSetHostExecutablePath(nullptr);
        EXPECT_EQ(chdir(savedFolder.c_str()), 0);
    }

    std::string Root() const { return tree.Path(); }

    TempFolder tree;
    FixedLogClock clock;
    std::string savedFolder;
};

// path with every "/" written as the platform's separator.
std::string Native(std::string path) {
    for (char& c : path)
        if (c == '/') c = kPathSeparator;
    return path;
}

bool IsEmptyFile(const std::string& path) {
    std::error_code error;
    // The error-code overloads do not throw: a missing path fails the first check, and a failed
    // size query gives the largest value, not 0.
    return std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) == 0;
}

}  // namespace

TEST(LogPaths, ParentFolderKeepsUpToTheSecondSlashFromTheEnd) {
    // The pair straddles the length limit: 260 characters are refused with 0, while 259 are
    // accepted and give an empty parent, as only one slash is left.
    const std::string longPath = "/" + std::string(258, 'p') + "/";  // 260 characters
    const std::string shorter = longPath.substr(1);                  // 259 characters, one "/"
    const struct {
        const char* path;
        int result;
        const char* parent;
    } cases[] = {
        {"/opt/Trader/bin/", 1, "/opt/Trader/"},
        {"/opt/Trader/bin/host", 1, "/opt/Trader/"},
        {"/bin/", 1, "/"},
        {"/", 1, ""},
        {"bin/", 1, ""},
        {"host", 1, ""},
        {"", 1, ""},
        {longPath.c_str(), 0, ""},
        {shorter.c_str(), 1, ""},
        {nullptr, 0, ""},
    };
    for (const auto& c : cases) {
        // Starting from "stale" proves that the output is overwritten even when the result is 0.
        CString out("stale");
        EXPECT_EQ(GetParentFolder(c.path, out), c.result) << (c.path ? c.path : "null");
        EXPECT_STREQ(out, c.parent) << (c.path ? c.path : "null");
    }
}

TEST_F(LogPathsTest, HostFolderIsTheExecutablesFolder) {
    const struct {
        std::string executable;
        std::string folder;
    } cases[] = {
        {Root() + "Trader/bin/host", Root() + "Trader/bin/"},
        {"/host", "/"},
        {"host", Native("host/")},
    };
    // A bare "host" has no slash to cut at, so the whole name becomes the folder, with a separator
    // added.
    for (const auto& c : cases) {
        KxSetHostExecutablePath(c.executable.c_str());
        CString out;
        EXPECT_EQ(GetHostFolder(out), 1);
        EXPECT_EQ(out.ToStdString(), c.folder);
    }
    KxSetHostExecutablePath(nullptr);
    CString real;
    GetHostFolder(real);
    EXPECT_EQ(real.Right(1), CString(kPathSeparator));
    EXPECT_TRUE(FileExists(real));
}

TEST_F(LogPathsTest, BaseFolderAndDatedFilesAreMadeBesideTheHostFolder) {
    KxSetHostExecutablePath((Root() + "Trader/bin/host").c_str());
    // The host folder is Trader/bin/, its parent Trader/, and log/20270101 is added there; the
    // returned base has no extension.
    CString base = BuildLogBasePath();
    EXPECT_EQ(base.ToStdString(), Root() + "Trader/" + Native("log/20270101"));
    EXPECT_TRUE(IsEmptyFile(Root() + "Trader/log/20270101.txt"));
    EXPECT_TRUE(IsEmptyFile(Root() + "Trader/log/20270101.mrs"));
}

TEST_F(LogPathsTest, ExistingFilesAreKeptAndOnlyMissingOnesMade) {
    KxSetHostExecutablePath((Root() + "Trader/bin/host").c_str());
    std::filesystem::create_directories(Root() + "Trader/log");
    WriteFileBytes(Root() + "Trader/log/20270101.txt", "earlier lines\r\n");
    BuildLogBasePath();
    EXPECT_EQ(ReadFileBytes(Root() + "Trader/log/20270101.txt"), "earlier lines\r\n");
    EXPECT_TRUE(IsEmptyFile(Root() + "Trader/log/20270101.mrs"));
}

TEST_F(LogPathsTest, NoParentFolderMeansALogFolderInTheCurrentFolder) {
    // Two routes lead to an empty parent: "/host" gives the folder "/", which has no second slash,
    // and the long folder exceeds 259 characters. The base is then relative, so the files land in
    // the tree, the fixture's current folder.
    const std::string longFolder = Root() + std::string(260, 'f') + "/";
    for (const std::string& executable : {std::string("/host"), longFolder + "host"}) {
        KxSetHostExecutablePath(executable.c_str());
        EXPECT_EQ(BuildLogBasePath().ToStdString(), Native("log/20270101")) << executable;
        EXPECT_TRUE(IsEmptyFile(Root() + "log/20270101.mrs"));
        EXPECT_TRUE(IsEmptyFile(Root() + "log/20270101.txt"));
    }
}

TEST_F(LogPathsTest, MakeFoldersCreatesTopDownAndStopsAtABlockedComponent) {
    EXPECT_EQ(MakeFolders((Root() + "a/b/c/file.txt").c_str()), 1);
    EXPECT_TRUE(std::filesystem::is_directory(Root() + "a/b/c"));
    // getcwd resolves symbolic links, so this comparison also needs a tree path that contains
    // none.
    EXPECT_EQ(CurrentFolder() + "/", Root()) << "the current folder is left alone";

    EXPECT_EQ(MakeFolders("rel/sub/file.txt"), 1);
    EXPECT_TRUE(std::filesystem::is_directory(Root() + "rel/sub"));

    WriteFileBytes(Root() + "plainfile", "x");
    // The result is 1 even though a plain file blocks the way, so 1 alone does not show that the
    // folders exist.
    EXPECT_EQ(MakeFolders((Root() + "plainfile/below/file.txt").c_str()), 1);
    EXPECT_FALSE(FileExists((Root() + "plainfile/below").c_str()));

    EXPECT_EQ(MakeFolders(nullptr), 0);
    EXPECT_EQ(FileExists(nullptr), 0);
    EXPECT_EQ(FileExists((Root() + "a/b").c_str()), 1);
    EXPECT_EQ(FileExists((Root() + "a/x").c_str()), 0);
}

#if defined(_WIN32)
// Windows paths: "\" separates (the executable's path always uses it), a
// drive letter leads, and folders below a drive are made from its root.
TEST(LogPaths, WindowsParentAndHostFoldersCutAtBackslashes) {
    const struct {
        const char* path;
        const char* parent;
    } cases[] = {
        {"C:\\Trader\\bin\\", "C:\\Trader\\"},
        {"C:\\Trader\\bin\\host.exe", "C:\\Trader\\"},
        {"C:\\bin\\", "C:\\"},
        {"C:\\", ""},
        {"D:/mixed\\bin/", "D:/mixed\\"},
    };
    // Both kinds of slash are cut points here: D:/mixed\bin/ loses bin/ and keeps its other
    // separators as given.
    for (const auto& c : cases) {
        CString out;
        EXPECT_EQ(GetParentFolder(c.path, out), 1);
        EXPECT_STREQ(out, c.parent) << c.path;
    }
    const struct {
        const char* executable;
        const char* folder;
    } hosts[] = {
        {"C:\\Trader\\bin\\host.exe", "C:\\Trader\\bin\\"},
        {"C:\\host.exe", "C:\\"},
        {"host.exe", "host.exe\\"},
    };
    for (const auto& h : hosts) {
        KxSetHostExecutablePath(h.executable);
        CString out;
        EXPECT_EQ(GetHostFolder(out), 1);
        EXPECT_STREQ(out, h.folder) << h.executable;
    }
    // There is no fixture here to reset the path.
    KxSetHostExecutablePath(nullptr);
}

TEST_F(LogPathsTest, WindowsExecutablePathPutsTheLogsBesideTheHostFolder) {
    const std::string root = Native(Root());
    ASSERT_EQ(root.substr(1, 2), ":\\") << "a drive-letter path: " << root;
    KxSetHostExecutablePath((root + "Trader\\bin\\host.exe").c_str());
    CString base = BuildLogBasePath();
    EXPECT_EQ(base.ToStdString(), root + "Trader\\log\\20270101");
    EXPECT_TRUE(IsEmptyFile(root + "Trader\\log\\20270101.txt"));
    EXPECT_TRUE(IsEmptyFile(root + "Trader\\log\\20270101.mrs"));

    EXPECT_EQ(MakeFolders((root + "x\\y\\file.txt").c_str()), 1);
    EXPECT_TRUE(std::filesystem::is_directory(root + "x\\y"));
}
#endif
