#include "platform/FileSystem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct SplitCase {
    const char* path;
    const char* folder;
    const char* name;
    const char* extension;
};

TEST(FileSystem, SplitPath) {
    const SplitCase cases[] = {
        {"/opt/trader/log/20270101.txt", "/opt/trader/log/", "20270101", ".txt"},
        {"log/a.b.mrs", "log/", "a.b", ".mrs"},
        {"name", "", "name", ""},
        {"/dir/", "/dir/", "", ""},
    };
    for (const SplitCase& c : cases) {
        CString drive, folder, name, ext;
        KxSplitPath(c.path, drive, folder, name, ext);
        EXPECT_STREQ(drive, "");
        EXPECT_STREQ(folder, c.folder) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.extension) << c.path;
    }
}

TEST(FileSystem, FoldersFilesRenameAndLength) {
    char tmpl[] = "/tmp/kestrix-fs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string root = tmpl;
    std::string sub = root + "/sub";
    EXPECT_TRUE(KxMakeFolder(sub.c_str()));
    EXPECT_TRUE(KxMakeFolder(sub.c_str()));  // already there counts as made
    EXPECT_TRUE(KxFileExists(sub.c_str()));

    std::string a = sub + "/a.txt", b = sub + "/b.txt";
    FILE* f = std::fopen(a.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("12345", f);
    std::fclose(f);
    f = std::fopen(b.c_str(), "wb");
    std::fputs("x", f);
    std::fclose(f);
    EXPECT_EQ(KxFileLength(a.c_str()), 5);
    EXPECT_TRUE(KxRenameReplace(a.c_str(), b.c_str()));
    EXPECT_FALSE(KxFileExists(a.c_str()));
    EXPECT_EQ(KxFileLength(b.c_str()), 5);
    EXPECT_EQ(KxFileLength(a.c_str()), -1);
    EXPECT_FALSE(KxMakeFolder(b.c_str()));  // a file is in the way

    EXPECT_FALSE(KxExecutablePath().IsEmpty());
    std::remove(b.c_str());
    rmdir(sub.c_str());
    rmdir(root.c_str());
}

}  // namespace
