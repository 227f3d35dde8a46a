/*
 * Checks a text table's layout by comparing whole rendered strings: titles, a dashed rule, then
 * the rows, with two spaces between columns.
 */
#include "tools/cli/TextTable.h"

#include <gtest/gtest.h>

TEST(TextTableTest, AlignsTextLeftAndNumbersRightUnderTheWidestCell) {
    TextTable table({{"order"}, {"qty", true}, {"status"}});
    table.AddRow({"1001", "2", "working"});
    table.AddRow({"7", "150", "partly filled"});
    // The last column's 13 dashes match "partly filled"; its shorter cells get no trailing spaces.
    EXPECT_EQ(table.Render(),
              "order  qty  status\n"
              "-----  ---  -------------\n"
              "1001     2  working\n"
              "7      150  partly filled\n");
}

TEST(TextTableTest, ShortRowsArePaddedAndAnEmptyTableKeepsItsTitles) {
    TextTable table({{"a"}, {"b", true}});
    EXPECT_EQ(table.Render(), "a  b\n-  -\n");
    table.AddRow({"xyz"});
    EXPECT_EQ(table.Render(), "a    b\n---  -\nxyz\n");
}
