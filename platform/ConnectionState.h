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
