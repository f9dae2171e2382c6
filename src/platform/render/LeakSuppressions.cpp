// Leaks inside the system's GL and EGL drivers at exit, outside the game's control (the window pins
// the drivers, so their frames can be named). The list is tools/lsan.supp, made into a string by the
// build; every program the build links carries this file, so a sanitized run has the list without
// LSAN_OPTIONS too.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    return
#include "LsanSuppressions.inc"
        ;
}
#endif
