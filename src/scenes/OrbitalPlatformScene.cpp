#include "platform/World.h"

namespace qd {
void BuildOrbitalPlatform() { World::Get().Create("Battle"); }
}  // namespace qd
