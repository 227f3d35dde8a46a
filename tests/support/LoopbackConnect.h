#pragma once

// A blocking TCP socket connected to 127.0.0.1:`port`, or -1.
int ConnectLoopback(int port);
