// The version a host compiles against and the one the shared library reports
// agree with each other and with the release the build is for.
#include <kestrix/Kestrix.h>

#include <gtest/gtest.h>

#include <string>

TEST(VersionTest, HeaderLibraryAndReleaseAgree) {
    const std::string fromParts = std::to_string(KESTRIX_VERSION_MAJOR) + "." +
                                  std::to_string(KESTRIX_VERSION_MINOR) + "." +
                                  std::to_string(KESTRIX_VERSION_PATCH);
    EXPECT_EQ(fromParts, KESTRIX_VERSION_STRING);
    EXPECT_EQ(std::string(KESTRIX_VERSION_STRING), KESTRIX_RELEASE_VERSION);  // the build's project version
    ASSERT_NE(KxVersion(), nullptr);
    EXPECT_STREQ(KxVersion(), KESTRIX_VERSION_STRING);
    EXPECT_EQ(KxVersionNumber(), KESTRIX_VERSION_NUMBER);
    EXPECT_EQ(KxVersionNumber(),
              KESTRIX_VERSION_MAJOR * 10000 + KESTRIX_VERSION_MINOR * 100 + KESTRIX_VERSION_PATCH);
}

TEST(VersionTest, TheStringStaysTheSameObject) {
    // Hosts keep the pointer; it must not be a buffer that a later call rewrites.
    const char* first = KxVersion();
    EXPECT_EQ(KxVersion(), first);
}
