// The error codes the simulated servers send in tag 39, one vocabulary for the session server, the
// trading server and the order matcher.
#pragma once

namespace kxsim::reject {

// The session and the shape of a request.
constexpr int kBadRequest = 100;
constexpr int kUnknownUser = 101;
constexpr int kWrongPassword = 102;
constexpr int kNoSession = 103;
constexpr int kBadNewPassword = 104;

// Accounts, queries and orders.
constexpr int kUnknownAccount = 110;
constexpr int kNoData = 130;
constexpr int kUnknownContract = 140;
constexpr int kBadQuantity = 141;
constexpr int kBadPrice = 142;
constexpr int kUnknownOrder = 143;
constexpr int kOrderFinished = 144;
constexpr int kBadCondition = 145;
constexpr int kBadSide = 146;

// The broker's limits (sim/BrokerLimits.h), each off until set.
constexpr int kCreditLimit = 147;    // the order's cost would take the trading limit below zero
constexpr int kOrderTooLarge = 148;  // more lots than one order may carry
constexpr int kPositionLimit = 149;  // the net position would pass the contract's limit

}  // namespace kxsim::reject
