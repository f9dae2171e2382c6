// The replay reader fed any bytes as a file, as a replay picked from the folder or given with
// --replay may be. What it must hold is in ReplayChecks.h. Most inputs stop at the checksum; the
// replay_fixed harness gets past it.
#include <cstdint>

#include "ReplayChecks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qd::fuzz::SetUpReplayFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qd::fuzz::ReadAndCheck(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
