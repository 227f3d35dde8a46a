#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>

#include "engine/BusyCursor.h"
#include "engine/ContextOps.h"
#include "engine/EngineContext.h"
#include "engine/EngineEvents.h"
#include "engine/EventHook.h"
#include "engine/HostProtocol.h"
#include "engine/KestrixInternals.h"
#include "engine/Refusal.h"
#include "engine/ReplyWait.h"
#include "kestrix/Kestrix.h"
#include "logging/EventLog.h"
#include "platform/Clock.h"
#include "platform/ConnectionState.h"
#include "store/ReplyKind.h"
#include "store/ReplyState.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStatusPollMs = 10;

// The status words as the line has always shown them: "OK" for SSM, "0K"
// (digit zero) for the other two.
const char* SsmWord(bool online) { return online ? "OK" : "error"; }
const char* OtherWord(bool online) { return online ? "0K" : "error"; }

void LogStatusLine(const CString& ssmHost, int ssmPort, bool ssm, const CString& itsHost, int itsPort, bool its,
                   const CString& currHost, int currPort, bool curr) {
    CString line;
    line.Format("ssm(%s:%d) net status:%s, its(%s:%d) net status:%s, curr(%s:%d) net status:%s\r\n",
                ssmHost.GetString(), ssmPort, SsmWord(ssm), itsHost.GetString(), itsPort, OtherWord(its),
                currHost.GetString(), currPort, OtherWord(curr));
    KxLogEvent(line);
}

// Every connect may take this long even when the limit is (nearly) spent, so
// a limit of a few milliseconds still reaches a server that answers at once;
// it stays well inside the 50 ms a Login may overrun its limit by.
constexpr int kLeastConnectMs = 20;

// What a connect may wait: the time left until deadline, at least kLeastConnectMs.
int ConnectLimit(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    constexpr Clock::rep kMostConnectMs = std::numeric_limits<int>::max();  // a limit of many days stays an int
    return static_cast<int>(std::clamp<Clock::rep>(left, kLeastConnectMs, kMostConnectMs));
}

// The first server whose port a socket cannot name (outside 1 to 65535: a
// larger one would reach another port), or null. Curr counts only when used.
const char* PortOutOfRange(int ssmPort, int itsPort, const CString& currHost, int currPort) {
    const auto outside = [](int port) { return port < 1 || port > 65535; };
    if (outside(ssmPort)) return "SSM";
    if (outside(itsPort)) return "ITS";
    if (!currHost.IsEmpty() && currPort != 0 && outside(currPort)) return "curr";
    return nullptr;
}

}  // namespace

int CKestrix::Login(CAction_CreatSession& action, CString ssmHost, int ssmPort, CString itsHost, int itsPort,
                    CString currHost, int currPort) {
    try {
        if (KxRefusedInsideHook("Login", this)) return 0;
        if (const char* server = PortOutOfRange(ssmPort, itsPort, currHost, currPort)) {
            KxNoteRefusal(*this, KX_REFUSAL_UNSAFE_VALUE);
            CString line;
            line.Format("Login refused: the %s port is outside 1-65535", server);
            KxLogEvent(line);
            return 0;
        }
        CBusyCursor busy;        // cleared on every return below
        // One limit for the whole call: connecting, coming online and the answer.
        const Clock::time_point deadline = KxDeadlineFrom(*this, Clock::now());
        const CEngineContextPtr context = g_engineContexts.Find(this);
        const uint64_t cipherFailures = context ? context->cipherFailures.load() : 0;
        KxSetStopFlag(this, 1);  // the worker pauses until a Connect clears it
        // The connects share that limit too: a server that never answers a
        // connect costs no more than the limit.
        if (m_ssm.ConnectWithin(ssmHost, ssmPort, ConnectLimit(deadline)) != 0) {
            KxLogEvent("ssm net status: error!");
            return 0;
        }
        if (m_its.ConnectWithin(itsHost, itsPort, ConnectLimit(deadline)) != 0) {
            KxLogEvent("its net status: error!");
            return 0;
        }
        if (!currHost.IsEmpty() && currPort != 0 &&
            m_curr.ConnectWithin(currHost, currPort, ConnectLimit(deadline)) != 0) {
            KxLogEvent("curr net status: error!");
            return 0;
        }

        // SSM and ITS must come online within the time limit; curr is not waited for.
        // Each round sleeps first, so a server that accepts and drops the
        // connection at once is seen offline, not online for an instant.
        bool ready = false;
        for (;;) {
            KxSleep(static_cast<int>(std::clamp<Clock::rep>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count(), 1,
                kStatusPollMs)));
            if (CKestrixInternals::SsmAndItsOnline(*this)) {
                ready = true;
                m_data.netStatus = kNetOnline;
                break;
            }
            if (Clock::now() > deadline || KxStopQuery(this) != 0) break;
            // A refused certificate or a failed handshake: no waiting brings it online.
            if (context && context->cipherFailures.load() != cipherFailures) {
                KxLogEvent("Login: the cipher session with the SSM or ITS server failed");
                break;
            }
        }
        LogStatusLine(ssmHost, ssmPort, m_ssm.GetStatu() == kNetOnline, itsHost, itsPort, m_its.GetStatu() == kNetOnline,
                      currHost, currPort, m_curr.GetStatu() == kNetOnline);
        if (!ready) {
            std::atomic_ref<int>(m_netReady).store(0);
            return 0;
        }

        CString line = KxComposeRequest(*this, action);
        if (line.IsEmpty()) return 0;
        const uint64_t since = KxReplyMark(m_data);  // only replies from here on answer the login
        if (!KxSendOrRefuse(*this, action.GetActionType(), m_ssm, line)) return 0;
        bool cipherFailed = false;
        const KxWaitEnd end = KxWaitUntil(*this, context.get(), deadline, [&](CDataStore& store) {
            // The answer cannot come over a session that failed (e.g. a reply over the frame limit).
            if (context && context->cipherFailures.load() != cipherFailures) return cipherFailed = true;
            CLockGuard guard(store.storeLock);
            return KxLatestReplySince(store, since, {kReplySession, kReplyError, kReplyRejectedOrder}) != 0;
        });
        if (cipherFailed) {
            KxLogEvent("Login: the cipher session with the SSM or ITS server failed before the answer");
            return 0;
        }
        if (end != KxWaitEnd::kArrived) return 0;
        // A session reply or an error reply; anything else (a rejected order) is no answer.
        const int answered = KxCopyReply(*this, action, since) == 0 ? 1 : 0;
        if (answered == 1 && !action.m_retSessionId.IsEmpty())
            KxLoggedIn(*this, action, CLoginTarget{ssmHost, ssmPort, itsHost, itsPort, currHost, currPort});
        return answered;
    } catch (...) {
        return 0;
    }
}

int CKestrix::LogOut(CAction_TerminateSession& action) {
    try {
        CString line = KxComposeRequest(*this, action);
        if (line.IsEmpty()) return 0;
        // Whatever the connection's status: it logs and drops the line when offline.
        return KxSendOrRefuse(*this, action.GetActionType(), m_ssm, line) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void CKestrix::CloseSSMsock() {
    try {
        m_ssm.Close();  // also sets the engine's stop flag: the other receive threads end too
    } catch (...) {
    }
}
