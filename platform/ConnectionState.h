#pragma once

// The state of a server connection (CNetConnection::GetStatu), which the
// engine's network status (CDataStore::netStatus) also takes.
enum KxConnectionState : int {
    kNetConnecting = 1,
    kNetOnline = 2,
    kNetOffline = 3,
};

// Which server a connection talks to (SocketInfo::id).
enum KxConnectionId : int {
    kSsmConnection = 1,
    kItsConnection = 2,
    kCurrConnection = 3,
};

// Why a connection changed state, as its owner is told
// (IConnectionOwner::ConnectionChanged). The values are the public event
// reasons of include/kestrix/Events.h, which engine/ConnectionReasons.h
// checks at build time.
enum KxConnectionCause : int {
    kCauseNone = 0,            // connecting, online
    kCauseClosedByServer = 1,  // the peer closed the connection
    kCauseReset = 2,           // reset, or a receive or send failed
    kCauseCipherFailure = 3,   // the cipher session failed
    kCauseStopped = 4,         // closed on the owner's side
    kCauseConnectFailed = 5,   // the connect itself failed
    kCauseLast = kCauseConnectFailed,  // the highest cause: a new one comes before this line
};
