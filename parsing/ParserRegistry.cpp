#include "parsing/ParserRegistry.h"

// Placeholder: no parsers registered yet.
struct CParserRegistry::Parsers {};

CParserRegistry::CParserRegistry() : m_own(std::make_unique<Parsers>()) {}

CParserRegistry::~CParserRegistry() { m_parsers.RemoveAll(); }

CReplyParser* CParserRegistry::FindParser(std::string_view name) const {
    for (CReplyParser* parser : m_parsers)
        if (parser != nullptr && parser->GetName().View() == name) return parser;
    return nullptr;
}
