// One picture of an account, as either side has it: every order's status, filled and total
// lots and price, the live and the done orders, the open positions, the day's fills and the money of each currency.
// The truth reader (ModelTruth.h) fills one from the simulator, the engine reader
// (ModelEngineView.h) from what the engine shows its host; ModelCompare.h puts them side by side.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kxmodel {

struct OrderPicture {
    std::string status;  // "0" to "6", as the order images carry it
    int64_t filled = 0;
    int64_t quantity = 0;
    std::string price;
    bool operator==(const OrderPicture&) const = default;
};

struct AccountPicture {
    std::map<std::string, OrderPicture> orders;  // by order number
    std::set<std::string> live;                  // waiting, working or partly filled
    std::set<std::string> done;                  // filled, cancelled, expired or rejected
    std::set<std::string> unconfirmed;           // the engine's only: live orders the server did not list
    std::map<std::string, int64_t> positions;    // open (non-zero) net lots by contract
    std::vector<std::string> fills;              // "<fill> <order> <side> <lots> <price>", sorted
    std::map<std::string, std::string> money;    // "<currency> <tag>" -> figure
};

inline bool IsLive(const std::string& status) { return status == "0" || status == "1" || status == "2"; }

// The nine figures of a currency's account image, by tag.
inline constexpr const char* kMoneyTags[] = {"155", "156", "185", "186", "604", "606", "607", "468", "996"};

}  // namespace kxmodel
