#include "scenes/Scenes.h"

#include "platform/World.h"
#include "world/Vocabulary.h"

namespace qd {

void BuildMainMenu();
void BuildMainGame();
void BuildOrbitalPlatform();

void RegisterScenes() {
    World::RegisterScene(std::string(Scenes::MainMenu), BuildMainMenu);
    World::RegisterScene(std::string(Scenes::MainGame), BuildMainGame);
    World::RegisterScene(std::string(Scenes::OrbitalPlatform), BuildOrbitalPlatform);
}

}  // namespace qd
