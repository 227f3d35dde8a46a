// The model's comparison: what must hold between the engine's picture and the simulator's at a
// quiet point. Each broken rule is one line of text naming the order, contract or figure.
//  - every order the broker has is in the book with its status, filled and total lots and price,
//    in the live view exactly when it is live there and in the done view when it is done, and
//    never unconfirmed; the price of an order that ended while the engine was away is left out:
//    the reload settles it from the history, whose rows give the price the order came with;
//  - an order the book has and the broker does not must be one the broker forgot (a restart
//    without its state), and then, if the book holds it live, it is marked unconfirmed;
//  - the open positions, the fills and every figure of each currency are the broker's.
#pragma once

#include <algorithm>
#include <set>
#include <type_traits>
#include <string>
#include <vector>

#include "tests/resilience/model/ModelPicture.h"

namespace kxmodel {

inline std::string Text(const OrderPicture& o) {
    return "status " + o.status + " filled " + std::to_string(o.filled) + " of " + std::to_string(o.quantity) +
           " at " + o.price;
}

// forgotten: the order numbers the broker lost in a restart without its state; endedAway: those
// that ended while the engine was away.
inline std::vector<std::string> Compare(const AccountPicture& engine, const AccountPicture& truth,
                                        const std::set<std::string>& forgotten, const std::set<std::string>& endedAway) {
    std::vector<std::string> faults;
    for (const auto& [orderNo, order] : truth.orders) {
        auto seen = engine.orders.find(orderNo);
        if (seen == engine.orders.end()) {
            faults.push_back("order " + orderNo + " missing from the book (broker: " + Text(order) + ")");
            continue;
        }
        OrderPicture expected = order;
        if (endedAway.count(orderNo)) expected.price = seen->second.price;
        if (!(seen->second == expected))
            faults.push_back("order " + orderNo + ": book " + Text(seen->second) + ", broker " + Text(order));
        if (engine.live.count(orderNo) != truth.live.count(orderNo))
            faults.push_back("order " + orderNo + (truth.live.count(orderNo) ? " live but not" : " done but") +
                             " in the live view");
        if (engine.done.count(orderNo) != truth.done.count(orderNo))
            faults.push_back("order " + orderNo + (truth.done.count(orderNo) ? " done but not" : " live but") +
                             " in the done view");
        if (engine.unconfirmed.count(orderNo)) faults.push_back("order " + orderNo + " unconfirmed, yet the broker has it");
    }
    for (const auto& [orderNo, order] : engine.orders) {
        if (truth.orders.count(orderNo)) continue;
        if (!forgotten.count(orderNo)) {
            faults.push_back("order " + orderNo + " in the book, unknown to the broker (" + Text(order) + ")");
        } else if (IsLive(order.status) && !engine.unconfirmed.count(orderNo)) {
            faults.push_back("order " + orderNo + " forgotten by the broker, live in the book and not unconfirmed");
        }
    }
    for (const std::string& orderNo : engine.unconfirmed) {
        if (!engine.orders.count(orderNo)) faults.push_back("unconfirmed order " + orderNo + " not in the book");
    }
    auto compareMaps = [&faults](const char* what, const auto& seen, const auto& truth) {
        std::set<std::string> keys;
        for (const auto& entry : seen) keys.insert(entry.first);
        for (const auto& entry : truth) keys.insert(entry.first);
        for (const std::string& key : keys) {
            auto a = seen.find(key);
            auto b = truth.find(key);
            auto show = [](auto it, auto end) {
                if (it == end) return std::string("none");
                if constexpr (std::is_same_v<std::decay_t<decltype(it->second)>, std::string>) return it->second;
                else return std::to_string(it->second);
            };
            if (show(a, seen.end()) != show(b, truth.end()))
                faults.push_back(std::string(what) + " " + key + ": engine " + show(a, seen.end()) + ", broker " +
                                 show(b, truth.end()));
        }
    };
    compareMaps("position", engine.positions, truth.positions);
    compareMaps("money", engine.money, truth.money);
    if (engine.fills != truth.fills) {
        std::string text = "fills: engine " + std::to_string(engine.fills.size()) + ", broker " +
                           std::to_string(truth.fills.size());
        for (const std::string& fill : truth.fills) {
            if (std::find(engine.fills.begin(), engine.fills.end(), fill) == engine.fills.end())
                text += "; missing " + fill;
        }
        for (const std::string& fill : engine.fills) {
            if (std::find(truth.fills.begin(), truth.fills.end(), fill) == truth.fills.end())
                text += "; extra " + fill;
        }
        faults.push_back(text);
    }
    return faults;
}

}  // namespace kxmodel
