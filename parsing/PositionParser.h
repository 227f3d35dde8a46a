#pragma once

#include "kestrix/Records.h"
#include "parsing/ReplyParser.h"

// The paged answer to a position query: one position per "position" message.
// Pages are collected in position.pendingRows; position.rows is replaced in
// one step when the last page arrives.
class CPositionParser : public CReplyParser {
public:
    struct Values {
        CString contract;  // 0
        CString tag38;     // 38: read, not used
        CString quantity;  // 4
        CString price;     // 115
    };

    CString GetName() override { return "position"; }
    int Parse(const CString& message) override;
    int Apply(CDataStore& store) override;

    Values values;
    int pageNo = 0;
    int pageCount = 0;

private:
    void Publish(USER_QX_DATA::position& position, bool added, const USER_QX_DATA::positionItem& item);

    bool m_capLogged = false;  // the cap on a paged reply's rows was reached and logged
    // The positions whose published rows were, when this parser last wrote
    // them, a copy of the pending rows; null when the pending rows moved on.
    const USER_QX_DATA::position* m_rowsMirror = nullptr;
};
