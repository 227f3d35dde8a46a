#pragma once

// The session cipher library: every line a connection sends and every byte it
// receives passes through a session. A session runs TLS 1.3 over memory
// buffers and never touches a socket: bytes to transmit come out through the
// send callback, received bytes go in through PushIncomingMsg, and each
// complete message comes out through the message callback. Inside TLS each
// message travels as a 4-byte big-endian length and its bytes (at most 1 MiB).
//
// Every call may throw CipherError; callers catch. After a failure (handshake,
// certificate check, damaged or oversized frame, TLS alert) the session keeps
// failing until StartSession begins a new connection on it.
//
// Calls on one session are serialised by the session's own lock, which is held
// while the callbacks run; a callback must not call into the same session.

#include <memory>
#include <string>

#include "cipher/CipherError.h"

class CServerIdentity;

// One complete message: `text` is zero-terminated and `length` bytes long.
using CipherMessageCallback = void (*)(const char* text, int length, void* context);
// Bytes to transmit to the peer, in order; all `count` bytes must be written.
using CipherSendCallback = void (*)(const char* bytes, int count, void* context);

// A client session: it checks the server against the trust settings below.
// The callbacks receive `context` unchanged. Nothing is sent until the session
// is started or a line is pushed.
void* CreateSession(CipherMessageCallback onMessage, CipherSendCallback onSend, void* context);

// A server session proving itself with `identity`.
void* CreateServerSession(std::shared_ptr<const CServerIdentity> identity, CipherMessageCallback onMessage,
                          CipherSendCallback onSend, void* context);

// Begins a new TLS connection on the session, dropping the earlier one with
// its unread bytes and waiting lines; a client sends its hello from within
// this call. Called once per new transport connection. peerHost is the host
// name or address the transport connected to: with no server name set, a
// client's server certificate must carry it (unless the peer name check is
// off); "" when there is none to check.
void StartSession(void* session, const std::string& peerHost = "");

// Frames one message and hands the encrypted bytes to the send callback.
// Before the handshake completes the message waits, in order, and goes out
// when it does. Returns true.
bool PushOutgoingMsg(void* session, const char* message, int length);

// Takes any slice of the received byte stream, drives the handshake, and calls
// the message callback once per complete message. Returns true.
bool PushIncomingMsg(void* session, const char* bytes, int count);

// Releases the session; no other call on it may be running, and the handle
// must not be used afterwards.
void DisposeSession(void* session);

// ---- client trust, process-wide; read each time a session starts ----

// The certificates a server's chain must lead to, replacing earlier ones. With
// none set, every handshake fails. A bad text or file throws and keeps the
// earlier anchors.
void CipherSetTrustPem(const std::string& pem);
void CipherSetTrustFile(const std::string& path);
void CipherClearTrust();
// A DNS name or IP address the server's certificate must match; "" to match
// the host each connection was made to.
void CipherSetServerName(const std::string& name);
// On (the default): with no server name set, the certificate must carry the
// host the connection was made to. Off accepts any certificate the anchors
// vouch for, whoever it names: unsafe, for tests and closed networks only.
void CipherSetPeerNameCheck(bool on);

// ---- server role ----

// Certificate (followed by any intermediates) and private key, as PEM text or
// files. Throws when a part is missing or damaged or the key does not match.
std::shared_ptr<const CServerIdentity> CipherServerIdentityFromPem(const std::string& certificateChainPem,
                                                                   const std::string& privateKeyPem);
std::shared_ptr<const CServerIdentity> CipherServerIdentityFromFiles(const std::string& certificateChainPath,
                                                                     const std::string& privateKeyPath);
