#pragma once

#include <cstdint>
#include <string_view>

#include "kestrix/Actions.h"
#include "kestrix/CString.h"
#include "kestrix/DataStore.h"
#include "kestrix/Outcome.h"
#include "store/StoreRows.h"
#include "parsing/ParserRegistry.h"
#include "platform/Event.h"

// Composes request lines, dispatches received items to the parsers and copies
// reply outcomes back into actions. Each engine has two: its context's, used
// on host threads (compose, copy back), and the worker's private one, the only
// one that parses.
class CProtocolHandler {
public:
    CProtocolHandler();
    virtual ~CProtocolHandler();
    CProtocolHandler(const CProtocolHandler&) = delete;
    CProtocolHandler& operator=(const CProtocolHandler&) = delete;

    // The request text for an action, "" when nothing is to be sent; why then
    // tells the reason (KX_REFUSAL_NONE when a line came out).
    CString ComposeRequest(CAction& action, CDataStore& store);
    CString ComposeRequest(CAction& action, CDataStore& store, KxRefusalReason& why);
    // Group identifier: 17 digits of local time, then a non-negative number.
    CString MakeRequestId();
    // 0 = outcome copied into the action, 1 = nothing to copy. Judges by the
    // replies applied after since (a KxReplyMark taken before the request went
    // out); the two-argument form by the last reply applied alone.
    int CopyReply(CAction& action, CDataStore& store);
    int CopyReply(CAction& action, CDataStore& store, uint64_t since);

    // Parses and applies every message of an item, counts it in dataId and
    // signals dispatchEvent (may be null). Always 0.
    int Dispatch(const CString& item, CDataStore& store, CStoreRows& storeRows, CEvent* dispatchEvent);
    // Message n (from 1) of an item, "" when there is none.
    CString GetSegment(const CString& item, int n);
    // Routing name of a message, "" when it has no "|".
    CString GetMessageName(const CString& message);

    CParserRegistry m_registry;

private:
    // Parses and applies one non-empty message when a parser answers to its name.
    void DispatchMessage(std::string_view message, CDataStore& store, CStoreRows& storeRows);
};
