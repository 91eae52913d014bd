#pragma once
// Symbol visibility of the host's shared libraries.

#if defined(RADIREV_LIBRARY)
#define RADIREV_EXPORT __attribute__((visibility("default")))
#else
#define RADIREV_EXPORT
#endif

#if defined(VIVUD_LIBRARY)
#define VIVUD_EXPORT __attribute__((visibility("default")))
#else
#define VIVUD_EXPORT
#endif
