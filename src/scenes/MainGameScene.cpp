#include "platform/World.h"

namespace qd {
void BuildMainGame() { World::Get().Create("Battle"); }
}  // namespace qd
