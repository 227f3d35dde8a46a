#include "tests/support/ParserFeed.h"

std::vector<int> KxFeedParser(CReplyParser& parser, CDataStore& store, const std::vector<std::string>& messages) {
    std::vector<int> results;
    results.reserve(messages.size());
    for (const std::string& message : messages) {
        const int result = parser.Parse(CString(message));
        if (result == 0) parser.Apply(store);
        results.push_back(result);
    }
    return results;
}
