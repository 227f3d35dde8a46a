#pragma once

#include <atomic>
#include <cstddef>
#include <string_view>

#include "kestrix/CString.h"
#include "kestrix/RecursiveLock.h"
#include "kestrix/SocketHandle.h"

class CNetConnection;
struct CNetThreadHandle;

// What a connection's receive thread works on.
struct SocketInfo {
    KxSocketHandle socket = kNoSocket;  // kNoSocket when there is none; written under the connection's send lock
    CString host;                       // as last given to Connect
    int port = 0;                       // as last given to Connect
    int statu = 3;                      // 1 connecting, 2 online, 3 offline; under the status lock
    int id = 0;                         // 1 SSM, 2 ITS, 3 curr
    void* session = nullptr;            // session of the session cipher library; null = none
    void* engine = nullptr;             // owning engine: the key of its context
    CNetConnection* pNet = nullptr;     // the owning connection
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
    int Connect(CString host, int port);  // 0 connected, 1 failed; as ConnectWithin with no limit
    /// Connects to host:port (IPv4), waiting at most limitMs for the server
    /// to answer (limitMs < 0: no limit). Close on another thread, or a stop
    /// of the owning engine, ends the wait at once.
    /// @return 0 connected (the receive thread runs), 1 failed: the name did
    /// not resolve, the server refused, did not answer in time, or the wait
    /// was ended; status 3 then. Host threads; blocks up to the limit (a host
    /// name is resolved first, which the system resolver may make longer).
    int ConnectWithin(CString host, int port, int limitMs);
    int Send(CString& text);              // always 0; failures show in the status and the log
    /// What became of a text handed to SendChecked.
    static constexpr int kSendTaken = 0;      ///< queued (a later failure shows in the status and the log)
    static constexpr int kSendQueueFull = 1;  ///< refused whole: the peer has not taken enough of what was queued
    static constexpr int kSendNoMemory = 2;   ///< refused whole: no memory to queue it
    static constexpr int kSendNotSent = 3;    ///< not sent: no connection, or not online (cipher mode)
    /// Sends like Send and says whether the connection took the text.
    /// @return one of the kSend values above. Host threads; never waits for the peer.
    int SendChecked(CString& text);
    int GetStatu();
    void SetStatu(int statu);
    KxSocketHandle GetSocket();
    void Close();
    // Queues the bytes on the open connection and writes what the socket
    // takes at once; the receive thread writes the rest as room comes, so no
    // caller waits for a peer that does not read. A failure for good or no
    // progress for 30 s sets statu 3 and is logged; bytes that would pass
    // 8 MiB unsent are refused and logged (in cipher mode the connection then
    // goes to statu 3). Also the cipher library's send path.
    void SendBytes(const char* data, size_t length);
    /// Bytes queued on this connection that the peer has not taken yet; 0
    /// when there is no connection. Any host thread; does not block on the
    /// socket.
    size_t UnsentBytes();
    void SetEngine(void* engine) { m_SI.engine = engine; }

    int mode = 1;  // non-zero: cipher mode
    SocketInfo m_SI;
    // The receive thread, or null; written under m_threadLock and m_sendLock
    // both, read under either.
    CNetThreadHandle* m_thread = nullptr;
    CRecursiveLock m_statusLock;           // guards m_SI.statu
    // Guards m_SI.socket and every write on it, so the handle is never closed
    // (and its number reused) while a send is under way; never held across a
    // connect's wait, so sends and UnsentBytes find m_thread under it. Taken
    // before m_statusLock when both are held.
    CRecursiveLock m_sendLock;
    // Serialises Connect and Close and guards m_thread (with m_sendLock) and
    // m_SI.session; held across a connect's wait, while a receive thread is
    // joined (that thread never takes it) and while Send pushes a line into
    // the cipher session. Taken before the session's own lock, which is taken
    // before m_sendLock.
    CRecursiveLock m_threadLock;
    std::atomic<int> m_closing{0};  // set by Close: a connect under way gives up

private:
    void EndReceiveThread();
    int PushLine(std::string_view line);
    int QueueBytes(const char* data, size_t length);
};
