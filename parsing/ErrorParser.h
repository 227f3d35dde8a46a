#pragma once

#include "parsing/ReplyParser.h"
#include "store/ReplyKind.h"

// "error": a negative answer to a request. Publishes kind, code and text; with
// code 130 also resets the published results of the query kind it names.
class CErrorParser : public CReplyParser {
public:
    static constexpr const char* kName = "error";
    static constexpr int kReplyState = kReplyError;
    static constexpr int kNoDataCode = 130;

    CString GetName() override { return CString(kName); }
    int Parse(const CString& message) override;
    int Apply(CDataStore& store, CStoreRows& storeRows) override;

    CString m_requestKind;  // 9; upper-cased in place once a code 130 has been handled
};
