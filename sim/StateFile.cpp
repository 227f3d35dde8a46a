/*
 * Turns the broker's state into text and back. Encode sends each record through a LineWriter;
 * Decode splits each line with a LineReader, gathers the records in a ReadState, checks them and
 * only then changes the broker. Load wraps Decode with reading the file, while Write takes text
 * that is already encoded and knows nothing of the broker. Fields carry no names, so the writing
 * and reading code for a record must keep the same fields in the same order.
 */
#include "sim/StateFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/FileSystem.h"
#include "sim/FileCalls.h"
#include "sim/SimText.h"

namespace kxsim {
namespace {

// Decode compares this line exactly. A reader also refuses records with too few or too many
// fields, so a changed record layout needs a new version line to be told apart from the old one.
constexpr const char* kVersionLine = "kestrix-sim state 1";
// Marks the text as complete: a file cut off between two records would otherwise look like a
// smaller but valid state.
constexpr const char* kEndLine = "end";

// The record kinds, one per line.
namespace record {
constexpr const char* kClock = "clock";      // manual 0/1, stamp
constexpr const char* kPrice = "price";      // contract, price units, liquidity
constexpr const char* kNumbers = "numbers";  // next order number, next fill number
constexpr const char* kOrder = "order";      // see OrderFields
constexpr const char* kLead = "lead";        // OAO chain, final status of its leg 1
constexpr const char* kHolding = "holding";  // account, contract, quantity, average units
constexpr const char* kFill = "fill";        // account, then the FillRecord fields
constexpr const char* kBod = "bod";          // account, contract, quantity, price units
constexpr const char* kMoney = "money";      // account, currency, cash, credit limit, realised, commission
}  // namespace record

// The percent sign is escaped along with the separators, so text that already looks like a code
// survives: "a|b" becomes "a%7Cb", while a literal "%7C" becomes "%257C".
std::string Escape(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (char c : field) {
        switch (c) {
            case '%':
                out += "%25";
                break;
            case '|':
                out += "%7C";
                break;
            case '\r':
                out += "%0D";
                break;
            case '\n':
                out += "%0A";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Accepts just the four codes that Escape writes, in upper case, so "%7c" or a lone "%" fails.
// After a failure `out` holds the part decoded so far.
bool Unescape(const std::string& field, std::string& out) {
    out.clear();
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
        // Two characters must follow the percent sign: "%2" has size 2 and fails at i = 0, while
        // "%25" has size 3 and passes.
        if (i + 2 >= field.size()) return false;
        const std::string code = field.substr(i + 1, 2);
        if (code == "25") {
            out += '%';
        } else if (code == "7C") {
            out += '|';
        } else if (code == "0D") {
            out += '\r';
        } else if (code == "0A") {
            out += '\n';
        } else {
            return false;
        }
        // Together with the loop's own step this passes the whole code. The decoded character is
        // not looked at again, so "%257C" gives "%7C" and not a bar.
        i += 2;
    }
    return true;
}

// Seventeen significant digits are enough for a finite double to come back from text as exactly
// the same value.
std::string RealText(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// One line of fields, written in order.
class LineWriter {
public:
    explicit LineWriter(std::string& out, const char* kind) : out_(out) { out_ += kind; }
    // The line ends when the writer is destroyed. Used as a temporary, that is at the end of the
    // full statement, so all fields of a record must be chained in one statement.
    ~LineWriter() { out_ += '\n'; }
    // The bar goes before each field, even an empty one, so empty fields keep their place.
    // Flag(false).Int(0) on a clock record gives "clock|0|0".
    LineWriter& Text(const std::string& field) {
        out_ += '|';
        out_ += Escape(field);
        return *this;
    }
    LineWriter& Int(int64_t value) { return Text(std::to_string(value)); }
    LineWriter& Real(double value) { return Text(RealText(value)); }
    LineWriter& Flag(bool value) { return Text(value ? "1" : "0"); }
    LineWriter& Char(char value) { return Text(std::string(1, value)); }

private:
    std::string& out_;
};

// The fields of one line, read in order; the first failure is kept and every later read fails.
class LineReader {
public:
    // Splits at the bars before anything is unescaped, so an escaped bar cannot divide a field.
    // "a||b" gives three fields, the middle one empty, and an empty line gives one empty field,
    // which is why Kind can read index 0 unchecked.
    explicit LineReader(const std::string& line) {
        size_t start = 0;
        while (true) {
            size_t bar = line.find('|', start);
            fields_.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
    }
    const std::string& Kind() const { return fields_[0]; }
    bool Ok() const { return ok_; }
    // True when every field has been read.
    bool Done() const { return ok_ && next_ == fields_.size(); }

    std::string Text() {
        std::string out;
        // The order of the tests matters: after a failure no further field is taken, and the index
        // is checked before it is used. The other readers all go through here, so they share the
        // kept failure.
        if (!ok_ || next_ >= fields_.size() || !Unescape(fields_[next_++], out)) ok_ = false;
        return out;
    }
    int64_t Int() {
        int64_t value = 0;
        std::string text = Text();
        if (ok_ && !SimText::ParseInt(text, value)) ok_ = false;
        return value;
    }
    double Real() {
        std::string text = Text();
        // strtod takes nothing from an empty text and leaves `end` at its start, which is also its
        // end, so the test below would accept it as 0.
        if (!ok_ || text.empty()) {
            ok_ = false;
            return 0;
        }
        char* end = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so an older value
        // would look like a failure.
        errno = 0;
        double value = std::strtod(text.c_str(), &end);
        // The number must use up the whole field: "1.5x" stops at the x and is refused.
        if (errno != 0 || end != text.c_str() + text.size()) ok_ = false;
        return value;
    }
    bool Flag() {
        std::string text = Text();
        if (ok_ && text != "0" && text != "1") ok_ = false;
        return text == "1";
    }
    char Char() {
        std::string text = Text();
        if (ok_ && text.size() != 1) ok_ = false;
        return text.empty() ? '\0' : text[0];
    }

private:
    std::vector<std::string> fields_;
    // Field 0 is the record kind, so reading starts after it.
    size_t next_ = 1;
    bool ok_ = true;
};

// Must list the fields exactly as ReadOrder reads them. Swapping two text fields on one side only
// would pass every check and restore wrong orders. The ticket's quantity and price are kept as
// text beside the order's own integer values.
void WriteOrder(std::string& out, const SimOrder& order) {
    const OrderTicket& t = order.ticket;
    LineWriter(out, record::kOrder)
        .Text(order.orderNo)
        .Text(t.account)
        .Text(t.user)
        .Text(t.contract)
        .Text(t.side)
        .Text(t.quantity)
        .Text(t.price)
        .Text(t.type)
        .Text(t.tag41)
        .Text(t.tag191)
        .Text(t.tag490)
        .Text(t.condition)
        .Int(order.quantity)
        .Int(order.filled)
        .Int(order.price)
        .Flag(order.market)
        .Real(order.filledValue)
        .Char(order.status)
        .Text(order.text)
        .Int(order.stamp)
        .Flag(order.released)
        .Flag(order.timeActive)
        .Flag(order.stopTriggered)
        .Flag(order.trailReady)
        .Int(order.stopLevel)
        .Int(order.trailDistance);
}

// Reads on through a failure without testing it; ReadRecord finds it at the end through Done. One
// statement per field fixes the reading order, which function arguments would not.
SimOrder ReadOrder(LineReader& in) {
    SimOrder order;
    OrderTicket& t = order.ticket;
    order.orderNo = in.Text();
    t.account = in.Text();
    t.user = in.Text();
    t.contract = in.Text();
    t.side = in.Text();
    t.quantity = in.Text();
    t.price = in.Text();
    t.type = in.Text();
    t.tag41 = in.Text();
    t.tag191 = in.Text();
    t.tag490 = in.Text();
    t.condition = in.Text();
    order.quantity = in.Int();
    order.filled = in.Int();
    order.price = in.Int();
    order.market = in.Flag();
    order.filledValue = in.Real();
    order.status = in.Char();
    order.text = in.Text();
    order.stamp = in.Int();
    order.released = in.Flag();
    order.timeActive = in.Flag();
    order.stopTriggered = in.Flag();
    order.trailReady = in.Flag();
    order.stopLevel = in.Int();
    order.trailDistance = in.Int();
    return order;
}

// A state read back whole, before any of it is applied.
struct ReadState {
    bool manualClock = false;
    int64_t stamp = 0;
    std::map<std::string, std::pair<int64_t, int64_t>> prices;  // contract: price units, liquidity
    BookState book;
    std::map<std::string, AccountRecords> accounts;
};

// Reads one record into `state`; false when the line is not a record of a known kind.
bool ReadRecord(LineReader& in, ReadState& state) {
    const std::string& kind = in.Kind();
    if (kind == record::kClock) {
        state.manualClock = in.Flag();
        state.stamp = in.Int();
    } else if (kind == record::kPrice) {
        // The fields go through locals so that they are read in the order written. A contract that
        // appears twice keeps its last values.
        std::string contract = in.Text();
        int64_t price = in.Int();
        int64_t liquidity = in.Int();
        state.prices[contract] = {price, liquidity};
    } else if (kind == record::kNumbers) {
        state.book.nextOrderNo = in.Int();
        state.book.nextFillNo = in.Int();
    } else if (kind == record::kOrder) {
        state.book.orders.push_back(ReadOrder(in));
    } else if (kind == record::kLead) {
        // Read first on its own: in a single assignment, C++17 evaluates the right side before the
        // left, and the outcome would be taken from the group's field.
        std::string group = in.Text();
        state.book.oaoLeadOutcome[group] = in.Char();
    } else if (kind == record::kHolding) {
        // The lookup creates the account on its first mention, so the record kinds of an account
        // may come in any order.
        AccountRecords& records = state.accounts[in.Text()];
        Holding& holding = records.holdings[in.Text()];
        holding.quantity = in.Int();
        holding.averageUnits = in.Real();
    } else if (kind == record::kFill) {
        FillRecord fill;
        // This first field is the account the fill is filed under; the fill's own account field
        // follows separately, and both are kept as written.
        AccountRecords& records = state.accounts[in.Text()];
        fill.fillNo = in.Int();
        fill.account = in.Text();
        fill.user = in.Text();
        fill.contract = in.Text();
        fill.orderNo = in.Text();
        fill.side = in.Text();
        fill.quantity = in.Int();
        fill.price = in.Int();
        fill.stamp = in.Int();
        records.fills.push_back(fill);
    } else if (kind == record::kBod) {
        AccountRecords& records = state.accounts[in.Text()];
        BodRecord bod;
        bod.contract = in.Text();
        bod.quantity = in.Int();
        bod.price = in.Int();
        records.bod.push_back(bod);
    } else if (kind == record::kMoney) {
        AccountRecords& records = state.accounts[in.Text()];
        CurrencyMoney& money = records.money[in.Text()];
        money.cash = in.Real();
        money.creditLimit = in.Real();
        money.realised = in.Real();
        money.commission = in.Real();
    } else {
        return false;
    }
    // One test covers a bad field, a missing field and fields left over.
    return in.Done();
}

}  // namespace

std::string StateFile::Encode(Broker& broker) {
    std::string out = kVersionLine;
    out += '\n';
    // The time is stored just for a manual clock. Otherwise the field is a 0 that Decode does not
    // use, since it returns the broker to local time.
    LineWriter(out, record::kClock)
        .Flag(broker.Clock().Manual())
        .Int(broker.Clock().Manual() ? broker.Clock().Now() : 0);
    for (const auto& [code, contract] : broker.Prices().Contracts())
        LineWriter(out, record::kPrice).Text(code).Int(contract.price).Int(contract.liquidity);
    const BookState book = broker.Orders().Save();
    LineWriter(out, record::kNumbers).Int(book.nextOrderNo).Int(book.nextFillNo);
    for (const SimOrder& order : book.orders) WriteOrder(out, order);
    for (const auto& [group, outcome] : book.oaoLeadOutcome) LineWriter(out, record::kLead).Text(group).Char(outcome);
    // An account whose four collections are all empty produces no line, so the file does not
    // mention it.
    for (const auto& [account, records] : broker.Holdings().Accounts()) {
        for (const auto& [contract, holding] : records.holdings)
            LineWriter(out, record::kHolding)
                .Text(account)
                .Text(contract)
                .Int(holding.quantity)
                .Real(holding.averageUnits);
        for (const FillRecord& f : records.fills) {
            LineWriter(out, record::kFill)
                .Text(account)
                .Int(f.fillNo)
                .Text(f.account)
                .Text(f.user)
                .Text(f.contract)
                .Text(f.orderNo)
                .Text(f.side)
                .Int(f.quantity)
                .Int(f.price)
                .Int(f.stamp);
        }
        for (const BodRecord& bod : records.bod)
            LineWriter(out, record::kBod).Text(account).Text(bod.contract).Int(bod.quantity).Int(bod.price);
        for (const auto& [currency, money] : records.money) {
            LineWriter(out, record::kMoney)
                .Text(account)
                .Text(currency)
                .Real(money.cash)
                .Real(money.creditLimit)
                .Real(money.realised)
                .Real(money.commission);
        }
    }
    out += kEndLine;
    out += '\n';
    return out;
}

// Works in three stages: read every line into `state`, check what was read, then apply it. Checks
// that can refuse the text belong before the first change to the broker. Contracts and accounts
// that the text does not name are not touched by the loops that apply prices and holdings.
bool StateFile::Decode(const std::string& text, Broker& broker, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Captures `number` by reference, so the message names the line being read at the time of the
    // call. It returns false so that a caller can report and leave in one statement.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    // An empty text fails here as well, and so does a file with CR LF line ends, because getline
    // leaves the CR on the line.
    if (!std::getline(in, line) || line != kVersionLine) {
        number = 1;
        return fail("not a kestrix-sim state file of this version");
    }
    number = 1;
    ReadState state;
    bool ended = false;
    while (std::getline(in, line)) {
        ++number;
        // Even an empty line after the end line is refused; the newline that closes the end line
        // itself does not count as one.
        if (ended) return fail("text after the end line");
        if (line == kEndLine) {
            ended = true;
            continue;
        }
        LineReader fields(line);
        if (!ReadRecord(fields, state)) return fail("not a valid record: " + line.substr(0, 80));
    }
    if (!ended) return fail("the file ends before its end line");
    // Checks all prices before changing one, so a bad entry late in the list cannot leave earlier
    // contracts already updated.
    for (const auto& [code, price] : state.prices) {
        if (broker.Prices().Find(code) == nullptr) {
            error = "unknown contract " + code;
            return false;
        }
        // A price must be above zero, while a liquidity of 0 is accepted.
        if (price.first <= 0 || price.second < 0) {
            error = "bad price or liquidity for " + code;
            return false;
        }
    }
    // Tries the stamp on a temporary clock, so a refused stamp leaves the broker's own clock as it
    // was.
    if (state.manualClock && !SimClock().SetManual(state.stamp)) {
        error = "bad clock stamp " + std::to_string(state.stamp);
        return false;
    }
    // The last step that can refuse the state. It comes before the prices, clock and holdings are
    // applied, so those are unchanged when it fails.
    if (!broker.RestoreOrders(state.book, error)) return false;
    for (const auto& [code, price] : state.prices) {
        // Needs no null test, because the checking loop above has already found each of these
        // codes.
        Contract* contract = broker.Prices().Find(code);
        contract->price = price.first;
        contract->liquidity = price.second;
    }
    if (state.manualClock) {
        broker.Clock().SetManual(state.stamp);
    } else {
        broker.Clock().UseLocalTime();
    }
    for (auto& [account, records] : state.accounts) broker.Holdings().Restore(account, std::move(records));
    return true;
}

// `found` is cleared first and set only after a successful Decode, so it is also false when a file
// exists but cannot be read or is refused. An empty file is not a missing one: it fails at the
// version line.
bool StateFile::Load(const std::string& path, Broker& broker, std::string& error, bool* found) {
    if (found != nullptr) *found = false;
    // Binary mode hands the bytes to Decode without line-end translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT) return true;  // the first start: the state is written from now on
        error = "cannot read state file " + path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!Decode(text.str(), broker, error)) {
        error = "state file " + path + ": " + error;
        return false;
    }
    if (found != nullptr) *found = true;
    return true;
}

// At most one write per path may run at a time, since the temporary name is fixed.
bool StateFile::Write(const std::string& path, const std::string& text, std::string& error) {
    const std::string temporary = path + ".tmp";
    // Truncation discards whatever an interrupted earlier write left in the temporary file.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write state file " + temporary + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A signal before any byte was written is retried. A short write just moves `done`
        // forward, and the next round sends the rest.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // The data is flushed before the rename; otherwise a power loss could leave the final name on
    // a file whose contents never reached the disk.
    const bool written = done == text.size() && ::fsync(fd) == 0;
    // Saved now because close may change errno. The message below uses it for a failed write or
    // flush, and the current errno for a failed rename.
    const int writeErrno = errno;
    ::close(fd);
    // (a plain rename does not replace an existing file on Windows)
    if (!written || !KxRenameReplace(temporary.c_str(), path.c_str())) {
        error = "cannot write state file " + path + ": " + std::strerror(written ? errno : writeErrno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace kxsim
