#pragma once

#include <cstdio>

// `kestrix-cli demo`: a whole trading session against the simulator run in
// this process. 0 when every step worked.
int RunDemo(bool cipher, FILE* out);
