/*
 * Checks a step log by running steps into a file in a temporary folder and matching everything
 * printed against a regular expression. Each step is a lambda whose Outcome carries success, a
 * short detail and an optional block of text to print below the line. The fixture opens and closes
 * the file; the log only writes to it.
 */
#include "tools/cli/StepLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "tests/support/TempFolder.h"

namespace {

// Runs the steps into a file and gives back what they printed.
class StepLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = m_folder.Path() + "steps.txt";
        m_file = std::fopen(m_path.c_str(), "w+");
        ASSERT_NE(m_file, nullptr);
    }
    void TearDown() override {
        // TearDown runs even when the ASSERT in SetUp failed, so the file may be null here.
        if (m_file) std::fclose(m_file);
    }
    std::string Printed() {
        // What the log printed may still sit in the stdio buffer, while the bytes are read back
        // through the path.
        std::fflush(m_file);
        return ReadFileBytes(m_path);
    }

    TempFolder m_folder;
    std::string m_path;
    FILE* m_file = nullptr;
};

}  // namespace

TEST_F(StepLogTest, EachStepPrintsOneLineWithItsTimeAndWhatItShows) {
    StepLog steps(m_file);
    EXPECT_TRUE(steps.Run("log in", [] { return Outcome(true, "user demo"); }));
    EXPECT_TRUE(steps.Run("print the book", [] { return Outcome(true, "1 order", "order\n-----\n1\n"); }));
    EXPECT_FALSE(steps.Failed());
    EXPECT_TRUE(std::regex_match(Printed(), std::regex("\\[ ok \\] +\\d+ ms  log in: user demo\n"
                                                       "\\[ ok \\] +\\d+ ms  print the book: 1 order\n"
                                                       "order\n-----\n1\n\n")))
        << Printed();
}

TEST_F(StepLogTest, TheFirstFailedStepSaysWhyAndNoLaterStepRuns) {
    StepLog steps(m_file);
    int later = 0;
    EXPECT_FALSE(steps.Run("cancel", [] { return Outcome(false, "order 7 not in the book", "never shown"); }));
    EXPECT_FALSE(steps.Run("log out", [&] {
        ++later;
        return Outcome();
    }));
    EXPECT_TRUE(steps.Failed());
    EXPECT_EQ(later, 0);
    EXPECT_TRUE(std::regex_match(Printed(), std::regex("\\[FAIL\\] +\\d+ ms  cancel: order 7 not in the book\n")))
        << Printed();
}
