#pragma once

#include "kestrix/Actions.h"
#include "kestrix/CString.h"
#include "kestrix/DataStore.h"

// The request text for an action, "" when nothing is to be sent (an unknown
// type, a value that fails its check, no group identifier). A request that
// goes out and names an order moves the store's operatingOrdId, under
// storeLock. Never throws.
CString KxBuildRequest(CAction& action, CDataStore& store);

// Group identifier: 17 digits of local time, then a non-negative number; ""
// when none can be made. Never throws.
CString KxMakeGroupId();
