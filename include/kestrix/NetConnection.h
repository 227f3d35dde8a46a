#pragma once

#include "kestrix/CString.h"
#include "kestrix/RecursiveLock.h"

class CNetConnection;
struct CNetThreadHandle;

// What a connection's receive thread works on.
struct SocketInfo {
    int socket = -1;           // -1 when there is none
    CString host;              // as last given to Connect
    int port = 0;              // as last given to Connect
    int statu = 3;             // 1 connecting, 2 online, 3 offline
    int id = 0;                // 1 SSM, 2 ITS, 3 curr
    void* session = nullptr;   // session of the session cipher library; null = none
    void* engine = nullptr;    // owning engine: the key of its context
    CNetConnection* pNet = nullptr;
};

// One TCP connection of an engine to one server.
class CNetConnection {
public:
    CNetConnection();
    virtual ~CNetConnection();
    CNetConnection(const CNetConnection&) = delete;
    CNetConnection& operator=(const CNetConnection&) = delete;

    void Setup(int id, int mode);
    int Connect(CString host, int port);  // 0 connected, 1 failed
    int Send(CString& text);              // always 0; failures show in the status and the log
    int GetStatu();
    void SetStatu(int statu);
    int GetSocket();
    void Close();
    void SetEngine(void* engine) { m_SI.engine = engine; }

    int mode = 1;  // non-zero: cipher mode
    SocketInfo m_SI;
    CNetThreadHandle* m_thread = nullptr;  // the running receive thread, or null
    CRecursiveLock m_statusLock;           // guards m_SI.statu
};
