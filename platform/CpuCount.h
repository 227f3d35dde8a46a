#pragma once

// The CPUs this process may run on (its affinity mask); 0 when unknown.
#if defined(_WIN32)
int KxAffinityCpuCount();  // GetProcessAffinityMask
#else
#include <sched.h>

inline int KxAffinityCpuCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}
#endif
