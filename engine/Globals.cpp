#include "engine/Globals.h"

std::atomic<int> g_logFlag{0};
std::atomic<int> g_lastDataId{0};
