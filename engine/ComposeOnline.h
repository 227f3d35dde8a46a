#pragma once

#include "kestrix/CString.h"
#include "kestrix/Outcome.h"

class CAction;
class CEngineContext;
class CKestrix;

// The line for action when it may go out now, for every host call that
// sends one. "" when there is none (the refusal recorded and logged; why,
// when given, gets its reason), or when it could not be answered now: SSM or
// ITS offline, or an account query while the engine uses the curr server
// (m_useCurr 1) and curr is offline. Then netStatus becomes offline and
// offline, when given, is set. context: the engine's (null: none).
CString KxComposeWhileOnline(CKestrix& engine, CEngineContext* context, CAction& action,
                             KxRefusalReason* why = nullptr, bool* offline = nullptr);

// Whether a request of the given type can be answered now: SSM and ITS
// online, and curr too for an account query when the engine uses it. For a
// line composed elsewhere (the C interface) just before it is sent.
bool KxCanBeAnsweredNow(CKestrix& engine, int type);
