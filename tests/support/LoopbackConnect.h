#pragma once

#include "tests/support/TestSockets.h"

// A blocking TCP socket connected to 127.0.0.1:`port`, or kNoSocket.
inline KxSocketHandle ConnectLoopback(int port) { return ConnectLoopbackClient(port); }
