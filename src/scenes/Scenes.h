// Registers the game's scenes with the World: "MainMenu", the rules' battles "MainGame" and
// "OrbitalPlatform", the battles of a set-up, "Skirmish" and "Daily", and the training flight,
// "Training".
#pragma once

namespace qd {
void RegisterScenes();
}
