#pragma once

#include "parsing/ReplyParser.h"

// "logout" and "disconnect": the server ends the session; raises kickOut.
// One class for both notices; m_disconnect selects the name it answers to.
class CLogoutParser : public CReplyParser {
public:
    CString GetName() override { return CString(Name()); }
    int Parse(const CString& message) override;
    int Apply(CDataStore& store, CStoreRows& storeRows) override;

    int m_disconnect = 0;

private:
    const char* Name() const { return m_disconnect != 0 ? "disconnect" : "logout"; }
};
