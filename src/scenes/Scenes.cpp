#include "scenes/Scenes.h"

#include "platform/core/World.h"
#include "platform/replay/ReplayControl.h"
#include "scenes/SoundCues.h"
#include "ui/ReplayOverlay.h"
#include "ui/ResumeCard.h"
#include "world/BattleRules.h"
#include "world/Vocabulary.h"

namespace qd {

void BuildMainMenu();
void BuildMainGame();
void BuildOrbitalPlatform();
void BuildSkirmish();
void BuildDaily();
void BuildTraining();

namespace {

// Every scene starts from the rules' battles: a skirmish's allies, cap and difficulty end with it.
World::SceneBuilder FromTheRules(void (*build)()) {
    return [build] {
        BattleRules::Reset();
        build();
    };
}

}  // namespace

void RegisterScenes() {
    SoundCue::UseStoredVolume();  // every sound, menu clicks included, follows the stored volume
    World::RegisterScene(std::string(Scenes::MainMenu), FromTheRules(BuildMainMenu));
    World::RegisterScene(std::string(Scenes::MainGame), FromTheRules(BuildMainGame));
    World::RegisterScene(std::string(Scenes::OrbitalPlatform), FromTheRules(BuildOrbitalPlatform));
    World::RegisterScene(std::string(Scenes::Skirmish), FromTheRules(BuildSkirmish));
    World::RegisterScene(std::string(Scenes::Daily), FromTheRules(BuildDaily));
    World::RegisterScene(std::string(Scenes::Training), FromTheRules(BuildTraining));
    ReplayControl::SetOverlayBuilder(BuildReplayOverlay);  // the controls over a battle played back
    ReplayControl::SetResumeCardBuilder(BuildResumeCard);  // the progress over a match being resumed
}

}  // namespace qd
