/*
 * Gives callers one stored value per call, while the worker thread goes on applying items to the
 * same store. Each call takes the lock for itself, so GetErrorCode followed by GetErrorType may
 * straddle an item and describe two different replies. The worker also clears the error fields
 * before each item it dispatches, so an error can be read only until the next one.
 */
#include "kestrix/Kestrix.h"
#include "store/DataStoreReset.h"
#include "store/LockedAccess.h"

// Session-level values of the store, each read or written under storeLock;
// strings are returned as copies made under the lock.

CString CKestrix::GetAccountPWD() { return KxReadLocked(m_data.storeLock, m_data.accountPwd); }

void CKestrix::SetAccountPWD(CString password) {
    KxWriteLocked(m_data.storeLock, m_data.accountPwd, std::move(password));
}

int CKestrix::GetChangePWD() { return KxReadLocked(m_data.storeLock, m_data.changePwd); }

void CKestrix::SetChangePWD(int value) { KxWriteLocked(m_data.storeLock, m_data.changePwd, value); }

int CKestrix::GetKickOut() { return KxReadLocked(m_data.storeLock, m_data.kickOut); }

int CKestrix::GetAccountType() { return KxReadLocked(m_data.storeLock, m_data.accountType); }

CString CKestrix::GetErrorCode() { return KxReadLocked(m_data.storeLock, m_data.errorCode); }

CString CKestrix::GetErrorType() { return KxReadLocked(m_data.storeLock, m_data.errorType); }

void CKestrix::CleanError() { KxCleanErrorFields(m_data); }

int CKestrix::GetDataId() { return KxReadLocked(m_data.storeLock, m_data.dataId); }

CString CKestrix::GetOperatingOrdId() { return KxReadLocked(m_data.storeLock, m_data.operatingOrdId); }

void CKestrix::SetOperatingOrdId(const char* orderId) {
    KxWriteLocked(m_data.storeLock, m_data.operatingOrdId, CString(orderId));  // null reads as ""
}

int CKestrix::IsRequested() {
    CLockGuard guard(m_data.storeLock);
    const int requested = m_data.bodPosition.requested;
    // Both 1 and -1 count as requested and come back as 1; 0 or 2 would give 0.
    return requested == 1 || requested == -1 ? 1 : 0;
}
