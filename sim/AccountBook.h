// The broker's customers: users with passwords and the accounts they trade, each account with its
// currencies and starting money. The demo book has two users; a config file or flags replace it.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kxsim {

struct SimUser {
    std::string name;
    std::string password;
    std::vector<std::string> accounts;
    // Order-entry capabilities granted at login (tags 201 onwards of the session reply).
    std::vector<std::string> keywords{"OEStopL", "OEEnhanced", "OEAO", "OEFOK", "OEFAK", "OEMarketOrder"};
};

struct SimAccount {
    std::string number;
    std::string user;
    int accountType = 1;
    std::vector<std::string> currencies{"USD"};
    double cash = 1000000.0;        // starting balance of every currency
    double creditLimit = 500000.0;  // trading limit before margin is taken
};

class AccountBook {
public:
    static AccountBook Demo();

    // False when the name or number is empty or already taken.
    bool AddUser(const SimUser& user);
    bool AddAccount(const SimAccount& account);
    // "user:password:account[:CCY[,CCY...]]": adds the user and the account together.
    bool AddAccount(const std::string& entry, std::string& error);

    SimUser* FindUser(const std::string& name);
    const SimAccount* FindAccount(const std::string& number) const;
    const std::map<std::string, SimAccount>& Accounts() const { return accounts_; }
    const std::map<std::string, SimUser>& Users() const { return users_; }
    // The first account in number order: the account a request without one refers to.
    const SimAccount* DefaultAccount() const;

private:
    std::map<std::string, SimUser> users_;
    std::map<std::string, SimAccount> accounts_;
};

}  // namespace kxsim
