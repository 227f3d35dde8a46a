// The simulator's state file read back into a broker and written again, and every way a file
// that is not a whole state is refused without touching the broker.
#include "sim/StateFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sim/SimOptions.h"
#include "tests/support/TempFolder.h"

namespace {

using kxsim::Broker;
using kxsim::StateFile;

// A day in the middle: a partly filled buy (its tag 191 holds a "%", written escaped), a
// cancelled OCO leg, a finished OAO chain, a position with its fill, a beginning-of-day position
// and the money of one currency.
const std::string kState =
    "kestrix-sim state 1\n"
    "clock|1|20240102093000\n"
    "price|FUTA|449500|7\n"
    "price|FUTB|300000|0\n"
    "price|FUTH|25000|0\n"
    "numbers|100003|2\n"
    "order|100001|DEMO001|demo|FUTA|0|3|4490.00|2||50%2525 off|y||3|2|449000|0|898000|2|partly "
    "filled|20240102090030|1|1|0|0|0|0\n"
    "order|100002|DEMO001|demo|FUTA|1|1|4510.00|2|||y|OCO:OCOGROUP=G1,SEQ=1|1|0|451000|0|0|4|"
    "cancelled|20240102090100|1|1|0|0|0|0\n"
    "lead|G2|3\n"
    "holding|DEMO001|FUTA|4|449100.5\n"
    "fill|DEMO001|1|DEMO001|demo|FUTA|100001|0|2|449000|20240102090030\n"
    "bod|DEMO001|FUTA|2|449500\n"
    "money|DEMO001|USD|1000000|5000000|12.5|4\n"
    "end\n";

// The broker already knows the demo accounts and contracts before a file is read into it. Calls
// with these same arguments give separate brokers with equal starting state, which lets one test
// compare two of them.
std::unique_ptr<Broker> DemoBroker() {
    return std::make_unique<Broker>(kxsim::AccountBook::Demo(), kxsim::SimOptions::DemoMarket(), 1);
}

// Replaces the first match only, so the searched text must be long enough to pick the right
// record: "demo|FUTA|1|" skips order 100001, which has 0 in that place, and hits order 100002.
// Text that is not found fails the test, because otherwise an edit that did nothing would pass
// unnoticed.
std::string Replaced(const std::string& text, const std::string& from, const std::string& to) {
    std::string out = text;
    size_t at = out.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) out.replace(at, from.size(), to);
    return out;
}

TEST(StateFile, ReadsBackEveryRecordAndWritesItAgainTheSame) {
    auto broker = DemoBroker();
    std::string error;
    ASSERT_TRUE(StateFile::Decode(kState, *broker, error)) << error;

    const kxsim::SimOrder* buy = broker->Orders().Find("100001");
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(buy->status, kxsim::status::kPartlyFilled);
    EXPECT_EQ(buy->filled, 2);
    // Escapes are undone exactly once: "%25" in the file becomes "%", so "50%2525 off" reads as
    // "50%25 off". A second pass would wrongly give "50% off".
    EXPECT_EQ(buy->ticket.tag191, "50%25 off");
    const kxsim::SimOrder* leg = broker->Orders().Find("100002");
    ASSERT_NE(leg, nullptr);
    EXPECT_EQ(leg->condition.oco.group, "G1");  // read again from the ticket's condition
    EXPECT_EQ(broker->Prices().Find("FUTA")->price, 449500);
    EXPECT_EQ(broker->Prices().Find("FUTA")->liquidity, 7);
    EXPECT_EQ(broker->Clock().Now(), 20240102093000);
    EXPECT_EQ(broker->Holdings().Holdings("DEMO001").at("FUTA").quantity, 4);
    EXPECT_DOUBLE_EQ(broker->Holdings().Holdings("DEMO001").at("FUTA").averageUnits, 449100.5);
    ASSERT_EQ(broker->Holdings().Fills("DEMO001").size(), 1u);

    // Written again, every line of the file comes back as it was (the other account, which the
    // file does not name, keeps its opening records).
    const std::string again = StateFile::Encode(*broker);
    size_t start = 0;
    while (start < kState.size()) {
        // kState ends with a newline, so one is found on each round and start finally reaches the
        // size of the text, which ends the loop. The newline stays part of the searched line, so a
        // written line with extra fields at its end does not count as a match.
        size_t end = kState.find('\n', start);
        const std::string line = kState.substr(start, end - start + 1);
        EXPECT_NE(again.find(line), std::string::npos) << "lost: " << line << "in:\n" << again;
        start = end + 1;
    }
    // The search above ignores order and additional records. Reading the written text into a fresh
    // broker and writing it once more compares the whole text, with the records of the other
    // account that kState lacks.
    auto second = DemoBroker();
    ASSERT_TRUE(StateFile::Decode(again, *second, error)) << error;
    EXPECT_EQ(StateFile::Encode(*second), again);
}

TEST(StateFile, TheBookGoesOnFromWhereItWas) {
    auto broker = DemoBroker();
    std::string error;
    ASSERT_TRUE(StateFile::Decode(kState, *broker, error)) << error;
    kxsim::Outbox out;
    // The partly filled buy is still working: the broker fills the rest, under the next fill number.
    ASSERT_TRUE(broker->FillOrder("100001", 0, "", out, error)) << error;
    EXPECT_EQ(broker->Orders().Find("100001")->status, kxsim::status::kFilled);
    ASSERT_EQ(broker->Holdings().Fills("DEMO001").size(), 2u);
    // The file holds one fill with number 1. Numbering has to go on from there, since starting
    // again at 1 would give two fills of the account the same number.
    EXPECT_EQ(broker->Holdings().Fills("DEMO001")[1].fillNo, 2);
    // The file has a position of 4 and a buy of 3 with 2 filled. The one contract left brings the
    // position to 5; counting the earlier fills again would give more.
    EXPECT_EQ(broker->Holdings().Holdings("DEMO001").at("FUTA").quantity, 5);
    // The cancelled leg stays finished.
    EXPECT_FALSE(broker->CancelOrder("100002", out, error));
}

// One way to spoil a good state: edit takes the whole text and returns the damaged one, and the
// error must contain reason.
struct Damage {
    const char* name;
    std::function<std::string(const std::string&)> edit;
    const char* reason;  // part of the error
};

const Damage kDamages[] = {
    {"another version", [](const std::string& s) { return Replaced(s, "state 1\n", "state 2\n"); },
     "line 1: not a kestrix-sim state file"},
    {"cut short", [](const std::string& s) { return Replaced(s, "end\n", ""); }, "ends before its end line"},
    {"text after the end", [](const std::string& s) { return s + "numbers|1|1\n"; }, "line 15: text after the end"},
    {"unknown record", [](const std::string& s) { return Replaced(s, "lead|", "frob|1\nlead|"); },
     "line 9: not a valid record: frob|1"},
    {"field missing", [](const std::string& s) { return Replaced(s, "numbers|100003|2", "numbers|100003"); },
     "line 6: not a valid record"},
    {"field too many", [](const std::string& s) { return Replaced(s, "lead|G2|3", "lead|G2|3|x"); },
     "line 9: not a valid record"},
    {"not a number", [](const std::string& s) { return Replaced(s, "numbers|100003|2", "numbers|1000x3|2"); },
     "line 6: not a valid record"},
    {"bad escape", [](const std::string& s) { return Replaced(s, "50%2525", "50%2Z25"); },
     "line 7: not a valid record"},
    {"escape cut short", [](const std::string& s) { return Replaced(s, "lead|G2|3", "lead|G2%2|3"); },
     "line 9: not a valid record"},
    {"bad flag", [](const std::string& s) { return Replaced(s, "clock|1|", "clock|2|"); },
     "line 2: not a valid record"},
    {"bad clock", [](const std::string& s) { return Replaced(s, "20240102093000", "20241301000000"); },
     "bad clock stamp"},
    {"unknown price contract", [](const std::string& s) { return Replaced(s, "price|FUTA|", "price|FUTZ|"); },
     "unknown contract FUTZ"},
    {"price not positive", [](const std::string& s) { return Replaced(s, "price|FUTB|300000|", "price|FUTB|0|"); },
     "bad price or liquidity for FUTB"},
    {"order of an unknown contract", [](const std::string& s) { return Replaced(s, "demo|FUTA|1|", "demo|FUTZ|1|"); },
     "order 100002: unknown contract FUTZ"},
    {"order condition unreadable", [](const std::string& s) { return Replaced(s, "OCO:OCOGROUP=G1,SEQ=1", "NOPE"); },
     "order 100002: "},
};

TEST(StateFile, RefusesWhatIsNotAWholeStateAndChangesNothing) {
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        // A new broker for each damage keeps a wrongly accepted file from affecting the entries
        // after it.
        auto broker = DemoBroker();
        const std::string before = StateFile::Encode(*broker);
        std::string error;
        EXPECT_FALSE(StateFile::Decode(damage.edit(kState), *broker, error));
        EXPECT_NE(error.find(damage.reason), std::string::npos) << error;
        EXPECT_EQ(StateFile::Encode(*broker), before);
    }
}

TEST(StateFile, FilesOnDisk) {
    TempFolder folder;
    const std::string path = folder.Path() + "sim.state";
    auto broker = DemoBroker();
    const std::string fresh = StateFile::Encode(*broker);
    std::string error;
    // No file yet: a first start, nothing changed.
    EXPECT_TRUE(StateFile::Load(path, *broker, error)) << error;
    EXPECT_EQ(StateFile::Encode(*broker), fresh);

    ASSERT_TRUE(StateFile::Write(path, kState, error)) << error;
    EXPECT_EQ(ReadFileBytes(path), kState);
    EXPECT_TRUE(ReadFileBytes(path + ".tmp").empty());  // renamed over the file, nothing left beside it
    ASSERT_TRUE(StateFile::Load(path, *broker, error)) << error;
    // The fresh broker has no such order, so finding it with 2 filled shows that the file was
    // really read.
    EXPECT_EQ(broker->Orders().Find("100001")->filled, 2);

    // Write stores the text without checking that it is a whole state, so a file with just the
    // header line can be made here. Load is what refuses it, and it puts the path in front of the
    // decoder's message.
    ASSERT_TRUE(StateFile::Write(path, "kestrix-sim state 1\n", error)) << error;
    EXPECT_FALSE(StateFile::Load(path, *broker, error));
    EXPECT_NE(error.find("state file " + path + ": line 1: the file ends before its end line"), std::string::npos)
        << error;

    // Missing parent folders are not created: the write fails and reports it through error.
    EXPECT_FALSE(StateFile::Write(folder.Path() + "no/such/folder/sim.state", kState, error));
    EXPECT_NE(error.find("cannot write state file"), std::string::npos) << error;
}

}  // namespace
