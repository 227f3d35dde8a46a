/*
 * Defines the one atomic that every engine's reply waits share.
 */
#include "engine/Globals.h"

std::atomic<int> g_lastDataId{0};
