/*
 * Offers TLS sessions through opaque void* handles. The start and push calls turn the handle back
 * into a CTlsSession and forward to it, after checks that throw CipherError. One session class
 * serves both roles, with a null identity marking a client. The trust calls take no handle,
 * because they change the CClientTrust settings shared by the whole process.
 */
#include "cipher/SessionCipher.h"

#include "cipher/TlsSession.h"
#include "cipher/ClientTrust.h"
#include "cipher/ServerIdentity.h"

namespace {

// Only null is detected; the cast relies on the handle coming from one of the two create calls and
// not yet being disposed.
CTlsSession& SessionOf(void* session) {
    if (session == nullptr) throw CipherError("no session");
    return *static_cast<CTlsSession*>(session);
}

// Without the test a count of -1 would convert to the largest std::size_t.
std::size_t CountOf(int count) {
    if (count < 0) throw CipherError("negative byte count");
    return static_cast<std::size_t>(count);
}

}  // namespace

void* CreateSession(CipherMessageCallback onMessage, CipherSendCallback onSend, void* context) {
    if (onMessage == nullptr || onSend == nullptr) throw CipherError("a session needs both callbacks");
    return new CTlsSession(nullptr, onMessage, onSend, context);
}

void* CreateServerSession(std::shared_ptr<const CServerIdentity> identity, CipherMessageCallback onMessage,
                          CipherSendCallback onSend, void* context) {
    // Passing a null identity on would create a client session instead, so it is refused here.
    if (!identity) throw CipherError("a server session needs an identity");
    if (onMessage == nullptr || onSend == nullptr) throw CipherError("a session needs both callbacks");
    return new CTlsSession(std::move(identity), onMessage, onSend, context);
}

void StartSession(void* session, const std::string& peerHost) { SessionOf(session).Start(peerHost); }

// Failure is reported by exception, so a caller that tests only the returned value would miss it.
bool PushOutgoingMsg(void* session, const char* message, int length) {
    SessionOf(session).PushOutgoing(message, CountOf(length));
    return true;
}

bool PushIncomingMsg(void* session, const char* bytes, int count) {
    SessionOf(session).PushIncoming(bytes, CountOf(count));
    return true;
}

// Deleting null does nothing, so a null handle is accepted here, unlike in the calls that go
// through SessionOf.
void DisposeSession(void* session) { delete static_cast<CTlsSession*>(session); }

void CipherSetTrustPem(const std::string& pem) { CClientTrust::Instance().SetAnchorsPem(pem); }
void CipherSetTrustFile(const std::string& path) { CClientTrust::Instance().SetAnchorsFile(path); }
void CipherClearTrust() { CClientTrust::Instance().ClearAnchors(); }
void CipherSetServerName(const std::string& name) { CClientTrust::Instance().SetServerName(name); }
void CipherSetPeerNameCheck(bool on) { CClientTrust::Instance().SetPeerNameCheck(on); }

std::shared_ptr<const CServerIdentity> CipherServerIdentityFromPem(const std::string& certificateChainPem,
                                                                   const std::string& privateKeyPem) {
    return CServerIdentity::FromPem(certificateChainPem, privateKeyPem);
}

std::shared_ptr<const CServerIdentity> CipherServerIdentityFromFiles(const std::string& certificateChainPath,
                                                                     const std::string& privateKeyPath) {
    return CServerIdentity::FromFiles(certificateChainPath, privateKeyPath);
}
