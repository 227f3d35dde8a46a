#pragma once

#include "kestrix/Actions.h"
#include "kestrix/CString.h"
#include "kestrix/DataStore.h"
#include "kestrix/Outcome.h"

// The request text for an action, "" when nothing is to be sent (an unknown
// type, a value that fails its check, no group identifier). A request that
// goes out and names an order moves the store's operatingOrdId, under
// storeLock. Never throws.
CString KxBuildRequest(CAction& action, CDataStore& store);
// As above; why tells the reason when nothing is to be sent (KX_REFUSAL_NONE
// when a line came out).
CString KxBuildRequest(CAction& action, CDataStore& store, KxRefusalReason& why);

// Group identifier: 17 digits of local time, then a non-negative number; ""
// when none can be made. Never throws.
CString KxMakeGroupId();
