#pragma once

#include <kestrix/Kestrix.h>

#include <string>

// What the shell says when the engine reports a connection event: a line for
// a drop of SSM or ITS, for the book reloaded after a reconnect (with
// unconfirmed, the live orders the reload could not confirm, named when there
// are any) and for the end of reconnecting; "" for events the shell keeps
// quiet about.
std::string SessionNotice(const KxEvent& event, int unconfirmed = 0);

// Whether the event starts a reconnect (SSM or ITS dropped) or ends one
// (the book reconciled, or no more attempts).
bool StartsReconnect(const KxEvent& event);
bool EndsReconnect(const KxEvent& event);

// The reason of a connection event in words ("closed by the server", ...).
const char* ReasonWords(int reason);
