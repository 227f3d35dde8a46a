#include "kestrix/Kestrix.h"
#include "store/PositionSummary.h"

// Each snapshot is taken under its own family's lock, one after another; no
// store lock is held while the summary is computed.

int CKestrix::GetUserPosition(CArray<USER_QX_DATA::CombinationPosition, USER_QX_DATA::CombinationPosition&>& out) {
    try {
        USER_QX_DATA::position positions;
        if (GetPosition(positions) == 0) return 0;
        USER_QX_DATA::order orders;
        GetOrder(orders);
        USER_QX_DATA::bodPosition bod;
        GetBODPosition(bod);
        return KxSummariseWorkingOrders(positions.rows, orders.rows, bod.rows, out);
    } catch (...) {  // out of memory: nothing crosses into the host
        return 0;
    }
}

int CKestrix::GetUserPosition_usertrade(
    CArray<USER_QX_DATA::CombinationPosition, USER_QX_DATA::CombinationPosition&>& out, int includeZero) {
    try {
        USER_QX_DATA::position positions;
        if (GetPosition(positions) == 0 && includeZero == 0) return 1;
        USER_QX_DATA::tradeQuery fills;
        GetTrade(fills);
        USER_QX_DATA::bodPosition bod;
        GetBODPosition(bod);
        return KxSummariseFills(fills.rows, bod.rows, positions.rows, includeZero, out);
    } catch (...) {  // out of memory: nothing crosses into the host
        return 0;
    }
}
