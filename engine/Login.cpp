#include <algorithm>
#include <atomic>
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
#include "engine/LoginCall.h"
#include "engine/Refusal.h"
#include "engine/ReplyWait.h"
#include "kestrix/Kestrix.h"
#include "logging/EventLog.h"
#include "platform/Clock.h"
#include "platform/ConnectionState.h"
#include "store/ReplyKind.h"
#include "store/ReplyState.h"
#include "transport/PlainFramer.h"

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

int KxLoginUntil(CKestrix& engine, CAction_CreatSession& action, const CLoginTarget& target,
                 Clock::time_point connectDeadline, Clock::time_point deadline) {
    try {
        if (const char* server = PortOutOfRange(target.ssmPort, target.itsPort, target.currHost, target.currPort)) {
            KxNoteRefusal(engine, KX_REFUSAL_UNSAFE_VALUE);
            CString refused;
            refused.Format("Login refused: the %s port is outside 1-65535", server);
            KxLogEvent(refused);
            return 0;
        }
        CBusyCursor busy;  // cleared on every return below
        CNetConnection& ssm = CKestrixInternals::Ssm(engine);
        CNetConnection& its = CKestrixInternals::Its(engine);
        CNetConnection& curr = CKestrixInternals::Curr(engine);
        const CEngineContextPtr context = g_engineContexts.Find(&engine);
        const uint64_t cipherFailures = context ? context->cipherFailures.load() : 0;
        // A refused certificate or a failed handshake of SSM or ITS since the call began.
        const auto cipherFailed = [&] { return context && context->cipherFailures.load() != cipherFailures; };
        constexpr const char* kCipherFailedLine = "Login: the cipher session with the SSM or ITS server failed";
        const uint64_t tooLong = context ? context->ssmMessagesTooLong.load() : 0;
        // An SSM message given up at the framer's limit since the call began: the answer cannot be read.
        const auto answerTooLong = [&] { return context && context->ssmMessagesTooLong.load() != tooLong; };
        KxSetStopFlag(&engine, 1);  // the worker pauses until a Connect clears it
        // The connects share their own deadline: a server that never answers
        // a connect costs no more than that.
        if (ssm.ConnectWithin(target.ssmHost, target.ssmPort, ConnectLimit(connectDeadline)) != 0) {
            KxLogEvent("ssm net status: error!");
            return 0;
        }
        if (its.ConnectWithin(target.itsHost, target.itsPort, ConnectLimit(connectDeadline)) != 0) {
            KxLogEvent("its net status: error!");
            return 0;
        }
        if (!target.currHost.IsEmpty() && target.currPort != 0 &&
            curr.ConnectWithin(target.currHost, target.currPort, ConnectLimit(connectDeadline)) != 0) {
            KxLogEvent("curr net status: error!");
            return 0;
        }

        // SSM and ITS must come online before the deadline; curr is not waited for.
        // Each round sleeps first, so a server that accepts and drops the
        // connection at once is seen offline, not online for an instant.
        bool ready = false;
        for (;;) {
            KxSleep(static_cast<int>(std::clamp<Clock::rep>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count(), 1,
                kStatusPollMs)));
            if (CKestrixInternals::SsmAndItsOnline(engine)) {
                ready = true;
                CKestrixInternals::Data(engine).netStatus = kNetOnline;
                break;
            }
            // No waiting brings a failed cipher session online. Looked at first:
            // its connection's close may end the wait as well, and the cause is this.
            if (cipherFailed() || Clock::now() > deadline || KxStopQuery(&engine) != 0) break;
        }
        if (!ready && cipherFailed()) KxLogEvent(kCipherFailedLine);
        LogStatusLine(target.ssmHost, target.ssmPort, ssm.GetStatu() == kNetOnline, target.itsHost, target.itsPort,
                      its.GetStatu() == kNetOnline, target.currHost, target.currPort, curr.GetStatu() == kNetOnline);
        if (!ready) {
            std::atomic_ref<int>(CKestrixInternals::NetReady(engine)).store(0);
            return 0;
        }

        CString line = KxComposeRequest(engine, action);
        if (line.IsEmpty()) return 0;
        CDataStore& store = CKestrixInternals::Data(engine);
        const uint64_t since = KxReplyMark(store);  // only replies from here on answer the login
        if (!KxSendOrRefuse(engine, context.get(), action.GetActionType(), ssm, line)) {
            // Online for a moment, then the handshake failed under the send.
            if (cipherFailed()) KxLogEvent(kCipherFailedLine);
            return 0;
        }
        bool failedBeforeAnswer = false;
        bool unreadable = false;
        const KxWaitEnd end = KxWaitUntil(engine, context.get(), deadline, [&](CDataStore& applied) {
            // The answer cannot come over a session that failed (e.g. a reply over the frame limit).
            if (cipherFailed()) return failedBeforeAnswer = true;
            if (answerTooLong()) return unreadable = true;  // what came of it is only its cut first part
            return KxAnsweredSince(applied, kReplySession, since);
        });
        if (failedBeforeAnswer) {
            KxLogEvent("Login: the cipher session with the SSM or ITS server failed before the answer");
            return 0;
        }
        if (unreadable) {
            CString why;
            why.Format("Login: the SSM server's answer is longer than %d bytes, the most one message may be: not read",
                       static_cast<int>(CPlainFramer::kTailLimit));
            KxLogEvent(why);
            return 0;
        }
        if (end != KxWaitEnd::kArrived) return 0;
        // A session reply or an error reply; anything else (a rejected order) is no answer.
        const int answered = KxCopyReply(engine, action, since) == 0 ? 1 : 0;
        if (answered == 1 && !action.m_retSessionId.IsEmpty()) KxLoggedIn(engine, action, target);
        return answered;
    } catch (...) {
        return 0;
    }
}

int CKestrix::Login(CAction_CreatSession& action, CString ssmHost, int ssmPort, CString itsHost, int itsPort,
                    CString currHost, int currPort) {
    try {
        if (KxRefusedInsideHook("Login", this)) return 0;
        // The connects within the time limit from the call's start; coming
        // online and the answer within it too, but never less than one 3.5 s
        // slice, as Login has always waited for them.
        const Clock::time_point start = Clock::now();
        return KxLoginUntil(*this, action, CLoginTarget{ssmHost, ssmPort, itsHost, itsPort, currHost, currPort},
                            KxDeadlineFrom(*this, start), KxLegacyDeadlineFrom(*this, start));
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
