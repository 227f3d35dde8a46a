#pragma once

#include "capi/CallInfo.h"
#include "capi/Handles.h"
#include "kestrix/CString.h"

// A blocking call of the C interface: the engine's DoBlockActionOutcome, its
// outcome carried into info (a refusal for a stopped engine reads as stopped).
int KxCBlockingCall(kx_engine& handle, kx_action& action, KxCCallInfo& info);

// Login with its outcome: the engine's Login, judged by what it copied into
// the action and by the connections' state.
int KxCLoginCall(kx_engine& handle, const kx_login& login, KxCCallInfo& info);

// The request line of action when it may go out now (its required fields
// set, SSM and ITS online): KX_OK with the line, to be sent as it is, or
// KX_REFUSED / KX_OFFLINE / KX_STOPPED recorded in info.
int KxCComposeToSend(kx_engine& handle, kx_action& action, KxCCallInfo& info, CString& line);
