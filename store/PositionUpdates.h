#pragma once

#include "kestrix/Records.h"

// The update messages whose key is POS_<account>_<contract>: the server's
// pushed position after a fill of the account in the contract.

// Fills out from update when its key is a position update's (out untouched
// otherwise); false for any other key.
bool KxReadPositionUpdate(const USER_QX_DATA::updateItem& update, USER_QX_DATA::positionUpdateItem& out);
