#pragma once

#include "engine/ContextOps.h"
#include "kestrix/Kestrix.h"
#include "platform/ConnectionState.h"

// The library's own way into an engine's private members (and the tests').
struct CKestrixInternals {
    static CDataStore& Data(CKestrix& k) { return k.m_data; }
    // The rows beside the store; the engine's context keeps them while the engine lives.
    static CStoreRows& Rows(CKestrix& k) { return *KxStoreRowsOf(&k); }
    static CNetConnection& Ssm(CKestrix& k) { return k.m_ssm; }
    static CNetConnection& Its(CKestrix& k) { return k.m_its; }
    static CNetConnection& Curr(CKestrix& k) { return k.m_curr; }
    static CWorkerHandle*& Worker(CKestrix& k) { return k.m_hWorker; }
    static int& TimeOut(CKestrix& k) { return k.m_timeOut; }
    static int& NetReady(CKestrix& k) { return k.m_netReady; }
    static int WaitForData(CKestrix& k, int code) { return k.WaitForData(code); }
    // Both SSM and ITS online: what netStatus summarises.
    static bool SsmAndItsOnline(CKestrix& k) {
        return k.m_ssm.GetStatu() == kNetOnline && k.m_its.GetStatu() == kNetOnline;
    }
};
