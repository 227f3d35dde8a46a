/*
 * On Windows, counts the set bits of the process's affinity mask: 0xB gives 3.
 */
#if defined(_WIN32)
#include <windows.h>

#include <bitset>

#include "platform/CpuCount.h"

int KxAffinityCpuCount() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) return 0;
    return static_cast<int>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
}
#endif
