/*
 * Runs messages through one parser in order, applying each accepted one before the next is parsed;
 * a rejected message is not applied and doesn't stop the rest.
 */
#include "tests/support/ParserFeed.h"
#include "store/StoreRows.h"

std::vector<int> KxFeedParser(CReplyParser& parser, CStoreWithRows& store, const std::vector<std::string>& messages) {
    std::vector<int> results;
    results.reserve(messages.size());
    for (const std::string& message : messages) {
        const int result = parser.Parse(CString(message));
        if (result == 0) parser.Apply(store, store.rows);
        results.push_back(result);
    }
    return results;
}
