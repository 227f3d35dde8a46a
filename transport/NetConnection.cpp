#include "kestrix/NetConnection.h"

#include "engine/ContextOps.h"

// Placeholder connection: it never connects, so every connection stays offline.

CNetConnection::CNetConnection() = default;

CNetConnection::~CNetConnection() { Close(); }

void CNetConnection::Setup(int id, int newMode) {
    m_SI.id = id;
    m_SI.pNet = this;
    mode = newMode;
}

int CNetConnection::Connect(CString host, int port) {
    m_SI.host = host;
    m_SI.port = port;
    SetStatu(3);
    return 1;
}

int CNetConnection::Send(CString&) { return 0; }

int CNetConnection::GetStatu() {
    CLockGuard guard(m_statusLock);
    return m_SI.statu;
}

void CNetConnection::SetStatu(int statu) {
    CLockGuard guard(m_statusLock);
    m_SI.statu = statu;
}

int CNetConnection::GetSocket() { return m_SI.socket; }

void CNetConnection::Close() { KxSetStopFlag(m_SI.engine, 1); }
