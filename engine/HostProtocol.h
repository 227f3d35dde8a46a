#pragma once

#include <cstdint>

#include "kestrix/Actions.h"
#include "kestrix/CString.h"

class CKestrix;

// The engine context's protocol handler as host threads use it. Both answer
// as if nothing was there when the engine has no context.

// The request line for action, "" when nothing is to be sent.
CString KxComposeRequest(CKestrix& engine, CAction& action);

// CopyReply judged by the replies applied after since: 0 copied, 1 nothing to copy.
int KxCopyReply(CKestrix& engine, CAction& action, uint64_t since);
