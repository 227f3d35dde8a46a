/*
 * Builds one long-lived parser per message kind and maps a routing name to it by a linear search.
 * The constructor creates the parser objects and then registers a pointer to each; FindParser
 * walks the cached name views and returns the pointer at the same index. Pointers, names and views
 * are parallel sequences, so whatever changes one must change the others alike.
 */
#include "parsing/ParserRegistry.h"

#include "parsing/AccountImageParser.h"
#include "parsing/BodDataParser.h"
#include "parsing/CustomQueryParser.h"
#include "parsing/ErrorParser.h"
#include "parsing/LogoutParser.h"
#include "parsing/PasswordParser.h"
#include "parsing/QueryAccountParser.h"
#include "parsing/SessionItsParser.h"
#include "parsing/SessionParser.h"
#include "parsing/UpdateParser.h"
#include "parsing/HistoryParser.h"
#include "parsing/OrderImageParser.h"
#include "parsing/PositionParser.h"
#include "parsing/QueryTradeParser.h"

// The parser objects, in construction order.
struct CParserRegistry::Parsers {
    CSessionParser session;
    CErrorParser error;
    CLogoutParser logout;
    CLogoutParser disconnect;
    CPasswordParser password;
    CQueryAccountParser queryAccount;
    CPositionParser position;
    CUpdateParser update;
    COrderImageParser orderImage;
    CHistoryParser history;
    CCustomQueryParser customQuery;
    CBodDataParser bodData;
    CQueryTradeParser queryTrade;
    CSessionItsParser sessionIts;
    CAccountImageParser accountImage;
};

CParserRegistry::CParserRegistry() : m_own(std::make_unique<Parsers>()) {
    Parsers& p = *m_own;
    p.disconnect.m_disconnect = 1;  // before it is registered: its name depends on it

    // Lookup order.
    Register(&p.session);
    Register(&p.error);
    Register(&p.queryAccount);
    Register(&p.position);
    Register(&p.orderImage);
    Register(&p.history);
    Register(&p.update);
    Register(&p.logout);
    Register(&p.password);
    Register(&p.disconnect);
    Register(&p.customQuery);
    Register(&p.bodData);
    Register(&p.queryTrade);
    Register(&p.sessionIts);
    Register(&p.accountImage);
}

// The list holds plain pointers; the parser objects themselves are freed afterwards, when m_own is
// destroyed.
CParserRegistry::~CParserRegistry() { m_parsers.RemoveAll(); }

// The name is read here once, so anything GetName depends on must be set beforehand. A null parser
// still takes a slot, with an empty name, which keeps the indexes aligned.
void CParserRegistry::Register(CReplyParser* parser) {
    m_parsers.Add(parser);
    m_names.Add(parser != nullptr ? parser->GetName() : CString());
    m_nameViews.push_back(m_names[m_names.GetSize() - 1].View());
}

// Inserting at 0 shifts all three sequences by one, so index i still means the same parser in
// each. The caller keeps ownership of the parser.
void CParserRegistry::RegisterFirst(CReplyParser* parser) {
    m_parsers.InsertAt(0, parser);
    m_names.InsertAt(0, parser != nullptr ? parser->GetName() : CString());
    m_nameViews.insert(m_nameViews.begin(), m_names[0].View());
}

// With a duplicate name the lowest index wins; a null entry is passed over and the search goes on.
CReplyParser* CParserRegistry::FindParser(std::string_view name) const {
    // Names are fixed once registered, so the cached copies stand for GetName.
    for (size_t i = 0; i < m_nameViews.size(); ++i)
        if (m_nameViews[i] == name && m_parsers[static_cast<int>(i)] != nullptr) return m_parsers[static_cast<int>(i)];
    return nullptr;
}
