#pragma once

#include <kestrix/Kestrix.h>

#include <memory>
#include <string>
#include <vector>

// The order commands of the shell, read into request objects:
//   buy|sell CONTRACT QTY [@ PRICE]              plain order (market without a price)
//   stop buy|sell CONTRACT QTY ACT [@ PRICE]       stop order: buy above ACT, sell below
//   oco buy|sell CONTRACT QTY @ PRICE stop ACT     a limit leg and a stop leg that cancel each other
//   oao LEG / LEG / LEG   (LEG = buy|sell CONTRACT QTY @ PRICE)  legs 2 and 3 follow leg 1's fill
//   change ORDER QTY [@ PRICE]
//   cancel ORDER
//   calc buy|sell CONTRACT QTY @ PRICE
// Every value is checked before it goes into a request: contracts and order
// numbers are letters, digits, '.', '_' and '-'; quantities whole numbers
// from 1; prices decimals. Nothing else reaches a request line.
struct OrderRequest {
    std::unique_ptr<CAction> action;
    int legs = 1;         // orders the request places
    std::string orderNo;  // change and cancel: the order they act on
    CAction_ChangeOrder* change = nullptr;  // change: action as a change (owned by action); else null
};

using Words = std::vector<std::string>;

// false with error set when the words do not make a request. account goes
// into every order.
bool ParseOrderCommand(const Words& words, const std::string& account, OrderRequest& out, std::string& error);

// A contract code or order number as requests take them.
bool IsContractName(const std::string& text);

// Splits a command line at blanks.
Words SplitWords(const std::string& line);
