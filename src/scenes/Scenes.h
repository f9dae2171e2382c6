// Registers the game's three scenes with the World: "MainMenu", "MainGame" and "OrbitalPlatform".
#pragma once

namespace qd {
void RegisterScenes();
}
