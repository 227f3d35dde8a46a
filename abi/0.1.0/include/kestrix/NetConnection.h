#pragma once

#include <atomic>
#include <cstddef>
#include <string_view>

#include "kestrix/CString.h"
#include "kestrix/RecursiveLock.h"

class CNetConnection;
struct CNetThreadHandle;

// What a connection's receive thread works on.
struct SocketInfo {
    int socket = -1;                 // -1 when there is none; written under the connection's send lock
    CString host;                    // as last given to Connect
    int port = 0;                    // as last given to Connect
    int statu = 3;                   // 1 connecting, 2 online, 3 offline; under the status lock
    int id = 0;                      // 1 SSM, 2 ITS, 3 curr
    void* session = nullptr;         // session of the session cipher library; null = none
    void* engine = nullptr;          // owning engine: the key of its context
    CNetConnection* pNet = nullptr;  // the owning connection
};

// One TCP connection of an engine to one server. Connect, Send and Close are
// called on host threads; one receive thread per open connection queues what
// arrives on the engine's inbound queue.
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
    // Writes every byte on the socket under m_sendLock; a failure for good
    // sets statu 3 and is logged. Also the cipher library's send path.
    void SendBytes(const char* data, size_t length);
    void SetEngine(void* engine) { m_SI.engine = engine; }

    int mode = 1;  // non-zero: cipher mode
    SocketInfo m_SI;
    CNetThreadHandle* m_thread = nullptr;  // the receive thread, or null; under m_threadLock
    CRecursiveLock m_statusLock;           // guards m_SI.statu
    // Guards m_SI.socket and every write on it, so the handle is never closed
    // (and its number reused) while a send is under way. Taken before
    // m_statusLock when both are held.
    CRecursiveLock m_sendLock;
    // Serialises Connect and Close and guards m_thread and m_SI.session; held
    // while a receive thread is joined (that thread never takes it) and while
    // Send pushes a line into the cipher session. Taken before the session's
    // own lock, which is taken before m_sendLock.
    CRecursiveLock m_threadLock;
    std::atomic<int> m_closing{0};  // set by Close: a send waiting for room gives up

private:
    void EndReceiveThread();
    void PushLine(std::string_view line);
};
