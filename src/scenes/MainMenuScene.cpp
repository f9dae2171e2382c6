#include "platform/World.h"

namespace qd {
void BuildMainMenu() { World::Get().Create("MenuController"); }
}  // namespace qd
