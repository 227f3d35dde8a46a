#pragma once

#include "capi/CallInfo.h"
#include "capi/Handles.h"

// A blocking call of the C interface: the engine's DoBlockActionOutcome, its
// outcome carried into info (a refusal for a stopped engine reads as stopped).
int KxCBlockingCall(kx_engine& handle, kx_action& action, KxCCallInfo& info);

// Login with its outcome: the engine's Login, judged by what it copied into
// the action and by the connections' state.
int KxCLoginCall(kx_engine& handle, const kx_login& login, KxCCallInfo& info);

// Whether the engine would make a request line from action now (its required
// fields set), and whether SSM and ITS are online: KX_OK, or KX_REFUSED /
// KX_OFFLINE / KX_STOPPED recorded in info.
int KxCReadyToSend(kx_engine& handle, kx_action& action, KxCCallInfo& info);
