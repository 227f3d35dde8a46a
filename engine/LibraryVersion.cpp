// The library's own version, as the header it was built with states it.
#include "kestrix/Version.h"

extern "C" {

KESTRIX_API const char* KxVersion(void) { return KESTRIX_VERSION_STRING; }

KESTRIX_API int KxVersionNumber(void) { return KESTRIX_VERSION_NUMBER; }

}  // extern "C"
