#pragma once

#include "parsing/ReplyParser.h"

// Answers to "reply": the message reply|<kind>| is applied as a reply of that
// kind (the reply state set as every parser sets it), nothing else changes.
class CReplyKindParser : public CReplyParser {
public:
    CString GetName() override;
    int Parse(const CString& message) override;
    int Apply(CDataStore& store, CStoreRows& rows) override;

private:
    int m_kind = 0;
};
