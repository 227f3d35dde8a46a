#pragma once

#include "kestrix/CString.h"
#include "kestrix/Outcome.h"

class CAction;
class CEngineContext;
class CKestrix;

// What must be online for a request to go out: SSM and ITS always; curr
// too for an account query while the engine uses it (m_useCurr 1), except
// for DoBlockAction, which has never looked at curr (the query goes to ITS
// and is answered there).
enum class KxCurrCheck { kForAccountQuery, kNone };

// The line for action when it may go out now, for every host call that
// sends one. "" when there is none (the refusal recorded and logged; why,
// when given, gets its reason), or when it could not be answered now: SSM or
// ITS offline, or (curr kForAccountQuery) an account query while the engine
// uses the curr server and curr is offline. Then netStatus becomes offline
// and offline, when given, is set. context: the engine's (null: none).
CString KxComposeWhileOnline(CKestrix& engine, CEngineContext* context, CAction& action,
                             KxRefusalReason* why = nullptr, bool* offline = nullptr,
                             KxCurrCheck curr = KxCurrCheck::kForAccountQuery);

// Whether a request of the given type can be answered now: SSM and ITS
// online, and (curr kForAccountQuery) curr too for an account query when the
// engine uses it. For a line composed elsewhere (the C interface) just before
// it is sent.
bool KxCanBeAnsweredNow(CKestrix& engine, int type, KxCurrCheck curr = KxCurrCheck::kForAccountQuery);
