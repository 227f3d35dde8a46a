// A host sees only the public header.
#include <gtest/gtest.h>
#include <kestrix/Kestrix.h>

// No login is made, so both status calls read 3, the data id stays 0 and GetOrder returns 0 for
// want of orders.
TEST(PublicHeader, HostConstructsStartsPollsAndDestroysAnEngine) {
    CKestrix* engine = new CKestrix;
    ASSERT_EQ(engine->Start(1), 1);
    EXPECT_EQ(engine->GetSSMStatu(), 3);
    EXPECT_EQ(engine->GetITSStatu(), 3);
    EXPECT_EQ(engine->GetDataId(), 0);
    USER_QX_DATA::order orders;
    EXPECT_EQ(engine->GetOrder(orders), 0);
    EXPECT_EQ(engine->Stop(), 1);
    delete engine;
}
