/*
 * Keeps positions and money per account and turns them into report texts. Open and AddBod set the
 * starting state, ApplyFill then moves the holding, realised profit and commission together, and
 * Figures values what is left at the market's current prices without storing the result. Prices
 * stay in whole units, the averages as doubles of such units, and are divided by the contract's
 * decimal scale only when money or text is made.
 */
#include "sim/Portfolio.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "sim/SimText.h"

namespace kxsim {
namespace {

// The const lookups return references, so an unknown account needs an object that outlives the
// call; these shared empties also avoid creating a record by asking.
const std::map<std::string, Holding> kNoHoldings;
const std::vector<FillRecord> kNoFills;
const std::vector<BodRecord> kNoBod;

double Scale(int decimals) { return std::pow(10.0, decimals); }

}  // namespace

// Each currency starts with the account's full cash and credit limit. Opening again resets those
// two but leaves realised profit and commission as they are.
void Portfolio::Open(const SimAccount& account) {
    AccountRecords& book = books_[account.number];
    for (const std::string& currency : account.currencies) {
        CurrencyMoney& money = book.money[currency];
        money.cash = account.cash;
        money.creditLimit = account.creditLimit;
    }
}

// The holding is overwritten, not added to: a second record for the same contract stays in the
// list, but the position is the later one's.
void Portfolio::AddBod(const std::string& account, const BodRecord& bod) {
    AccountRecords& book = books_[account];
    book.bod.push_back(bod);
    Holding& holding = book.holdings[bod.contract];
    holding.quantity = bod.quantity;
    holding.averageUnits = static_cast<double>(bod.price);
}

void Portfolio::ApplyFill(const FillRecord& fill, const Contract& contract) {
    AccountRecords& book = books_[fill.account];
    book.fills.push_back(fill);
    CurrencyMoney& money = book.money[contract.currency];
    Holding& holding = book.holdings[fill.contract];
    int64_t signedQty = fill.side == "0" ? fill.quantity : -fill.quantity;
    double price = static_cast<double>(fill.price);
    // Opposite signs mean the fill reduces the position; a flat holding always takes the opening
    // branch.
    bool closing = holding.quantity != 0 && ((holding.quantity > 0) != (signedQty > 0));
    if (closing) {
        // Only the lots that offset each other realise profit. Long 5 at 100, sell 8 at 110,
        // multiplier 10, no decimals: 5 lots x 10 x 10 = 500 realised, and the 3 lots left are
        // short at 110. A partial close keeps the old average.
        int64_t closed = std::min(std::llabs(holding.quantity), std::llabs(signedQty));
        double perUnit = holding.quantity > 0 ? price - holding.averageUnits : holding.averageUnits - price;
        money.realised += perUnit * static_cast<double>(closed) * contract.multiplier / Scale(contract.decimals);
        int64_t after = holding.quantity + signedQty;
        if (after == 0) {
            holding.averageUnits = 0;
        } else if ((after > 0) != (holding.quantity > 0)) {
            holding.averageUnits = price;  // the fill turned the position over
        }
        holding.quantity = after;
    } else {
        // Average weighted by lots: 2 at 100 plus 1 at 103 gives 303 / 3 = 101. Lots count as
        // absolute here, so shorts average the same way.
        double total = holding.averageUnits * static_cast<double>(std::llabs(holding.quantity)) +
                       price * static_cast<double>(fill.quantity);
        holding.quantity += signedQty;
        holding.averageUnits = total / static_cast<double>(std::llabs(holding.quantity));
    }
    money.commission += contract.commission * static_cast<double>(fill.quantity);
}

const std::map<std::string, Holding>& Portfolio::Holdings(const std::string& account) const {
    auto it = books_.find(account);
    return it == books_.end() ? kNoHoldings : it->second.holdings;
}

const std::vector<FillRecord>& Portfolio::Fills(const std::string& account) const {
    auto it = books_.find(account);
    return it == books_.end() ? kNoFills : it->second.fills;
}

const std::vector<BodRecord>& Portfolio::Bod(const std::string& account) const {
    auto it = books_.find(account);
    return it == books_.end() ? kNoBod : it->second.bod;
}

AccountFigures Portfolio::Figures(const std::string& account, const std::string& currency, const Market& market) const {
    CurrencyMoney money;
    double margin = 0;
    double open = 0;
    auto it = books_.find(account);
    if (it != books_.end()) {
        auto found = it->second.money.find(currency);
        if (found != it->second.money.end()) money = found->second;
        for (const auto& [code, holding] : it->second.holdings) {
            const Contract* contract = market.Find(code);
            if (contract == nullptr || contract->currency != currency || holding.quantity == 0) continue;
            double scale = Scale(contract->decimals);
            double last = static_cast<double>(contract->price);
            double lots = static_cast<double>(holding.quantity);
            // Margin takes absolute lots, while open profit keeps the sign: short 2 from 100 with
            // the last price at 90 gives (90 - 100) x -2 = +20 units before the multiplier.
            margin += std::fabs(lots) * last / scale * contract->multiplier * contract->marginRatio;
            open += (last - holding.averageUnits) * lots / scale * contract->multiplier;
        }
    }
    double balance = money.cash + money.realised - money.commission;
    AccountFigures figures;
    figures.tradingLimit = SimText::FormatMoney(money.creditLimit - margin);
    figures.balance = SimText::FormatMoney(balance);
    figures.marginInUse = SimText::FormatMoney(margin);
    figures.unrealised = SimText::FormatMoney(open);
    figures.realised = SimText::FormatMoney(money.realised);
    figures.commission = SimText::FormatMoney(money.commission);
    figures.equity = SimText::FormatMoney(balance + open);
    figures.webTradingLimit = figures.tradingLimit;
    figures.creditLimit = SimText::FormatMoney(money.creditLimit);
    return figures;
}

// A whole average prints like any price; the tolerance absorbs floating-point noise. Otherwise
// four more decimals are kept and trailing zeros cut: 10050.5 units with 2 decimals gives 100.505.
std::string Portfolio::AverageText(const Holding& holding, const Contract& contract) {
    double rounded = std::round(holding.averageUnits);
    if (std::fabs(holding.averageUnits - rounded) < 1e-9) {
        return SimText::FormatUnits(static_cast<int64_t>(rounded), contract.decimals);
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", contract.decimals + 4,
                  holding.averageUnits / Scale(contract.decimals));
    std::string text = buffer;
    while (!text.empty() && text.back() == '0') text.pop_back();
    return text;
}

}  // namespace kxsim
