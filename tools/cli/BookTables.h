#pragma once

#include <kestrix/Kestrix.h>

#include <string>

#include "tools/cli/TextTable.h"

// What the host shows of the engine's records, as aligned tables.
namespace BookTables {

using Summary = CArray<USER_QX_DATA::CombinationPosition, USER_QX_DATA::CombinationPosition&>;
using Currencies = CArray<CQX_Currency, CQX_Currency&>;

std::string SideText(const CString& side);  // "buy", "sell" or the code as sent
// "working (1)", "filled (3)" and so on: the word with the code as sent; an
// unknown code as sent.
std::string StatusText(const CString& code);

TextTable Orders(const USER_QX_DATA::order& book);
TextTable Positions(const USER_QX_DATA::position& positions);
TextTable PositionSummary(const Summary& rows);  // GetUserPosition
TextTable TradeSummary(const Summary& rows);     // GetUserPosition_usertrade
TextTable Fills(const USER_QX_DATA::tradeQuery& fills);
TextTable History(const USER_QX_DATA::orderHistory& history);
TextTable BodPositions(const USER_QX_DATA::bodPosition& bod);
TextTable Account(const USER_QX_DATA::accountInfo& account, const Currencies& currencies);
TextTable Ratios(const CMapStringToString& ratios);

}  // namespace BookTables
