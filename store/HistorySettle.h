#pragma once

#include "kestrix/DataStore.h"

// Orders of the book still shown working that the order history lists as
// finished take the history's status and filled quantity; finished orders the
// book has no row of are added from their history rows. Answers how many rows
// changed or were added (the order counter moves once when any did). Takes order.lock,
// then storeLock.
int KxSettleFromHistory(CDataStore& store);

// The rows of the book whose status is a working one. Takes order.lock.
int KxCountWorkingOrders(CDataStore& store);
