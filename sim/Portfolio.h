// What each account holds and has done: open positions with their average prices, the day's
// fills, the beginning-of-day positions, and the money of each currency, from which the account
// figures of the summary and the per-currency images are computed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/AccountBook.h"
#include "sim/Market.h"

namespace kxsim {

struct Holding {
    int64_t quantity = 0;     // signed: positive long, negative short
    double averageUnits = 0;  // average price of the open quantity, in price units
};

struct FillRecord {
    int64_t fillNo = 0;
    std::string account;
    std::string user;
    std::string contract;
    std::string orderNo;
    std::string side;  // "0" buy, "1" sell
    int64_t quantity = 0;
    int64_t price = 0;  // price units
    int64_t stamp = 0;
};

struct BodRecord {
    std::string contract;
    int64_t quantity = 0;
    int64_t price = 0;
};

// The nine figures a broker reports per currency, already as text.
struct AccountFigures {
    std::string tradingLimit;     // 155: credit limit less margin in use
    std::string balance;          // 156: cash after realised profit and commission
    std::string marginInUse;      // 185
    std::string unrealised;       // 186: open profit at the last prices
    std::string realised;         // 604
    std::string commission;       // 606
    std::string equity;           // 607: balance plus open profit
    std::string webTradingLimit;  // 468: the same as 155
    std::string creditLimit;      // 996
};

// The money of one currency of an account.
struct CurrencyMoney {
    double cash = 0;
    double creditLimit = 0;
    double realised = 0;
    double commission = 0;
};

// Everything kept for one account.
struct AccountRecords {
    std::map<std::string, Holding> holdings;
    std::vector<FillRecord> fills;
    std::vector<BodRecord> bod;
    std::map<std::string, CurrencyMoney> money;
};

class Portfolio {
public:
    void Open(const SimAccount& account);
    // Sets a beginning-of-day position; it is also the opening position of the day.
    void AddBod(const std::string& account, const BodRecord& bod);
    void ApplyFill(const FillRecord& fill, const Contract& contract);

    const std::map<std::string, Holding>& Holdings(const std::string& account) const;
    const std::vector<FillRecord>& Fills(const std::string& account) const;
    const std::vector<BodRecord>& Bod(const std::string& account) const;
    AccountFigures Figures(const std::string& account, const std::string& currency, const Market& market) const;
    static std::string AverageText(const Holding& holding, const Contract& contract);
    // Every account's records, as the state file saves them; Restore replaces one account's.
    const std::map<std::string, AccountRecords>& Accounts() const { return books_; }
    void Restore(const std::string& account, AccountRecords records) { books_[account] = std::move(records); }

private:
    std::map<std::string, AccountRecords> books_;
};

}  // namespace kxsim
