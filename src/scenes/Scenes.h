// Registers the game's scenes with the World: "MainMenu", the rules' battles "MainGame" and
// "OrbitalPlatform", and the battles of a set-up, "Skirmish" and "Daily".
#pragma once

namespace qd {
void RegisterScenes();
}
