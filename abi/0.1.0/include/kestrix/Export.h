#pragma once

// Symbols of libkestrix are hidden by default; everything a host program
// links against carries KESTRIX_API.
#if defined(__GNUC__)
#define KESTRIX_API __attribute__((visibility("default")))
#else
#define KESTRIX_API
#endif
