#include "engine/ProtocolHandler.h"

#include <cstdlib>
#include <ctime>
#include <string_view>

#include "logging/EventLog.h"
#include "requests/RequestComposer.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kDataIdLimit = 32000;

// Routing name of a message as a view into it (or into a literal): the text
// before the first "|", except that every "image" message routes as
// "image|ACC" or "image|ORD". Empty when the message has no "|".
std::string_view RoutingName(std::string_view message) {
    const size_t bar = message.find('|');
    if (bar == std::string_view::npos) return {};
    const std::string_view name = message.substr(0, bar);
    if (name != "image") return name;
    const std::string_view head = message.substr(0, bar + 4);
    return head == "image|ACC" ? head : std::string_view("image|ORD");
}

}  // namespace

CProtocolHandler::CProtocolHandler() { std::srand(static_cast<unsigned>(std::time(nullptr))); }

CProtocolHandler::~CProtocolHandler() = default;

CString CProtocolHandler::ComposeRequest(CAction& action, CDataStore& store) { return KxBuildRequest(action, store); }

CString CProtocolHandler::ComposeRequest(CAction& action, CDataStore& store, KxRefusalReason& why) {
    return KxBuildRequest(action, store, why);
}

CString CProtocolHandler::MakeRequestId() { return KxMakeGroupId(); }

int CProtocolHandler::Dispatch(const CString& item, CDataStore& store, CStoreRows& storeRows, CEvent* dispatchEvent) {
    // One pass over the item. Message 1 ends at the first CR LF found from
    // position 2 on, message n at the first one after message n-1. An empty
    // message (CR LF at the very start, or two in a row) is skipped and the
    // rest of the item still goes out; text after the last CR LF never does.
    const std::string_view text = item.View();
    size_t start = text.starts_with(kLineEnd) ? kLineEnd.size() : 0;
    size_t searchFrom = kLineEnd.size();
    for (size_t end; (end = text.find(kLineEnd, searchFrom)) != std::string_view::npos;) {
        const std::string_view message = text.substr(start, end - start);
        if (!message.empty()) DispatchMessage(message, store, storeRows);
        start = end + kLineEnd.size();
        searchFrom = start;
    }
    {
        CLockGuard guard(store.storeLock);
        if (++store.dataId > kDataIdLimit) store.dataId = 0;
    }
    if (dispatchEvent != nullptr) dispatchEvent->Set();
    return 0;
}

void CProtocolHandler::DispatchMessage(std::string_view message, CDataStore& store, CStoreRows& storeRows) {
    CReplyParser* parser = m_registry.FindParser(RoutingName(message));
    if (parser == nullptr) return;
    try {
        if (parser->Parse(CString(message)) == 0) parser->Apply(store, storeRows);
    } catch (...) {
        // A parser must not throw; if one does, the message is lost, not the item.
        KxLogEvent("Dispatch: a parser failed on a message; it was skipped");
    }
}

CString CProtocolHandler::GetSegment(const CString& item, int n) {
    const std::string_view text = item.View();
    size_t start = 0;
    size_t end = 0;
    for (int count = 0;; ++count) {
        if (count == n) return CString(text.substr(start, end - start));
        start = end;
        const size_t found = text.find(kLineEnd, end + kLineEnd.size());
        if (found == std::string_view::npos) return CString();
        end = found;
        if (start != 0) start += kLineEnd.size();
    }
}

CString CProtocolHandler::GetMessageName(const CString& message) { return CString(RoutingName(message.View())); }
