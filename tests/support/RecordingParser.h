#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "parsing/ReplyParser.h"
#include "platform/Event.h"

// The messages test parsers applied, in order, as "name>message". Written on
// the worker thread, read on the test's.
class CParseJournal {
public:
    void Add(std::string entry);
    std::vector<std::string> Entries();

private:
    std::mutex m_lock;
    std::vector<std::string> m_entries;
};

// Answers to one routing name and journals every message it applies. Parse
// rejects messages that contain "reject"; Apply throws on messages that
// contain "throw" (a parser must not throw: dispatch has to survive it).
class CRecordingParser : public CReplyParser {
public:
    CRecordingParser(std::string name, std::shared_ptr<CParseJournal> journal);
    CString GetName() override;
    int Parse(const CString& message) override;
    int Apply(CDataStore& store, CStoreRows& rows) override;

private:
    std::string m_name;
    std::shared_ptr<CParseJournal> m_journal;
    std::string m_message;
};

// Answers to "block": Apply sets entered, then waits until release is set.
class CBlockingParser : public CReplyParser {
public:
    CBlockingParser(CEventPtr entered, CEventPtr release);
    CString GetName() override;
    int Parse(const CString& message) override;
    int Apply(CDataStore& store, CStoreRows& rows) override;

private:
    CEventPtr m_entered;
    CEventPtr m_release;
};
