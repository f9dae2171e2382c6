// The build's identity, made at build time from the kind of build and a hash of every source
// (cmake/BuildId.cmake).
#include "platform/replay/ReplayFile.h"

namespace qd::Replay {

std::string_view BuildId() {
    return
#include "BuildId.inc"
        ;
}

}  // namespace qd::Replay
