#pragma once

#include <cstdint>

#include "kestrix/Actions.h"
#include "kestrix/DataStore.h"
#include "store/StoreRows.h"

class CParserNotes;

// DoBlockAction's copy of a rejection into an order action (types 18 to
// 29): the code (tag 39) and text (tag 25) of the latest rejected order
// applied after since go into m_errorCode and m_errorText only when it is
// the rejection of the order sent as line: it carried the contract, side,
// quantity and price of one of line's orders (for an order line that names an
// order by number, a value the line lacks is the book row's), and only with
// the values that rejection itself carried. The caller has checked that no
// other order of the engine was in flight.
void KxCopyOwnRejection(CAction& action, CDataStore& store, CStoreRows& rows, CParserNotes& notes, uint64_t since,
                        const CString& line);
