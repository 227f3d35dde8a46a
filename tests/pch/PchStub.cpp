// Compiles the test programs' shared precompiled header; nothing links it.
#include <gtest/gtest.h>
