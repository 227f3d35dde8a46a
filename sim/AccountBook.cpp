/*
 * Keeps users and accounts in two maps, keyed by user name and account number, and links them by
 * those strings. Adding checks that the texts can travel in protocol lines and that the key is
 * new. The text form of AddAccount builds on both plain adders and undoes the account when the
 * user part fails, so a refused entry leaves the book unchanged.
 */
#include "sim/AccountBook.h"

#include <sstream>

namespace kxsim {
namespace {

std::vector<std::string> SplitOn(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    // getline drops an empty last part, so it is added here: "a:b:" gives "a", "b" and "". Empty
    // text gives no parts at all.
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

bool Printable(const std::string& text) {
    // Values travel inside protocol lines, so they may not carry separators or control characters.
    for (unsigned char c : text) {
        // Space is 0x20 and so is refused too, while bytes from 0x80 up pass. The unsigned loop
        // variable keeps those from comparing as negative.
        if (c < 0x21 || c == '|' || c == 0x7f) return false;
    }
    return !text.empty();
}

}  // namespace

AccountBook AccountBook::Demo() {
    AccountBook book;
    SimAccount first;
    first.number = "DEMO001";
    first.user = "demo";
    first.currencies = {"USD", "HKD"};
    book.AddAccount(first);
    book.AddUser(SimUser{"demo", "demo", {"DEMO001"}});
    SimAccount second;
    second.number = "DEMO002";
    second.user = "trader";
    second.accountType = 2;
    book.AddAccount(second);
    book.AddUser(SimUser{"trader", "trader", {"DEMO002"}});
    return book;
}

bool AccountBook::AddUser(const SimUser& user) {
    if (!Printable(user.name) || !Printable(user.password) || users_.count(user.name)) return false;
    users_[user.name] = user;
    return true;
}

bool AccountBook::AddAccount(const SimAccount& account) {
    if (!Printable(account.number) || accounts_.count(account.number) || account.currencies.empty()) return false;
    for (const std::string& currency : account.currencies) {
        if (!Printable(currency)) return false;
    }
    accounts_[account.number] = account;
    return true;
}

bool AccountBook::AddAccount(const std::string& entry, std::string& error) {
    std::vector<std::string> parts = SplitOn(entry, ':');
    if (parts.size() < 3 || parts.size() > 4) {
        error = "account entry must be user:password:account[:CCY,...]: " + entry;
        return false;
    }
    SimAccount account;
    account.number = parts[2];
    account.user = parts[0];
    // With three parts the default currency list of SimAccount stays. An empty fourth part, as in
    // "u:p:A1:", gives an empty list, which AddAccount refuses.
    if (parts.size() == 4) account.currencies = SplitOn(parts[3], ',');
    if (!AddAccount(account)) {
        error = "bad or duplicate account in: " + entry;
        return false;
    }
    // A known user gains another account, provided the entry repeats the same password.
    if (SimUser* existing = FindUser(parts[0])) {
        if (existing->password != parts[1]) {
            // This removes only what this call added, since AddAccount refuses a number already in
            // the book.
            accounts_.erase(account.number);
            error = "user given twice with different passwords: " + parts[0];
            return false;
        }
        existing->accounts.push_back(account.number);
        return true;
    }
    if (!AddUser(SimUser{parts[0], parts[1], {account.number}})) {
        accounts_.erase(account.number);
        error = "bad user or password in: " + entry;
        return false;
    }
    return true;
}

SimUser* AccountBook::FindUser(const std::string& name) {
    auto it = users_.find(name);
    return it == users_.end() ? nullptr : &it->second;
}

const SimAccount* AccountBook::FindAccount(const std::string& number) const {
    auto it = accounts_.find(number);
    return it == accounts_.end() ? nullptr : &it->second;
}

const SimAccount* AccountBook::DefaultAccount() const {
    // The map is sorted by text, so "DEMO001" comes before "DEMO002" whatever the order of adding.
    return accounts_.empty() ? nullptr : &accounts_.begin()->second;
}

}  // namespace kxsim
