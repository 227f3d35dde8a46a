/*
 * Turns the words of a typed order command into a request object ready to send. ParseOrderCommand
 * picks a parser from a table by the first word; the parser walks the remaining words with a
 * WordReader, which checks each one and records what was expected when one does not fit. A parser
 * fills the caller's OrderRequest only after its whole command has been accepted, so a failed
 * parse leaves the request as it was and sets the error text.
 */
#include "tools/cli/OrderSyntax.h"

#include <cctype>
#include <sstream>

namespace {

// Plain order types as the order servers take them in tag 40.
constexpr int kMarketOrder = 1;
constexpr int kLimitOrder = 2;

}  // namespace

// Accepts 1 to 32 letters, digits, dots, underscores or hyphens. Order numbers are checked by the
// same rule, through WordReader::Name.
bool IsContractName(const std::string& text) {
    if (text.empty() || text.size() > 32) return false;
    for (char ch : text)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '_' && ch != '-') return false;
    return true;
}

namespace {

// Refusing a leading zero rules out 0 itself as well as forms like 007. Nine digits give at most
// 999999999, which fits an int, so the std::stoi calls on checked quantities cannot overflow.
bool IsQuantity(const std::string& text) {
    if (text.empty() || text.size() > 9 || text[0] == '0') return false;
    for (char ch : text)
        if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
    return true;
}

// Takes digits with at most one dot, so 12, .5 and 5. pass while a lone dot, 1.2.3 and anything
// with a sign fail. Zero is accepted.
bool IsPrice(const std::string& text) {
    if (text.empty() || text.size() > 20) return false;
    int dots = 0, digits = 0;
    for (char ch : text) {
        if (ch == '.')
            ++dots;
        else if (std::isdigit(static_cast<unsigned char>(ch)))
            ++digits;
        else
            return false;
    }
    return dots <= 1 && digits > 0;
}

// Reads words in order, checking each against what the syntax asks for.
class WordReader {
public:
    // The words and the error string are held by reference and must outlive the reader. The
    // callers chain its checks with && and ||, so reading stops at the first word that does not
    // fit and the error describes that word.
    WordReader(const Words& words, size_t first, std::string& error) : m_words(words), m_at(first), m_error(error) {}

    bool Side(CString& out) {
        std::string word = Next();
        if (word == "buy")
            out = "0";
        else if (word == "sell")
            out = "1";
        else
            return Fail("expected buy or sell, got '" + word + "'");
        return true;
    }
    bool Name(CString& out, const char* what) { return Checked(out, IsContractName, what); }
    bool Quantity(CString& out) { return Checked(out, IsQuantity, "a quantity (a whole number from 1)"); }
    bool Price(CString& out) { return Checked(out, IsPrice, "a price"); }
    bool Keyword(const char* word) {
        if (Next() == word) return true;
        return Fail(std::string("expected '") + word + "'");
    }
    // "@ PRICE" when there is more to read, else leaves out empty.
    bool OptionalPrice(CString& out) { return AtEnd() || (Keyword("@") && Price(out)); }
    bool AtEnd() const { return m_at >= m_words.size(); }
    bool End() { return AtEnd() || Fail("unexpected '" + m_words[m_at] + "'"); }

private:
    // Past the end this gives an empty word, which every check refuses, so a command cut short
    // fails as a mismatch instead of reading out of range.
    std::string Next() { return AtEnd() ? std::string() : m_words[m_at++]; }
    bool Checked(CString& out, bool (*check)(const std::string&), const char* what) {
        std::string word = Next();
        if (!check(word)) return Fail(std::string("expected ") + what + ", got '" + word + "'");
        // Reached only for an accepted word; a refused one leaves out unchanged.
        out = word.c_str();
        return true;
    }
    bool Fail(std::string message) {
        m_error = std::move(message);
        return false;
    }

    const Words& m_words;
    size_t m_at;
    std::string& m_error;
};

struct Leg {
    CString side, contract, quantity, price;
};

// Reads SIDE CONTRACT QUANTITY, then "@ PRICE" if priceRequired is set. Otherwise the price stays
// empty and the caller reads what follows.
bool ReadLeg(WordReader& in, Leg& leg, bool priceRequired) {
    if (!in.Side(leg.side) || !in.Name(leg.contract, "a contract") || !in.Quantity(leg.quantity)) return false;
    return priceRequired ? in.Keyword("@") && in.Price(leg.price) : true;
}

bool Plain(const Words& words, const std::string& account, OrderRequest& out, std::string& error) {
    // Starts at word 0, since buy or sell is both the command and the side; the other forms skip
    // their command word.
    WordReader in(words, 0, error);
    Leg leg;
    if (!ReadLeg(in, leg, false) || !in.OptionalPrice(leg.price) || !in.End()) return false;
    auto action = std::make_unique<CAction_AddOrder>();
    action->m_tag0 = leg.contract;
    action->m_tag4 = leg.quantity;
    action->m_tag11 = leg.side;
    action->m_tag3 = leg.price.IsEmpty() ? CString("0") : leg.price;
    // "buy ABC 5" becomes a market order with price 0, while "buy ABC 5 @ 101.5" becomes a limit
    // order at 101.5.
    action->m_tag40 = leg.price.IsEmpty() ? kMarketOrder : kLimitOrder;
    action->m_account = account.c_str();
    out.action = std::move(action);
    return true;
}

bool Stop(const Words& words, const std::string& account, OrderRequest& out, std::string& error) {
    WordReader in(words, 1, error);
    Leg leg;
    CString activation;
    if (!ReadLeg(in, leg, false) || !in.Price(activation) || !in.OptionalPrice(leg.price) || !in.End()) return false;
    auto action = std::make_unique<CAction_AddStopOrder>();
    action->m_tag0 = leg.contract;
    action->m_tag4 = leg.quantity;
    action->m_tag11 = leg.side;
    // Without a limit the activation price serves as one: "stop buy ABC 2 105" has both at 105,
    // and adding "@ 106" moves only the limit to 106.
    action->m_tag3 = leg.price.IsEmpty() ? activation : leg.price;
    action->m_stopDir = leg.side;  // a buy stop triggers upward ("0"), a sell stop downward ("1")
    action->m_actPrice = activation;
    action->m_account = account.c_str();
    out.action = std::move(action);
    return true;
}

bool Oco(const Words& words, const std::string& account, OrderRequest& out, std::string& error) {
    WordReader in(words, 1, error);
    Leg leg;
    CString activation;
    // "oco sell ABC 1 @ 110 stop 95" gives a limit of 110 and an activation price of 95, both for
    // the same side and quantity.
    if (!ReadLeg(in, leg, true) || !in.Keyword("stop") || !in.Price(activation) || !in.End()) return false;
    auto action = std::make_unique<CAction_AddOCOOrder>();
    action->m_tag0 = leg.contract;
    action->m_tag4 = leg.quantity;
    action->m_tag11 = leg.side;
    action->m_tag3 = leg.price;
    action->m_actPrice = activation;
    action->m_stopDir = leg.side;
    action->m_account = account.c_str();
    out.action = std::move(action);
    out.legs = 2;
    return true;
}

bool Oao(const Words& words, const std::string& account, OrderRequest& out, std::string& error) {
    auto action = std::make_unique<CAction_AddOAOOrder>();
    CAction_OAOLeg* legs[] = {&action->m_leg1, &action->m_leg2, &action->m_leg3};
    size_t at = 1;
    for (int i = 0; i < 3; ++i) {
        // Each leg is cut out up to the next "/" and parsed on its own, so its end check catches
        // surplus words. The slash must stand as a separate word. With only two legs given, the
        // third part is empty and fails as "leg 3".
        Words part;
        while (at < words.size() && words[at] != "/") part.push_back(words[at++]);
        ++at;  // the "/"
        WordReader in(part, 0, error);
        Leg leg;
        if (!ReadLeg(in, leg, true) || !in.End()) {
            error = "leg " + std::to_string(i + 1) + ": " + error;
            return false;
        }
        legs[i]->m_tag0 = leg.contract;
        legs[i]->m_tag3 = leg.price;
        legs[i]->m_tag4 = leg.quantity;
        legs[i]->m_tag11 = leg.side;
    }
    // After a third leg with no slash behind it, the index is already past the end; words still
    // left here belong to a fourth leg.
    if (at < words.size()) {
        error = "an OAO chain has three legs";
        return false;
    }
    action->m_account = account.c_str();
    out.action = std::move(action);
    out.legs = 3;
    return true;
}

bool Change(const Words& words, const std::string&, OrderRequest& out, std::string& error) {
    WordReader in(words, 1, error);
    CString orderNo, quantity, price;
    if (!in.Name(orderNo, "an order number") || !in.Quantity(quantity) || !in.OptionalPrice(price) || !in.End())
        return false;
    auto action = std::make_unique<CAction_ChangeOrder>();
    action->m_orderId = orderNo;
    action->m_tag4 = std::stoi(quantity.ToStdString());
    // Stays empty when no "@ PRICE" was typed, though the quantity is always required.
    action->m_tag3 = price;
    out.orderNo = orderNo.ToStdString();
    // This pointer does not own the action; it is taken before the move and stays valid while
    // out.action holds the object.
    out.change = action.get();
    out.action = std::move(action);
    return true;
}

bool Cancel(const Words& words, const std::string&, OrderRequest& out, std::string& error) {
    WordReader in(words, 1, error);
    CString orderNo;
    if (!in.Name(orderNo, "an order number") || !in.End()) return false;
    auto action = std::make_unique<CAction_CancelOrder>();
    action->m_orderId = orderNo;
    out.orderNo = orderNo.ToStdString();
    out.action = std::move(action);
    return true;
}

bool Calc(const Words& words, const std::string& account, OrderRequest& out, std::string& error) {
    WordReader in(words, 1, error);
    Leg leg;
    if (!ReadLeg(in, leg, true) || !in.End()) return false;
    auto action = std::make_unique<CAction_CalcOrder>();
    action->m_tag0 = leg.contract;
    action->m_tag3 = leg.price;
    action->m_tag4 = std::stoi(leg.quantity.ToStdString());
    // The calculation takes side and quantity as integers, unlike the order actions, which take
    // the checked text.
    action->m_tag11 = leg.side == "1" ? 1 : 0;
    action->m_account = account.c_str();
    out.action = std::move(action);
    // A calculation places no orders, so there are no order images to count.
    out.legs = 0;
    return true;
}

struct Form {
    const char* word;
    bool (*parse)(const Words&, const std::string&, OrderRequest&, std::string&);
};

// Words are matched exactly, in lower case. A new command needs a parser of this signature and a
// row here.
const Form kForms[] = {{"buy", Plain}, {"sell", Plain},    {"stop", Stop},     {"oco", Oco},
                       {"oao", Oao},   {"change", Change}, {"cancel", Cancel}, {"calc", Calc}};

}  // namespace

bool ParseOrderCommand(const Words& words, const std::string& account, OrderRequest& out, std::string& error) {
    if (words.empty()) {
        error = "no command";
        return false;
    }
    for (const Form& form : kForms)
        if (words[0] == form.word) return form.parse(words, account, out, error);
    error = "not an order command: " + words[0];
    return false;
}

// Splits on white space only, so "@101" is one word and fails where "@ 101" is expected. A blank
// line yields no words, which ParseOrderCommand reports as "no command".
Words SplitWords(const std::string& line) {
    Words words;
    std::istringstream in(line);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}
