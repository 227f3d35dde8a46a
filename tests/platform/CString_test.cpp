#include "kestrix/CString.h"

#include <gtest/gtest.h>

TEST(CString, Placeholder) { EXPECT_EQ(CString("a").GetLength(), 1); }
