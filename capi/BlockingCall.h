#pragma once

#include "capi/CallInfo.h"
#include "capi/Handles.h"

// A blocking call of the C interface: the request goes out through the
// engine's DoBlockAction, and the outcome is read from the replies the store
// applied after the request was made. The numbers of orders that appeared in
// the book during the call answer a new-order request.
int KxCBlockingCall(kx_engine& handle, CAction& action, KxCCallInfo& info);

// Login with its outcome: the engine's Login, judged by what it copied into
// the action and by the connections' state.
int KxCLoginCall(kx_engine& handle, const kx_login& login, KxCCallInfo& info);

// Whether the engine would make a request line from action now, and whether
// SSM and ITS are online: KX_OK, or KX_REFUSED / KX_OFFLINE / KX_STOPPED
// recorded in info.
int KxCReadyToSend(kx_engine& handle, CAction& action, KxCCallInfo& info);
