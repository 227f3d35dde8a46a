#pragma once

#include "parsing/ReplyParser.h"
#include "store/ReplyKind.h"

// "password": the answer to a change of password. Stores the password the
// server returns and raises the change-password flag.
class CPasswordParser : public CReplyParser {
public:
    static constexpr const char* kName = "password";
    static constexpr int kReplyState = kReplyPassword;

    CString GetName() override { return CString(kName); }
    int Parse(const CString& message) override;
    int Apply(CDataStore& store, CStoreRows& storeRows) override;

    CString m_password;  // 25
};
