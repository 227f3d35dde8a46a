#pragma once

#include "kestrix/CString.h"

/// The state of the two process-wide logs, as CKestrix::GetLogState reports it.
struct CKestrixLogState {
    CString folder;         ///< the folder both logs are written to, with a trailing "/" ("" before any engine)
    CString encryptedPath;  ///< the encrypted log (".mrs") now written to
    CString plainPath;      ///< the plain log (".txt") now written to (while SetLogFlag has it on)
    /// The latest failure, e.g. "kestrix: encrypted log: cannot open /srv/log/20260102.mrs: Permission
    /// denied; records are lost until it works again"; "" while nothing failed.
    CString lastFailure;
    /// Records of either log not written since the library was loaded (the plain log counts only
    /// while it is switched on).
    unsigned long long lostRecords = 0;
};
