#pragma once

#include "kestrix/Outcome.h"

class CKestrix;

// The words for a refusal reason, as the log and the outcome give them; never null.
const char* KxRefusalWords(int reason);

// Records a refusal of an action of type on engine (the reason GetLastRefusal
// returns) and writes one log line naming the type and the reason. The
// refused value itself never goes into the line: it may be a secret.
void KxRecordRefusal(CKestrix& engine, int type, KxRefusalReason reason);
