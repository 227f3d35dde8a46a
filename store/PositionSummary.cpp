/*
 * Computes two position summaries from lists the caller passes in, reading text quantities and
 * prices as numbers and writing quantities back as text. The order summary walks the positions and
 * looks up order sums and start-of-day items by contract. The fill summary first gathers fills
 * into working rows, then lays the positions over them, then completes the contracts that have
 * fills only; the passes must keep this order, since each works on what the one before left.
 * Lookups are keyed by views into the input rows, so those rows must stay alive and unchanged
 * throughout the call. No lock is taken here.
 */
#include "store/PositionSummary.h"

#include <cinttypes>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/LeadingNumber.h"
#include "store/OrderBook.h"

namespace {

using USER_QX_DATA::CombinationPosition;

// A double counts as zero strictly between -kNearZero and kNearZero: the
// single-precision 1e-8, widened.
constexpr double kNearZero = static_cast<double>(1e-8f);

// Both bounds count as non-zero. A NaN counts as zero, because it fails both comparisons.
bool IsNonZero(double x) { return x >= kNearZero || x <= -kNearZero; }

CString Decimal(std::int64_t value) {
    CString text;
    text.Format("%" PRId64, value);
    return text;
}

// Beginning-of-day items by contract. Each contract's items are chained in
// list order, so "the first remaining item of a contract" is the head of its
// chain, and using it moves the head on.
template <class Bod>
class CBodByContract {
public:
    // m_first holds the head of each contract's chain and m_next the following item of the same
    // contract, -1 at the end. For contracts A, B, A the heads are A at 0 and B at 1, and m_next
    // is 2, -1, -1. Only a reference to bod is kept and the keys view its text, so bod must
    // outlive this object.
    explicit CBodByContract(const Bod& bod) : m_bod(bod), m_next(static_cast<size_t>(bod.GetSize()), -1) {
        m_first.reserve(static_cast<size_t>(bod.GetSize()));
        std::unordered_map<std::string_view, int> last;
        last.reserve(static_cast<size_t>(bod.GetSize()));
        for (int i = 0; i < bod.GetSize(); ++i) {
            const std::string_view contract = bod[i].contract.View();
            auto [slot, added] = last.try_emplace(contract, i);
            if (added) {
                m_first.emplace(contract, i);
            } else {
                // last holds the tail of each chain, so a repeated contract is linked on without
                // walking its chain.
                m_next[static_cast<size_t>(slot->second)] = i;
                slot->second = i;
            }
        }
    }

    // The first remaining item with this contract, or null.
    const USER_QX_DATA::bodPositionItem* First(std::string_view contract) const {
        auto found = m_first.find(contract);
        return found == m_first.end() || found->second < 0 ? nullptr : &m_bod[found->second];
    }

    // As First, and the item is no longer available afterwards.
    const USER_QX_DATA::bodPositionItem* Take(std::string_view contract) {
        auto found = m_first.find(contract);
        if (found == m_first.end() || found->second < 0) return nullptr;
        const int index = found->second;
        // After the last item the head becomes -1 and the entry stays, which is why a found
        // contract must still be tested for a negative index.
        found->second = m_next[static_cast<size_t>(index)];
        return &m_bod[index];
    }

private:
    const Bod& m_bod;
    std::vector<int> m_next;
    std::unordered_map<std::string_view, int> m_first;
};

// What the orders of one contract add up to.
struct OrderSums {
    std::int64_t bought = 0;       // filled quantity of buy orders
    std::int64_t pendingSell = 0;  // unfilled quantity of working sell orders
};


// Buy orders count their filled part whatever their status, while sell orders count only with
// status "1" or "2", and then only the unfilled part. A working sell of 10 with 4 filled adds 6 to
// pendingSell; a sell with status "0" adds nothing. The keys view the orders' own text, so the map
// must not outlive them.
template <class Orders>
std::unordered_map<std::string_view, OrderSums> SumOrdersByContract(const Orders& orders) {
    std::unordered_map<std::string_view, OrderSums> sums;
    for (const USER_QX_DATA::orderItem& order : orders) {
        const bool buy = order.side == "0";
        const bool workingSell = order.side == "1" && KxIsWorkingStatus(order.status);
        if (!buy && !workingSell) continue;
        OrderSums& entry = sums[order.contract.View()];
        const std::int64_t filled = KxLeadingInt(order.filledQuantity.View());
        if (buy)
            entry.bought += filled;
        else
            entry.pendingSell += KxLeadingInt(order.quantity.View()) - filled;
    }
    return sums;
}

// The working row of the fill summary, one per contract.
struct ContractTotals {
    CString contract;
    std::int64_t netQuantity = 0;
    double averagePrice = 0.0;
    std::int64_t buyQuantity = 0;
    double buyAmount = 0.0;
    std::int64_t sellQuantity = 0;
    double sellAmount = 0.0;
    std::int64_t bodQuantity = 0;
    double bodAmount = 0.0;

    // Takes the item rather than looking at it, so a second row of the same contract gets the next
    // start-of-day item and none is counted twice. Without an item the start-of-day figures stay
    // 0. The contract must be set first.
    template <class Bod>
    void AttachBod(CBodByContract<Bod>& bod) {
        if (const USER_QX_DATA::bodPositionItem* item = bod.Take(contract.View())) {
            const int quantity = KxLeadingInt(item->quantity.View());
            bodQuantity = quantity;
            bodAmount = KxLeadingDouble(item->price.View()) * quantity;
        }
    }

    // The average over what was held at the start of the day and traded since.
    void AverageOver(std::int64_t quantity) {
        // A start-of-day quantity whose amount is zero has no known cost, so the average is left
        // as it was instead of coming out too low; a zero quantity would divide by zero. With 10
        // held at 5, 10 bought at 7 and 5 sold at 8, the average over 15 is (50 + 70 - 40) / 15,
        // about 5.33.
        if ((bodQuantity == 0 || IsNonZero(bodAmount)) && quantity != 0)
            averagePrice = (bodAmount + buyAmount - sellAmount) / static_cast<double>(quantity);
    }
};

// Uses First, which uses nothing up, so two positions in one contract both show the same
// start-of-day quantity and the same order sums.
template <class Positions, class Orders, class Bod>
int SummariseWorkingOrders(const Positions& positions, const Orders& orders, const Bod& bod, KxSummaryRows& out) {
    if (positions.IsEmpty()) return 0;
    const auto sums = SumOrdersByContract(orders);
    const CBodByContract<Bod> bodByContract(bod);
    for (const USER_QX_DATA::positionItem& position : positions) {
        const std::int64_t quantity = KxLeadingInt(position.quantity.View());
        OrderSums orderSums;
        if (auto found = sums.find(position.contract.View()); found != sums.end()) orderSums = found->second;
        const USER_QX_DATA::bodPositionItem* bodItem = bodByContract.First(position.contract.View());
        CombinationPosition row;
        row.contract = position.contract;
        row.netQuantity = Decimal(quantity);
        row.buyQuantity = Decimal(orderSums.bought);
        row.bodQuantity = Decimal(bodItem != nullptr ? KxLeadingInt(bodItem->quantity.View()) : 0);
        row.pendingSellQuantity = Decimal(orderSums.pendingSell);
        // A position of 10 with 6 pending in sells leaves 4. The result is not held at zero, so it
        // goes negative when more is pending than held.
        row.availableQuantity = Decimal(quantity - orderSums.pendingSell);
        out.Add(row);
    }
    return 1;
}

template <class Fills, class Bod, class Positions>
int SummariseFills(const Fills& fills, const Bod& bod, const Positions& positions, int includeZero,
                   KxSummaryRows& out) {
    if (positions.IsEmpty() && includeZero == 0) return 1;
    CBodByContract<Bod> bodLeft(bod);
    std::vector<ContractTotals> rows;
    // Each fill and each position adds at most one row, so this is the upper bound and the rows
    // never move while they are filled.
    rows.reserve(static_cast<size_t>(fills.GetSize()) + static_cast<size_t>(positions.GetSize()));
    std::unordered_map<std::string_view, size_t> byContract;  // contracts seen in fills, not yet in a position

    for (const USER_QX_DATA::tradeItem& fill : fills) {
        // rows.size() is read before the row is added, so a new contract maps to the index its row
        // is about to get.
        auto [slot, added] = byContract.try_emplace(fill.contract.View(), rows.size());
        if (added) {
            rows.emplace_back().contract = fill.contract;
            rows.back().AttachBod(bodLeft);
        }
        ContractTotals& totals = rows[slot->second];
        const int quantity = KxLeadingInt(fill.quantity.View());
        // The product is formed in double, so a large amount cannot overflow an int.
        const double amount = quantity * KxLeadingDouble(fill.price.View());
        // A fill with any other side still gives its contract a row but adds to neither total.
        if (fill.side == "0") {
            totals.buyQuantity += quantity;
            totals.buyAmount += amount;
        } else if (fill.side == "1") {
            totals.sellQuantity += quantity;
            totals.sellAmount += amount;
        }
    }

    for (const USER_QX_DATA::positionItem& position : positions) {
        const int quantity = KxLeadingInt(position.quantity.View());
        const double price = KxLeadingDouble(position.price.View());
        size_t index;
        if (auto found = byContract.find(position.contract.View()); found != byContract.end()) {
            index = found->second;
            // Erasing lets only the first position of a contract claim the fills' row; a further
            // one gets a row of its own without fills. It also leaves just the contracts without a
            // position for the next loop.
            byContract.erase(found);
        } else {
            index = rows.size();
            rows.emplace_back().contract = position.contract;
            rows.back().AttachBod(bodLeft);
        }
        ContractTotals& totals = rows[index];
        totals.netQuantity = quantity;
        // The position's own price wins; the average is worked out only when that price is as good
        // as zero.
        if (IsNonZero(price))
            totals.averagePrice = price;
        else
            totals.AverageOver(quantity);
    }

    // Contracts with fills but no position.
    for (const auto& [contract, index] : byContract) {
        ContractTotals& totals = rows[index];
        // With 3 at the start of the day, 5 bought and 8 sold this gives 0, and the row is then
        // left out unless includeZero is set.
        totals.netQuantity = totals.buyQuantity - totals.sellQuantity + totals.bodQuantity;
        if (!IsNonZero(totals.averagePrice)) totals.AverageOver(totals.netQuantity);
    }

    for (const ContractTotals& totals : rows) {
        if (totals.netQuantity == 0 && includeZero == 0) continue;
        CombinationPosition row;
        row.contract = totals.contract;
        row.netQuantity = Decimal(totals.netQuantity);
        row.averagePrice = totals.averagePrice;
        row.buyQuantity = Decimal(totals.buyQuantity);
        row.buyAmount = totals.buyAmount;
        row.sellQuantity = Decimal(totals.sellQuantity);
        row.sellAmount = totals.sellAmount;
        row.bodQuantity = Decimal(totals.bodQuantity);
        row.bodAmount = totals.bodAmount;
        out.Add(row);
    }
    return 1;
}

}  // namespace

// Plain arrays and shared rows go through the same template, so a change to the arithmetic reaches
// both overloads.
int KxSummariseWorkingOrders(const KxPositionRows& positions, const KxOrderRows& orders, const KxBodRows& bod,
                             KxSummaryRows& out) {
    return SummariseWorkingOrders(positions, orders, bod, out);
}

int KxSummariseWorkingOrders(const KxSharedPositions& positions, const KxSharedOrders& orders, const KxSharedBod& bod,
                             KxSummaryRows& out) {
    return SummariseWorkingOrders(positions, orders, bod, out);
}

int KxSummariseFills(const KxTradeRows& fills, const KxBodRows& bod, const KxPositionRows& positions, int includeZero,
                     KxSummaryRows& out) {
    return SummariseFills(fills, bod, positions, includeZero, out);
}

int KxSummariseFills(const KxSharedTrades& fills, const KxSharedBod& bod, const KxSharedPositions& positions,
                     int includeZero, KxSummaryRows& out) {
    return SummariseFills(fills, bod, positions, includeZero, out);
}
