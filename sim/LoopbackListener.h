// A listening TCP socket on 127.0.0.1 only: the simulator never listens on another address.
#pragma once

#include <string>

#include "sim/SimSocket.h"

namespace kxsim {

// Opens a non-blocking listener on 127.0.0.1:port (0 = any free port) and sets `bound` to the
// port it got; kNoSocket and the system's reason when the port cannot be had.
SimSocket ListenLoopback(int port, int& bound, std::string& reason);

}  // namespace kxsim
