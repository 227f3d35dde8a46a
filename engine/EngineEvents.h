#pragma once

#include "engine/Reconnector.h"
#include "kestrix/Actions.h"

class CKestrix;

// A login with a session answer: a reconnect policy keeps the credentials
// and a kick-out seen before no longer stops reconnecting.
void KxLoggedIn(CKestrix& engine, const CAction_CreatSession& action, const CLoginTarget& target);
