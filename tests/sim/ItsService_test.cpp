/*
 * Fixes the exact text of the ITS server's answers, of the pushes after a fill and of a reply in
 * several parts. The long script runs over one login, and its steps build on the orders, order
 * numbers and image numbers left by earlier ones, so a step that is added or moved can change the
 * expected text of those behind it. The other tests start again from the beginning of the day,
 * with their own login and their own numbering.
 */
#include "sim/ItsService.h"

#include <gtest/gtest.h>

#include "tests/sim/SimFixture.h"

namespace {

// One step of the script: what the client sends and the lines it must get back, in order. Both
// sides may hold {sid}, which is replaced by the session of the running test.
struct Exchange {
    std::string request;
    std::vector<std::string> replies;
};

const std::string kKeywords = "|201|OEStopL|202|OEEnhanced|203|OEAO|204|OEFOK|205|OEFAK|206|OEMarketOrder|";
const std::string kUsdFigures =
    "|155|464000.00|156|1000000.00|185|36000.00|186|1000.00|468|464000.00|604|0.00|606|0.00|607|1001000.00|996|"
    "500000.00|";
// No position is held in this currency, so margin and profit are zero and tag 155 keeps the full
// 500000.00.
const std::string kHkdFigures =
    "|155|500000.00|156|1000000.00|185|0.00|186|0.00|468|500000.00|604|0.00|606|0.00|607|1000000.00|996|500000.00|";
// Time stamps can be compared as fixed text because the simulated clock stands at this start time;
// a test that advanced it would need other stamps.
const std::string kStamp = "20240102090000";

class ItsServiceTest : public SimFixture {};

// The demo account holds 2 FUTA from the beginning of the day at 4490.00; FUTA trades at 4500.00.
TEST_F(ItsServiceTest, AnswersEveryTradingRequest) {
    std::string sid = Login();
    ASSERT_FALSE(sid.empty());
    // Rejections, the calculation and order images draw on one running number: ERRORD_1 to
    // ERRORD_6, CALCD_7, then ORD_8. The answer to querysuborder numbers its images from 1 and
    // leaves the running number alone, so the change gets ORD_9. Rejected orders use up no order
    // number, so the first accepted one is 100001. In the calculation, 36000.00 margin and 2 x
    // 2.00 commission make 36004.00, which leaves 464000.00 - 36004.00 = 427996.00.
    const std::vector<Exchange> script = {
        {"ITS|verify|0|{sid}|13|demo|\n", {"session|39|0|0|{sid}|13|demo|191|DEMO001" + kKeywords}},
        {"ITS|verifysession|0|{sid}|13|demo|\n", {"session_its|39|0|0|{sid}|13|demo|191|DEMO001" + kKeywords}},
        {"ITS|verify|0|nope|13|demo|\n", {"error|9|VERIFY|39|103|25|session not valid|"}},
        // ping and DDS open are taken silently: the next message answers the account query
        {"ping|\nDDS|open|handle_h|h|mode|both|\nITS|queryaccount|10|DEMO001|\n",
         {"queryaccount" + kUsdFigures, "image|ACCT1|23|USD" + kUsdFigures, "image|ACCT2|23|HKD" + kHkdFigures}},
        {"queryaccount|10|DEMO001|\n",
         {"queryaccount" + kUsdFigures, "image|ACCT1|23|USD" + kUsdFigures, "image|ACCT2|23|HKD" + kHkdFigures}},
        {"ITS|position|10|DEMO001|\n", {"position|1/1|0|FUTA|4|2|115|4490.00|"}},
        {"ITS|BODDATA|\n", {"boddata|1/1|0|FUTA|4|2|115|4490.00|"}},
        {"ITS|querytrade|10|DEMO001|\n", {"error|9|QUERYTRADE|39|130|25|no data|"}},
        {"ITS|history|4|0|10|DEMO001|\n", {"error|9|HISTORY|39|130|25|no data|"}},
        {"ITS|querysuborder|10|DEMO001|\n", {"error|9|QUERYSUBORDER|39|130|25|no data|"}},
        {"ITS|querymoneyvoucher|10|DEMO001|\n", {"error|9|QUERYMONEYVOUCHER|39|130|25|no data|"}},
        {"ITS|Customquery|457|GetMarginRatio|0|FUTA|\n", {"customquery|1/1|457|GetMarginRatio|0|FUTA|609|0.08|"}},
        {"ITS|Customquery|457|GetMarginRatio|0|NOPE|\n", {"error|9|CUSTOMQUERY|39|130|25|no data|"}},
        {"ITS|Customquery|457|GetAccountInfo|10|DEMO001|\n", {"customquery|1/1|457|GetAccountInfo|10|DEMO001|11|1|"}},
        {"ITS|Customquery|457|Other|\n", {"error|9|CUSTOMQUERY|39|100|25|unknown query|"}},
        {"ITS|queryaccount|10|DEMO002|\n", {"error|9|QUERYACCOUNT|39|103|25|not logged in|"}},
        {"ITS|position|10|NOPE|\n", {"error|9|POSITION|39|110|25|unknown account|"}},
        {"ITS|frobnicate|\n", {"error|9|FROBNICATE|39|100|25|unknown request|"}},
        // rejected orders and a calculation share the image numbering with order images
        {"ORD|add|0|NOPE|10|DEMO001|11|0|4|1|3|4490.00|40|2|191|x|400|Z|510|y|\n",
         {"image|ERRORD_1|0|NOPE|11|0|4|1|3|4490.00|5|6|33|" + kStamp +
          "|34|0|39|140|501|DEMO001|25|unknown contract|464||191|x|490||"}},
        {"ORD|add|0|FUTA|10|DEMO001|11|0|4|0|3|4490.00|40|2|191|x|400|Z|510|y|\n",
         {"image|ERRORD_2|0|FUTA|11|0|4|0|3|4490.00|5|6|33|" + kStamp +
          "|34|0|39|141|501|DEMO001|25|quantity must be a whole number of lots from 1 to 1000000|464||191|x|490||"}},
        {"ORD|add|0|FUTA|10|DEMO001|11|0|4|1|3|4490.10|40|2|191|x|400|Z|510|y|490|512|\n",
         {"image|ERRORD_3|0|FUTA|11|0|4|1|3|4490.10|5|6|33|" + kStamp +
          "|34|0|39|142|501|DEMO001|25|price must be a positive multiple of the tick size|464||191|x|490|512|"}},
        {"ORD|add|0|FUTA|3|4490.00|4|1|10|DEMO001|11|2|40|32|440|STOP:ACTUP=1|489|134217728|400|Z|510|y|\n",
         {"image|ERRORD_4|0|FUTA|11|2|4|1|3|4490.00|5|6|33|" + kStamp +
          "|34|0|39|146|501|DEMO001|25|side must be 0 (buy) or 1 (sell)|464||191||490||"}},
        {"ORD|add|0|FUTA|3|4490.00|4|1|10|DEMO001|11|0|40|32|440|STOP:EXEUP=1|489|134217728|400|Z|510|y|\n",
         {"image|ERRORD_5|0|FUTA|11|0|4|1|3|4490.00|5|6|33|" + kStamp +
          "|34|0|39|145|501|DEMO001|25|stop condition must start with ACTUP or ACTDOWN|464||191||490||"}},
        {"ORD|cancel|6|999|400|Z|510|y|\n",
         {"image|ERRORD_6|0||11||4||3||5|6|33|" + kStamp + "|34|0|39|143|501||25|unknown order|464||191||490||"}},
        {"ORD|calculate|0|FUTA|11|0|3|4500.00|4|2|10|DEMO001|400|Z|510|y|\n",
         {"image|CALCD_7|0|FUTA|11|0|4|2|3|4500.00|100|36000.00|402|4.00|403|36004.00|404|427996.00|405|USD|406|"
          "4500.00|"}},
        {"ORD|add|0|FUTA|10|DEMO001|11|0|4|1|3|4490.00|40|2|191|x|400|Z|510|y|\n",
         {"image|ORD_8|6|100001|0|FUTA|11|0|4|1|3|4490.00|5|1|33|" + kStamp +
          "|34|0|39|0|501|DEMO001|25|accepted|440||400|Z|23|USD|122||42||40|2|41||490||"}},
        {"ITS|querysuborder|10|DEMO001|\n",
         {"image|ORD_1|6|100001|0|FUTA|11|0|4|1|3|4490.00|5|1|33|" + kStamp +
          "|34|0|39|0|501|DEMO001|25|accepted|440||400|Z|23|USD|122||42||40|2|41||490||"}},
        {"ORD|change|6|100001|4|3|3|4480.00|400|Z|510|y|41|FAK|\n",
         {"image|ORD_9|6|100001|0|FUTA|11|0|4|3|3|4480.00|5|1|33|" + kStamp +
          "|34|0|39|0|501|DEMO001|25|changed|440||400|Z|23|USD|122||42||40|2|41|FAK|490||"}},
        {"ORD|cancel|6|100001|400|Z|510|y|\n",
         {"image|ORD_10|6|100001|0|FUTA|11|0|4|3|3|4480.00|5|4|33|" + kStamp +
          "|34|0|39|0|501|DEMO001|25|cancelled|440||400|Z|23|USD|122||42||40|2|41|FAK|490||"}},
        {"ORD|cancel|6|100001|400|Z|510|y|\n",
         {"image|ERRORD_11|0|FUTA|11|0|4|3|3|4480.00|5|4|33|" + kStamp +
          "|34|0|39|144|501|DEMO001|25|order is no longer working|464|100001|191|x|490||"}},
        {"ITS|history|4|0|10|DEMO001|\n",
         {"history|1/1|0|FUTA|4|3|3|4480.00|400|Z|5|4|6|100001|11|0|33|" + kStamp + "|34|0|134||42|2|"}},
    };
    // The steps must run in this order: the second cancel, for example, is refused only because
    // the one before it has ended the order, and the history at the end lists that cancelled
    // order.
    for (const Exchange& step : script) {
        its_->Send(WithSession(step.request, sid));
        std::vector<std::string> expected;
        for (const std::string& reply : step.replies) expected.push_back(WithSession(reply, sid));
        // Reads just as many lines as are expected. A surplus line is not seen here but turns up
        // in front of the next step's answer, so look at the step before when the lines seem
        // shifted.
        EXPECT_EQ(its_->Read(expected.size()), expected) << step.request;
    }
}

TEST_F(ItsServiceTest, FillPushesOrderImagePositionUpdateAndAccountImage) {
    ASSERT_FALSE(Login().empty());
    // Takes the acceptance, image ORD_1, off the connection, so that the read after the price
    // change begins with the fill's own image ORD_2.
    ASSERT_EQ(Its("ORD|add|0|FUTA|10|DEMO001|11|0|4|1|3|4490.00|40|2|191|x|400|Z|510|y|\n", 1).size(), 1u);
    // The new price equals the limit, which fills the buy. It also values the whole position, so
    // the open profit of the first 2 lots drops to zero, margin becomes 53880.00, and 500000.00 -
    // 53880.00 leaves 446120.00. The commission comes off the balance: 1000000.00 - 2.00 =
    // 999998.00.
    ASSERT_TRUE(sim_->SetPrice("FUTA", "4490.00"));
    // 3 lots at 4490.00: margin 3 x 4490 x 50 x 0.08, no open profit, 2.00 commission
    EXPECT_EQ(its_->Read(3),
              (std::vector<std::string>{
                  "image|ORD_2|6|100001|0|FUTA|11|0|4|1|3|4490.00|5|3|33|" + kStamp +
                      "|34|1|39|0|501|DEMO001|25|filled|440||400|Z|23|USD|122||42|4490.00|40|2|41||490||",
                  "update|POS_DEMO001_FUTA|1|3|2|4490.00|3|4490.00|33|1|",
                  "image|ACCT1|23|USD|155|446120.00|156|999998.00|185|53880.00|186|0.00|468|446120.00|604|0.00|606|"
                  "2.00|607|999998.00|996|500000.00|"}));
    // The same query gives the "no data" error as long as nothing has been filled; the fill has
    // now left one trade, under the number of its order.
    EXPECT_EQ(Its("ITS|querytrade|10|DEMO001|\n", 1),
              std::vector<std::string>{"querytrade|1/1|0|FUTA|3|4490.00|4|1|5|100001|7|1|8|" + kStamp +
                                       "|10|DEMO001|11|0|13|demo|33|USD|"});
    // The queried position must agree with the pushed update: 2 lots from the beginning of the day
    // and 1 bought make 3.
    EXPECT_EQ(Its("ITS|position|10|DEMO001|\n", 1), std::vector<std::string>{"position|1/1|0|FUTA|4|3|115|4490.00|"});
}

TEST_F(ItsServiceTest, PagedRepliesNumberTheirPartsInOneWrite) {
    ASSERT_FALSE(Login().empty());
    // Both orders are marketable and fill on arrival. They give the account three contracts, one
    // of them sold short (-1), so that the position reply needs three parts.
    its_->Send(
        "ORD|add|0|FUTB|10|DEMO001|11|1|4|1|3|18500.0|40|2|191|x|400|Z|510|y|\n"
        "ORD|add|0|FUTH|10|DEMO001|11|0|4|5|3|18000|40|2|191|x|400|Z|510|y|\n");
    // All pushes have to be read first, since the raw read below would otherwise return their
    // bytes in place of the position reply.
    ASSERT_EQ(its_->Read(8).size(), 8u);  // each fill: image, image, update, account image
    std::vector<std::string> expected = {"position|1/3|0|FUTA|4|2|115|4490.00|",
                                         "position|2/3|0|FUTB|4|-1|115|18500.0|", "position|3/3|0|FUTH|4|5|115|18000|"};
    its_->Send("ITS|position|10|DEMO001|\n");
    std::vector<std::string> chunks =
        its_->ReadChunks(expected[0].size() + expected[1].size() + expected[2].size() + 6);
    // A single chunk shows that the parts were written together; three separate writes could
    // arrive as several chunks.
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0], expected[0] + "\r\n" + expected[1] + "\r\n" + expected[2] + "\r\n");
}

}  // namespace
