// Registers the game's scenes with the World: "MainMenu", "MainGame", "OrbitalPlatform" and the
// training flight, "Training".
#pragma once

namespace qd {
void RegisterScenes();
}
