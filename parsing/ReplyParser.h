#pragma once

#include "kestrix/CString.h"
#include "kestrix/DataStore.h"
#include "store/StoreRows.h"

// Base of every reply parser. A parser is long-lived: Parse assigns only the
// fields whose tags occur in the message, so a field keeps its earlier value
// when its tag is absent, and Apply copies it again.
class CReplyParser {
public:
    CReplyParser() = default;
    virtual ~CReplyParser() = default;
    CReplyParser(const CReplyParser&) = delete;
    CReplyParser& operator=(const CReplyParser&) = delete;

    // The routing name this parser answers to.
    virtual CString GetName() = 0;
    // 0 accepted, 1 rejected. Never throws on a server's bytes.
    virtual int Parse(const CString& message) = 0;
    // Writes the parsed fields into the store under its locks; returns 0.
    virtual int Apply(CDataStore& store, CStoreRows& storeRows) = 0;

    CString m_code = "0";  // tag 39 where the parser reads it
    CString m_text;        // tag 25 where the parser reads it
};
