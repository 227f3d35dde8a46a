#pragma once

#include <chrono>

#include "engine/Reconnector.h"
#include "kestrix/Actions.h"

class CKestrix;

// The login exchange of CKestrix::Login with the deadlines the caller gives:
// connects SSM, ITS and (when given) curr before connectDeadline (each
// connect may take at least a few ms), then waits for SSM and ITS to come
// online and for the session or error reply before deadline. Results as
// Login's: 1 answered, 0 not. Login passes its exact time limit for the
// connects and its window of at least one slice for the rest; the C
// interface its exact time limit for both.
int KxLoginUntil(CKestrix& engine, CAction_CreatSession& action, const CLoginTarget& target,
                 std::chrono::steady_clock::time_point connectDeadline, std::chrono::steady_clock::time_point deadline);
