// Which update keys are pushed positions, and how the key splits into the
// account and the contract.
#include <gtest/gtest.h>

#include <string>

#include "store/PositionUpdates.h"

namespace {

struct KeyCase {
    const char* key;
    bool position;
    const char* account;
    const char* contract;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << '"' << c.key << '"'; }

class PositionUpdateKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PositionUpdateKeyTest, SplitsOnlyAPositionKey) {
    const KeyCase& c = GetParam();
    USER_QX_DATA::updateItem update{c.key, "4501.50", "3", "4502.00", "F17", 2};
    USER_QX_DATA::positionUpdateItem row;
    row.account = "untouched";
    ASSERT_EQ(KxReadPositionUpdate(update, row), c.position);
    if (!c.position) {
        EXPECT_EQ(row.account, "untouched");
        return;
    }
    EXPECT_EQ(row.account, c.account);
    EXPECT_EQ(row.contract, c.contract);
    // Each tag goes to its own field (the update row keeps tag 2 before tag 1).
    EXPECT_EQ(row.netQuantity, "3");
    EXPECT_EQ(row.averagePrice, "4501.50");
    EXPECT_EQ(row.fillPrice, "4502.00");
    EXPECT_EQ(row.fillNo, "F17");
    EXPECT_EQ(row.count, 2);
}

const KeyCase kKeyCases[] = {
    {"POS_DEMO001_FUTA", true, "DEMO001", "FUTA"},
    {"POS_DEMO001_HSI_M", true, "DEMO001", "HSI_M"},  // the contract keeps its own underscores
    {"FUTA", false, "", ""},                          // a quote
    {"POS_DEMO001", false, "", ""},                   // no contract
    {"POS_DEMO001_", false, "", ""},
    {"POS__FUTA", false, "", ""},  // no account
    {"pos_DEMO001_FUTA", false, "", ""},
    {"", false, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Keys, PositionUpdateKeyTest, ::testing::ValuesIn(kKeyCases));

}  // namespace
