#pragma once

#include "kestrix/CArray.h"
#include "kestrix/Records.h"
#include "store/SharedRows.h"

// The per-contract position summaries, computed from snapshots of the store.
// Both append to `out` and leave every input unchanged.

using KxSummaryRows = CArray<USER_QX_DATA::CombinationPosition, USER_QX_DATA::CombinationPosition&>;
using KxPositionRows = CArray<USER_QX_DATA::positionItem, USER_QX_DATA::positionItem&>;
using KxOrderRows = CArray<USER_QX_DATA::orderItem, USER_QX_DATA::orderItem&>;
using KxBodRows = CArray<USER_QX_DATA::bodPositionItem, USER_QX_DATA::bodPositionItem&>;
using KxTradeRows = CArray<USER_QX_DATA::tradeItem, USER_QX_DATA::tradeItem&>;

// The same inputs as the store keeps them, so a summary reads the store's
// rows through references taken under each family's lock and copies none.
using KxSharedPositions = CSharedRows<USER_QX_DATA::positionItem>;
using KxSharedOrders = CSharedRows<USER_QX_DATA::orderItem>;
using KxSharedBod = CSharedRows<USER_QX_DATA::bodPositionItem>;
using KxSharedTrades = CSharedRows<USER_QX_DATA::tradeItem>;

// One row per position, in position order: what was bought today, what is
// tied up in working sell orders and what is still available.
// Returns 0 (nothing appended) when there is no position, else 1.
int KxSummariseWorkingOrders(const KxPositionRows& positions, const KxOrderRows& orders, const KxBodRows& bod,
                             KxSummaryRows& out);
int KxSummariseWorkingOrders(const KxSharedPositions& positions, const KxSharedOrders& orders, const KxSharedBod& bod,
                             KxSummaryRows& out);

// Buy, sell and net quantities, amounts and average price per contract from
// the fills, the beginning-of-day positions and the positions. Rows come in
// the order contracts are first seen in fills, then those only in positions.
// Without includeZero nothing is computed when there is no position, and
// contracts whose net quantity is 0 are left out. Returns 1.
int KxSummariseFills(const KxTradeRows& fills, const KxBodRows& bod, const KxPositionRows& positions, int includeZero,
                     KxSummaryRows& out);
int KxSummariseFills(const KxSharedTrades& fills, const KxSharedBod& bod, const KxSharedPositions& positions,
                     int includeZero, KxSummaryRows& out);
