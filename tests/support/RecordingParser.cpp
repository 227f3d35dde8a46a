/*
 * Gives dispatch tests two parsers: one notes what it applied in a journal shared with the test,
 * the other holds its caller inside Apply. The recording one needs Parse before Apply, which works
 * on the text Parse kept.
 */
#include "tests/support/RecordingParser.h"

#include <stdexcept>

void CParseJournal::Add(std::string entry) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_entries.push_back(std::move(entry));
}

std::vector<std::string> CParseJournal::Entries() {
    std::lock_guard<std::mutex> guard(m_lock);
    // Copied under the lock, so the caller can walk the result while Add continues.
    return m_entries;
}

CRecordingParser::CRecordingParser(std::string name, std::shared_ptr<CParseJournal> journal)
    : m_name(std::move(name)), m_journal(std::move(journal)) {}

CString CRecordingParser::GetName() { return CString(m_name); }

int CRecordingParser::Parse(const CString& message) {
    m_message = message.ToStdString();
    return m_message.find("reject") == std::string::npos ? 0 : 1;
}

int CRecordingParser::Apply(CDataStore&, CStoreRows&) {
    // Thrown before the journal is touched, so a faulting message leaves no entry.
    if (m_message.find("throw") != std::string::npos) throw std::runtime_error("parser fault");
    m_journal->Add(m_name + ">" + m_message);
    return 0;
}

CBlockingParser::CBlockingParser(CEventPtr entered, CEventPtr release)
    : m_entered(std::move(entered)), m_release(std::move(release)) {}

CString CBlockingParser::GetName() { return "block"; }

int CBlockingParser::Parse(const CString&) { return 0; }

int CBlockingParser::Apply(CDataStore&, CStoreRows&) {
    m_entered->Set();
    m_release->Wait(-1);
    return 0;
}
