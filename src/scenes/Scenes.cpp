#include "scenes/Scenes.h"

#include "platform/core/World.h"
#include "platform/replay/ReplayControl.h"
#include "scenes/SoundCues.h"
#include "ui/ReplayOverlay.h"
#include "ui/ResumeCard.h"
#include "world/Vocabulary.h"

namespace qd {

void BuildMainMenu();
void BuildMainGame();
void BuildOrbitalPlatform();
void BuildTraining();

void RegisterScenes() {
    SoundCue::UseStoredVolume();  // every sound, menu clicks included, follows the stored volume
    World::RegisterScene(std::string(Scenes::MainMenu), BuildMainMenu);
    World::RegisterScene(std::string(Scenes::MainGame), BuildMainGame);
    World::RegisterScene(std::string(Scenes::OrbitalPlatform), BuildOrbitalPlatform);
    World::RegisterScene(std::string(Scenes::Training), BuildTraining);
    ReplayControl::SetOverlayBuilder(BuildReplayOverlay);  // the controls over a battle played back
    ReplayControl::SetResumeCardBuilder(BuildResumeCard);  // the progress over a match being resumed
}

}  // namespace qd
