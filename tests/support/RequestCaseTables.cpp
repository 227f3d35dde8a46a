// The request each action composes, field for field. Every string value that
// travels comes from FieldValues, so the same tables also drive the checks
// that a value able to break a line is refused.
#include "tests/support/RequestCases.h"

namespace kxtest {

// The table is built once, on the first call, but each filler runs anew whenever a case's make is
// called, with the FieldValues passed in. Strings taken through v are counted and can be poisoned;
// literals assigned directly are not. The last member is nullptr where the store's operating order
// id must stay as it was, "0" for the add requests, and the order's own id for cancel and change.
const std::vector<ComposeCase>& LineRequestCases() {
    static const std::vector<ComposeCase> cases = {
        // ---- session ----
        {"Login", Make<CAction_CreatSession>([](auto& a, auto& v) {
             a.m_userId = v("U1");
             a.m_password = v("P1");
             a.m_tag115 = v("T115");
             // Set to a text missing from the expected line, so the case fails if the field is
             // ever sent. It bypasses v, since a poison landing here would not reach the request
             // and a refusal check would fail.
             a.m_unused = "not read";
         }),
         "login|13|U1|21|P1|157|Internet|115|T115\n", nullptr},
        {"LoginWithoutTag115", Make<CAction_CreatSession>([](auto& a, auto& v) {
             // The login line has no bar after its last value, so an empty tag 115 ends it in
             // "115|", where the filled case ends in "115|T115".
             a.m_userId = v("U1");
             a.m_password = v("P1");
         }),
         "login|13|U1|21|P1|157|Internet|115|\n", nullptr},
        {"Verify", Make<CAction_Verify>([](auto& a, auto& v) {
             a.m_sessionId = v("S1");
             a.m_userId = v("U1");
         }),
         "verify|0|S1|13|U1|\n", nullptr},
        {"ItsVerify", Make<CAction_ITSVerify>([](auto& a, auto& v) {
             // Same fields and order as Verify; only the leading "ITS|" differs.
             a.m_sessionId = v("S1");
             a.m_userId = v("U1");
         }),
         "ITS|verify|0|S1|13|U1|\n", nullptr},
        {"Logout", Make<CAction_TerminateSession>([](auto& a, auto& v) {
             a.m_sessionId = v("S1");
             a.m_userId = v("U1");
         }),
         "logout|0|S1|13|U1|\n", nullptr},
        {"CheckPwd", Make<CAction_CheckPwd>([](auto& a, auto& v) {
             a.m_userId = v("U1");
             a.m_password = v("P1");
             // Here tag 157 comes from the action, while the login line carries the fixed word
             // Internet there.
             a.m_tag157 = v("C157");
         }),
         "checkpwd|13|U1|21|P1|157|C157|\n", nullptr},
        {"ChangePwd", Make<CAction_ChangePwd>([](auto& a, auto& v) {
             a.m_userId = v("U1");
             a.m_password = v("P1");
             // The new password travels under tag 25, between the current password and tag 157.
             a.m_newPassword = v("N1");
             a.m_tag157 = v("C157");
         }),
         "password|13|U1|21|P1|25|N1|157|C157|\n", nullptr},
        {"ItsVerifySession", Make<CAction_ITSVerifySession>([](auto& a, auto& v) {
             a.m_sessionId = v("S1");
             a.m_userId = v("U1");
         }),
         "ITS|verifysession|0|S1|13|U1|\n", nullptr},
        // ---- queries ----
        {"QueryAccount", Make<CAction_QueryAccount>([](auto& a, auto& v) { a.m_account = v("AC1"); }),
         "ITS|queryaccount|10|AC1|\n", nullptr},
        {"QueryAccountEmpty", Make<CAction_QueryAccount>([](auto&, auto&) {}), "ITS|queryaccount|10||\n", nullptr},
        {"QueryPosition", Make<CAction_QueryPosition>([](auto& a, auto& v) { a.m_account = v("AC1"); }),
         "ITS|position|10|AC1|\n", nullptr},
        {"QueryHistoryNegative", Make<CAction_QueryHistory>([](auto& a, auto& v) {
             // A number is assigned directly, since v hands out strings only. The negative value
             // shows that the sign is kept: -7 becomes "4|-7".
             a.m_tag4 = -7;
             a.m_account = v("AC1");
         }),
         "ITS|history|4|-7|10|AC1|\n", nullptr},
        {"MarginRatioQuery", Make<CAction_CustomQuery>([](auto& a, auto& v) {
             // Kind 1 selects GetMarginRatio, which sends tag 0 and no account. The account is
             // filled all the same, to show that it stays out of the line.
             a.m_queryKind = 1;
             a.m_tag0 = v("IF2406");
             a.m_account = "not sent";
         }),
         "ITS|Customquery|457|GetMarginRatio|0|IF2406|\n", nullptr},
        {"AccountInfoQuery", Make<CAction_CustomQuery>([](auto& a, auto& v) {
             // The mirror image of kind 1: GetAccountInfo sends the account under tag 10, and the
             // filled tag 0 must not appear.
             a.m_queryKind = 2;
             a.m_tag0 = "not sent";
             a.m_account = v("AC1");
         }),
         "ITS|Customquery|457|GetAccountInfo|10|AC1|\n", nullptr},
        {"QuerySubOrder", Make<CAction_QuerySubOrder>([](auto& a, auto& v) { a.m_account = v("AC1"); }),
         "ITS|querysuborder|10|AC1|\n", nullptr},
        {"QueryTrade", Make<CAction_QueryTrade>([](auto& a, auto& v) { a.m_account = v("AC1"); }),
         "ITS|querytrade|10|AC1|\n", nullptr},
        {"QueryMoneyVoucher", Make<CAction_QueryMoneyVoucher>([](auto& a, auto& v) { a.m_account = v("AC1"); }),
         "ITS|querymoneyvoucher|10|AC1|\n", nullptr},
        {"BodData", Make<CAction_BodData>([](auto& a, auto&) { a.m_errorText = "ignored"; }), "ITS|BODDATA|\n",
         nullptr},
        {"PlainQueryAccount", Make<CAction_PlainQueryAccount>([](auto& a, auto& v) { a.m_account = v("AC1"); }),
         "queryaccount|10|AC1|\n", nullptr},
        {"DdsOpen", Make<CAction_DdsOpen>([](auto& a, auto& v) { a.m_handle = v("H7"); }),
         "DDS|open|handle_H7|H7|mode|both|\n", nullptr},
        {"Ping", Make<CAction_Ping>([](auto& a, auto&) { a.m_errorCode = "ignored"; }), "ping|\n", nullptr},
        // ---- single-line orders ----
        {"CalcOrder", Make<CAction_CalcOrder>([](auto& a, auto& v) {
             a.m_tag0 = v("C1");
             a.m_tag3 = v("3500.2");
             // In this action tags 4 and 11 are numbers, and both are negative here to check the
             // sign. AddOrder takes the same two tags as strings.
             a.m_tag4 = -3;
             a.m_account = v("AC1");
             a.m_tag510 = v("K510");
             a.m_tag11 = -1;
         }),
         "ORD|calculate|0|C1|11|-1|3|3500.2|4|-3|10|AC1|400|Z|510|K510|\n", nullptr},
        {"AddOrder", Make<CAction_AddOrder>([](auto& a, auto& v) {
             // The assignment order is free; the composer fixes the order on the line, which is 0,
             // 10, 11, 4, 3, 40, 191, 400, 510. Tag 400 with its Z comes from no field set here.
             a.m_tag0 = v("C1");
             a.m_tag3 = v("3500.2");
             a.m_tag4 = v("2");
             a.m_account = v("AC1");
             a.m_tag11 = v("0");
             // Tag 40 is a number even though its neighbours are strings, so it cannot carry a
             // poison.
             a.m_tag40 = -2;
             a.m_unused = "not read";
             a.m_tag510 = v("K510");
             a.m_tag191 = v("G191");
         }),
         "ORD|add|0|C1|10|AC1|11|0|4|2|3|3500.2|40|-2|191|G191|400|Z|510|K510|\n", "0"},
        {"AddOrderWith490", Make<CAction_AddOrder>([](auto& a, auto& v) {
             a.m_tag0 = v("C1");
             a.m_tag3 = v("3500.2");
             a.m_tag4 = v("2");
             a.m_account = v("AC1");
             a.m_tag11 = v("1");
             a.m_tag40 = 1;
             a.m_tag510 = v("K510");
             a.m_tag191 = v("G191");
             // Acts as a switch: -1 here and 1 in AddOrder41With490 both add "490|512|" at the
             // end, and the number itself is not sent.
             a.m_with490 = -1;
         }),
         "ORD|add|0|C1|10|AC1|11|1|4|2|3|3500.2|40|1|191|G191|400|Z|510|K510|490|512|\n", "0"},
        {"AddOrderEmpty", Make<CAction_AddOrder>([](auto&, auto&) {}),
         "ORD|add|0||10||11||4||3||40|0|191||400|Z|510||\n", "0"},
        // Commas and semicolons mean nothing outside a condition.
        {"AddOrderCommaInValue", Make<CAction_AddOrder>([](auto& a, auto& v) {
             // Fields left unset keep their tags: strings give "10||11||" and so on, while the
             // number in tag 40 gives 0. The value of tag 191 must arrive unchanged.
             a.m_tag0 = v("C1");
             a.m_tag191 = v("a,b;c=d");
         }),
         "ORD|add|0|C1|10||11||4||3||40|0|191|a,b;c=d|400|Z|510||\n", "0"},
        {"AddOrder41", Make<CAction_AddOrder41>([](auto& a, auto& v) {
             a.m_tag0 = v("C1");
             a.m_tag3 = v("3500.2");
             a.m_tag4 = v("2");
             a.m_account = v("AC1");
             a.m_tag11 = v("0");
             a.m_tag40 = 5;
             // Tag 41 goes between 40 and 191; the rest of the line matches AddOrder.
             a.m_tag41 = v("T41");
             a.m_unused = "not read";
             a.m_tag510 = v("K510");
             a.m_tag191 = v("G191");
         }),
         "ORD|add|0|C1|10|AC1|11|0|4|2|3|3500.2|40|5|41|T41|191|G191|400|Z|510|K510|\n", "0"},
        {"AddOrder41With490", Make<CAction_AddOrder41>([](auto& a, auto& v) {
             a.m_tag0 = v("C1");
             a.m_tag3 = v("3500.2");
             a.m_tag4 = v("2");
             a.m_account = v("AC1");
             a.m_tag11 = v("0");
             a.m_tag40 = 5;
             a.m_tag41 = v("T41");
             a.m_tag510 = v("K510");
             a.m_tag191 = v("G191");
             // With this action the line has an empty field before the pair, "K510||490|512|",
             // whereas AddOrderWith490 expects a single bar there. The text must match exactly, so
             // the two cannot share a tail.
             a.m_with490 = 1;
         }),
         "ORD|add|0|C1|10|AC1|11|0|4|2|3|3500.2|40|5|41|T41|191|G191|400|Z|510|K510||490|512|\n", "0"},
        {"AddOrder41Empty41", Make<CAction_AddOrder41>([](auto& a, auto& v) {
             // An empty tag 41 is still written, as "41||", unlike in a change request, which
             // leaves the tag out.
             a.m_tag0 = v("C1");
             a.m_tag40 = 5;
         }),
         "ORD|add|0|C1|10||11||4||3||40|5|41||191||400|Z|510||\n", "0"},
        {"CancelOrder", Make<CAction_CancelOrder>([](auto& a, auto& v) {
             // The order id is sent under tag 6 and must also become the store's operating order
             // id, hence "O21" as the last member.
             a.m_orderId = v("O21");
             a.m_tag510 = v("K510");
         }),
         "ORD|cancel|6|O21|400|Z|510|K510|\n", "O21"},
        {"ChangeOrder", Make<CAction_ChangeOrder>([](auto& a, auto& v) {
             a.m_orderId = v("O22");
             a.m_tag3 = v("3501");
             // A number again, sent with its sign. Tag 41 is unset in this case and is missing
             // from the line altogether.
             a.m_tag4 = -4;
             a.m_tag510 = v("K510");
         }),
         "ORD|change|6|O22|4|-4|3|3501|400|Z|510|K510|\n", "O22"},
        {"ChangeOrderWith41", Make<CAction_ChangeOrder>([](auto& a, auto& v) {
             a.m_orderId = v("O22");
             a.m_tag3 = v("3501");
             a.m_tag4 = 4;
             // Once set, tag 41 is appended after tag 510, not placed after tag 40 as in the add
             // request.
             a.m_tag41 = v("T41");
             a.m_tag510 = v("K510");
         }),
         "ORD|change|6|O22|4|4|3|3501|400|Z|510|K510|41|T41|\n", "O22"},
    };
    return cases;
}

namespace {
// The order values every conditional case shares; priceInCondition: the
// order's price also goes into the condition.
template <class A>
void FillOrder(A& a, FieldValues& v, bool priceInCondition, const char* tag11 = "0") {
    a.m_tag0 = v("C1");
    // The price is counted as a condition field only when the composer repeats it inside tag 440;
    // otherwise a poison aimed at the condition would land in a plain tag. Either way it takes a
    // single call, so the count of all fields stays the same.
    a.m_tag3 = priceInCondition ? v.Condition("P3") : v("P3");
    a.m_tag4 = v("2");
    a.m_account = v("AC1");
    a.m_tag510 = v("K510");
    a.m_tag11 = v(tag11);
}

// A group line: "<id>" the group identifier, "%s" the condition, as composed.
constexpr const char* kOrder = "ORD|add|0|C1|3|P3|4|2|11|0|40|32|440|";
// The leading bar closes the condition value. In group lines the account follows tag 489, while a
// single conditional order has it before tag 11.
constexpr const char* kTail = "|489|134217728|10|AC1|400|Z|510|K510|\n";

// Wraps one condition into a full line. The tail ends in a newline, so a group request is just its
// lines joined, with nothing between them.
std::string GroupLine(const std::string& condition) { return kOrder + condition + kTail; }
}  // namespace

const std::vector<ComposeCase>& ConditionalOrderCases() {
    // These texts are static because a ComposeCase keeps only the pointer from c_str(); as plain
    // locals they would be gone after the first call while the static table still pointed at them.
    static const std::string conditional = "ORD|add|0|C1|3|P3|4|2|10|AC1|11|0|40|32|440|";
    static const std::string conditionalTail = "|489|134217728|400|Z|510|K510|\n";
    static const std::string tts =
        conditional + "TTS:ACTDATE=20240305,ACTTIME=09:30:00,ENDDATE=20240306,ENDTIME=15:00:00" + conditionalTail;
    // A time condition keeps the key of an empty value: "ACTDATE=," and a final "ENDTIME=".
    static const std::string ttsEmptyDate =
        conditional + "TTS:ACTDATE=,ACTTIME=09:30:00,ENDDATE=,ENDTIME=" + conditionalTail;
    static const std::string stopUpAll =
        conditional + "STOP:ACTUP=A1,EXEUP=P3,TOLER=T1,TRAIL=R1,STEP=S1" + conditionalTail;
    // In a stop order TOLER, TRAIL and STEP are left out together with their keys when empty. This
    // text has none of them, and the next one only TRAIL.
    static const std::string stopDownBare = conditional + "STOP:ACTDOWN=A1,EXEDOWN=P3" + conditionalTail;
    static const std::string stopTrailOnly = conditional + "STOP:ACTUP=A1,EXEUP=P3,TRAIL=R1" + conditionalTail;
    // Without an execution price this variant drops EXEUP as well, but the items after it still
    // follow.
    static const std::string stop2NoExe = conditional + "STOP:ACTUP=A1,STEP=S1" + conditionalTail;
    static const std::string stop2All =
        conditional + "STOP:ACTDOWN=A1,EXEDOWN=E1,TOLER=T1,TRAIL=R1,STEP=S1" + conditionalTail;
    // Three lines under one identifier: SEQ counts them, and the second and third also form an OCO
    // group with that same identifier. The explicit std::string starts the concatenation, since a
    // literal and a char pointer cannot be added.
    static const std::string oao =
        "ORD|add|0|L1|3|P1|4|1|11|0|40|32|440|OAO:OAOGROUP=<id>,SEQ=1" + std::string(kTail) +
        "ORD|add|0|L2|3|P2|4|2|11|1|40|32|440|OAO:OAOGROUP=<id>,SEQ=2;OCO:OCOGROUP=<id>" + kTail +
        "ORD|add|0|L3|3|P3|4|3|11|1|40|32|440|OAO:OAOGROUP=<id>,SEQ=3;OCO:OCOGROUP=<id>" + kTail;
    static const std::string ocoUp =
        GroupLine("OCO:OCOGROUP=<id>,SEQ=1") + GroupLine("OCO:OCOGROUP=<id>,SEQ=2;STOP:ACTUP=A1,EXEUP=P3,TOLER=T1");
    // Unlike in a plain stop order, the second line of an OCO pair keeps "TOLER=" when the value
    // is empty.
    static const std::string ocoDownNoToler =
        GroupLine("OCO:OCOGROUP=<id>,SEQ=1") + GroupLine("OCO:OCOGROUP=<id>,SEQ=2;STOP:ACTDOWN=A1,EXEDOWN=P3,TOLER=");
    // The order price P3 is the execution price in all three lines and the trigger in the last
    // two; the first triggers at the fixed 0. T1, S1 and T3 go to lines one, two and three.
    static const std::string oaoStopBuy =
        GroupLine("OAO:OAOGROUP=<id>,SEQ=1;STOP:ACTUP=0,EXEUP=P3,TOLER=T1") +
        GroupLine("OAO:OAOGROUP=<id>,SEQ=2;OCO:OCOGROUP=<id>;STOP:ACTUP=P3,EXEUP=P3,STEP=S1") +
        GroupLine("OAO:OAOGROUP=<id>,SEQ=3;OCO:OCOGROUP=<id>;STOP:ACTDOWN=P3,EXEDOWN=P3,TOLER=T3");
    std::string sell = kOrder;
    // Turns the shared line start into a sell by changing tag 11 from 0 to 1. The bars in the
    // search text keep it from matching digits elsewhere.
    sell.replace(sell.find("|11|0|"), 6, "|11|1|");
    // Against the buy chain only the first line changes direction, now ACTDOWN with the fixed
    // trigger 999999. With nothing set, that line drops TOLER, while the other two keep "STEP="
    // and "TOLER=" empty. The text is copied from sell, which therefore need not be static.
    static const std::string oaoStopSell =
        sell + "OAO:OAOGROUP=<id>,SEQ=1;STOP:ACTDOWN=999999,EXEDOWN=P3" + kTail + sell +
        "OAO:OAOGROUP=<id>,SEQ=2;OCO:OCOGROUP=<id>;STOP:ACTUP=P3,EXEUP=P3,STEP=" + kTail + sell +
        "OAO:OAOGROUP=<id>,SEQ=3;OCO:OCOGROUP=<id>;STOP:ACTDOWN=P3,EXEDOWN=P3,TOLER=" + kTail;

    static const std::vector<ComposeCase> cases = {
        {"TimeCondition", Make<CAction_AddTTSOrder>([](auto& a, auto& v) {
             // The price stays out of a time condition, so it is taken as a plain value.
             FillOrder(a, v, false);
             a.m_actDate = v.Condition("20240305");
             a.m_actTime = v.Condition("09:30:00");
             a.m_endDate = v.Condition("20240306");
             a.m_endTime = v.Condition("15:00:00");
         }),
         tts.c_str(), "0"},
        {"TimeConditionEmptyValues", Make<CAction_AddTTSOrder>([](auto& a, auto& v) {
             FillOrder(a, v, false);
             a.m_actTime = v.Condition("09:30:00");
         }),
         ttsEmptyDate.c_str(), "0"},
        {"StopUpWithAllItems", Make<CAction_AddStopOrder>([](auto& a, auto& v) {
             // The order price returns as EXEUP=P3, so it has to count as a condition field.
             FillOrder(a, v, true);
             // Chooses the key names and is not sent itself, so it bypasses v: "0" gives ACTUP and
             // EXEUP, "1" gives ACTDOWN and EXEDOWN.
             a.m_stopDir = "0";
             a.m_actPrice = v.Condition("A1");
             a.m_toler = v.Condition("T1");
             a.m_trail = v.Condition("R1");
             a.m_step = v.Condition("S1");
         }),
         stopUpAll.c_str(), "0"},
        {"StopDownBare", Make<CAction_AddStopOrder>([](auto& a, auto& v) {
             FillOrder(a, v, true);
             a.m_stopDir = "1";
             a.m_actPrice = v.Condition("A1");
         }),
         stopDownBare.c_str(), "0"},
        {"StopTrailOnly", Make<CAction_AddStopOrder>([](auto& a, auto& v) {
             FillOrder(a, v, true);
             a.m_stopDir = "0";
             a.m_actPrice = v.Condition("A1");
             a.m_trail = v.Condition("R1");
         }),
         stopTrailOnly.c_str(), "0"},
        {"PartialStopWithoutExecution", Make<CAction_AddStopOrder2>([](auto& a, auto& v) {
             // This action has its own execution price, so the order price appears in tag 3 alone.
             FillOrder(a, v, false);
             a.m_stopDir = "0";
             a.m_actPrice = v.Condition("A1");
             a.m_step = v.Condition("S1");
         }),
         stop2NoExe.c_str(), "0"},
        {"PartialStopWithAllItems", Make<CAction_AddStopOrder2>([](auto& a, auto& v) {
             FillOrder(a, v, false);
             a.m_stopDir = "1";
             a.m_actPrice = v.Condition("A1");
             a.m_exePrice = v.Condition("E1");
             a.m_toler = v.Condition("T1");
             a.m_trail = v.Condition("R1");
             a.m_step = v.Condition("S1");
         }),
         stop2All.c_str(), "0"},
        {"OaoChain", Make<CAction_AddOAOOrder>([](auto& a, auto& v) {
             // Pointers let one loop fill the three legs. Each row holds tags 0, 3, 4 and 11, so
             // the second leg, for instance, gives "0|L2|3|P2|4|2|11|1".
             CAction_OAOLeg* legs[] = {&a.m_leg1, &a.m_leg2, &a.m_leg3};
             const char* values[3][4] = {{"L1", "P1", "1", "0"}, {"L2", "P2", "2", "1"}, {"L3", "P3", "3", "1"}};
             for (int i = 0; i < 3; ++i) {
                 legs[i]->m_tag0 = v(values[i][0]);
                 legs[i]->m_tag3 = v(values[i][1]);
                 legs[i]->m_tag4 = v(values[i][2]);
                 legs[i]->m_tag11 = v(values[i][3]);
             }
             // Set once on the action, yet expected in each of the three lines.
             a.m_account = v("AC1");
             a.m_tag510 = v("K510");
         }),
         oao.c_str(), "0"},
        {"OcoPairUp", Make<CAction_AddOCOOrder>([](auto& a, auto& v) {
             FillOrder(a, v, true);
             a.m_actPrice = v.Condition("A1");
             a.m_stopDir = "0";
             // Only the second line carries the stop, so the tolerance and trigger show up there
             // and not in the first.
             a.m_toler = v.Condition("T1");
         }),
         ocoUp.c_str(), "0"},
        {"OcoPairDownWithoutToler", Make<CAction_AddOCOOrder>([](auto& a, auto& v) {
             FillOrder(a, v, true);
             a.m_actPrice = v.Condition("A1");
             a.m_stopDir = "1";
         }),
         ocoDownNoToler.c_str(), "0"},
        {"OaoStopChainBuy", Make<CAction_AddOAOStopOrder>([](auto& a, auto& v) {
             // Tag 11 keeps its default "0", which makes this the buy chain; the sell case passes
             // "1" and sets nothing more.
             FillOrder(a, v, true);
             a.m_toler1 = v.Condition("T1");
             a.m_step = v.Condition("S1");
             a.m_toler3 = v.Condition("T3");
         }),
         oaoStopBuy.c_str(), "0"},
        {"OaoStopChainSell", Make<CAction_AddOAOStopOrder>([](auto& a, auto& v) { FillOrder(a, v, true, "1"); }),
         oaoStopSell.c_str(), "0"},
    };
    return cases;
}

}  // namespace kxtest
