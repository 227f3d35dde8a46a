#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "kestrix/CArray.h"
#include "parsing/ReplyParser.h"

// Owns one instance of every reply parser and finds the one for a routing
// name. Used by one thread only; never copied.
class CParserRegistry {
public:
    CParserRegistry();
    virtual ~CParserRegistry();
    CParserRegistry(const CParserRegistry&) = delete;
    CParserRegistry& operator=(const CParserRegistry&) = delete;

    // The first registered parser whose name equals name exactly, or null.
    CReplyParser* FindParser(std::string_view name) const;

    // Puts a parser ahead of every registered one (the worker's test hook
    // uses it so a test parser answers before the system's own).
    void RegisterFirst(CReplyParser* parser);

    // Non-owning, in lookup order.
    CArray<CReplyParser*, CReplyParser*> m_parsers;

private:
    void Register(CReplyParser* parser);

    CStringArray m_names;  // GetName of each entry of m_parsers, read once at registration
    // The same names as views into m_names's buffers (which never move), so
    // the look-up of every message compares lengths and bytes without a call.
    std::vector<std::string_view> m_nameViews;
    struct Parsers;        // the parser objects, in construction order
    std::unique_ptr<Parsers> m_own;
};
