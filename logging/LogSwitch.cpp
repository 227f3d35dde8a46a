/*
 * Defines the plain-log switch, atomic so that threads share it without a lock.
 */
#include "logging/LogSwitch.h"

std::atomic<int> g_logFlag{0};
