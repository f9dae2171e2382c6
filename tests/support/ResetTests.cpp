// The tests' reset contract: ResetAllState brings every part of the program that keeps state back to
// how it was when the process started, so that a test passes the same alone, after others and in any
// order. Each row of the table leaves one part as a test might; a part missing from ResetAllState,
// or whose AtStart does not see the change, fails here.
#include <SDL.h>

#include <functional>
#include <string>

#include "TestSupport.h"
#include "app/App.h"
#include "platform/audio/Audio.h"
#include "platform/core/Jobs.h"
#include "platform/core/Report.h"
#include "platform/core/Screen.h"
#include "platform/gui/Gui.h"
#include "platform/gui/GuiBackend.h"
#include "platform/gui/PageKeyboard.h"
#include "platform/gui/Ui.h"
#include "platform/input/KeyBindings.h"
#include "platform/physics/Physics.h"
#include "platform/render/Render.h"
#include "platform/render/RenderLists.h"
#include "platform/replay/ReplayControl.h"
#include "platform/sdl/Page.h"
#include "platform/storage/Events.h"
#include "scenes/SoundCues.h"
#include "sound/Sounds.h"
#include "world/Account.h"
#include "world/BattleRules.h"
#include "world/Factories.h"
#include "world/Feed.h"
#include "world/ReplayRules.h"

namespace qd::test {
namespace {

struct Part {
    const char* name;  // as StateLeftBehind names it
    std::function<void(const TempDir&)> leave;
    bool possible = true;  // false where this build cannot change it (one thread in the browser)
};

// What a test may leave behind, one row for each part with state.
const Part kParts[] = {
    {"App", [](const TempDir&) { SetFrameHook([] {}); }},
    {"World",
     [](const TempDir&) {
         World::Get().Create("Left");
         World::Get().Step(1.0f / 60.0f);
     }},
    {"Physics", [](const TempDir&) { Physics::SetLayersCollide(3, 4, false); }},
    {"Input", [](const TempDir&) { Input::Virtual().horizontal = 1.0f; }},
    {"KeyBindings",
     [](const TempDir&) {
         KeyBindings::Table t = KeyBindings::Defaults();
         t.invertMouseY = true;
         KeyBindings::SetCurrent(t);
     }},
    {"SdlInput",
     [](const TempDir&) {
         // A thumb still down when the test ended.
         SDL_Event e{};
         e.type = SDL_FINGERDOWN;
         e.tfinger.fingerId = 4;
         e.tfinger.x = e.tfinger.y = 0.5f;
         GuiBackend::SdlInput::HandleEvent(e, 640, 360);
     }},
    {"UiState", [](const TempDir&) { GuiBackend::WriteFireButton(true); }},
    {"PageKeyboard", [](const TempDir&) { PageKeyboard::SetInUse(true); }},
    {"UiShared", [](const TempDir&) { SetButtonClickSound(3, 0.5f); }},
    {"Gui",
     [](const TempDir&) { Gui::DrawTriangle(Vec2(0.0f), Vec2(1.0f, 0.0f), Vec2(0.0f, 1.0f), Vec4(1.0f)); }},
    {"Audio",
     [](const TempDir&) {
         Audio::Register({0.0f, 0.5f, 0.0f});
     }},
    {"Sounds", [](const TempDir&) { Sounds::Register(); }},
    {"SoundCue", [](const TempDir&) { SoundCue::PlayAt(Sounds::Sound::Hit, Vec3(0.0f), 1.0f); }},
    {"Screen", [](const TempDir&) { Screen::SetSize(800, 600); }},
    {"Settings", [](const TempDir&) { Settings::SetInt("UnitCap", 3); }},
    {"DataFolder", [](const TempDir& dir) { DataFolder::SetPath(dir.Path()); }},
    {"Events", [](const TempDir& dir) { ASSERT_TRUE(Events::Open(dir.File("events.jsonl"))); }},
    {"Events", [](const TempDir&) { Events::Hold(true); }},
    {"Settings", [](const TempDir&) { Settings::KeepLargest("HighScore", {}); }},
    {"ReplayRule", [](const TempDir&) { InstallReplayRules(); }},
    {"ReplayControl", [](const TempDir&) { ReplayControl::RequestWatchLast(); }},
    {"ReplayControl", [](const TempDir&) { ReplayControl::RequestLeaveToReplays(); }},
    {"Report", [](const TempDir&) { Report::Set("kills", "3"); }},
    {"Page", [](const TempDir&) { Page::SetStatusFields([](std::string*) {}); }},
    {"Feed", [](const TempDir&) { Feed::PlayerHit(true); }},
    {"BattleRules", [](const TempDir&) { BattleRules::Set({.alliedWithPlayer = 2, .unitCap = 3}); }},
    {"Account", [](const TempDir&) { Account::ShotFired(); }},
    {"Factories", [](const TempDir&) { Factories::Changed(); }},
    {"Log", [](const TempDir&) { Log::StartCapture(); }},
    {"Random", [](const TempDir&) { Random::Range(0, 10); }},
    {"VisualRandom", [](const TempDir&) { RenderLists::Visual().Next(); }},
    {"RenderLists",
     [](const TempDir&) {
         World::Get().Create("Sun")->AddComponent<DirectionalLight>();
         World::Get().Step(1.0f / 60.0f);  // listed once its creation step has run
     }},
    {"Jobs", [](const TempDir&) { Jobs::SetThreads(2); }, Jobs::MaxThreads() > 1},
};

bool Names(const std::string& left, const std::string& name) {
    return (" " + left + " ").find(" " + name + " ") != std::string::npos;
}

class ResetContract : public WorldTest {};

TEST_F(ResetContract, EveryPartLeftAsATestLeftItIsBroughtBackToItsStart) {
    for (const Part& part : kParts) {
        TempDir dir;
        ResetAllState();
        part.leave(dir);
        if (!part.possible) continue;
        EXPECT_TRUE(Names(StateLeftBehind(), part.name))
            << part.name << " left changed, but its AtStart does not see it: " << StateLeftBehind();
        ResetAllState();
        EXPECT_EQ(StateLeftBehind(), "") << "after leaving " << part.name << " changed";
    }
}

// The fixture's side, in a fixed order (gtest runs a file's tests as written unless shuffled): the
// first test leaves every part changed and does not tidy up; the second must start at the start.
TEST_F(ResetContract, AFirstTestLeavesEveryPartChanged) {
    static TempDir dir;  // outlives the test, so the events file stays open into the next
    for (const Part& part : kParts)
        part.leave(dir);
    std::string left = StateLeftBehind();
    for (const Part& part : kParts)
        EXPECT_TRUE(Names(left, part.name) || !part.possible) << part.name;
}

TEST_F(ResetContract, TheNextTestStartsAtTheStart) {
    // WorldTest::SetUp has run ResetAllState and checked StateLeftBehind; its own start values
    // aside (a quiet log, a mouse, seed 1234), every part is as the process began.
    EXPECT_TRUE(World::Get().LiveObjects().empty());
    EXPECT_TRUE(Input::Touches().empty());
    EXPECT_FALSE(Input::GetButton("FireBtn"));
    EXPECT_EQ(Screen::Width(), 1280);
    EXPECT_FALSE(Settings::HasKey("UnitCap"));
    EXPECT_FALSE(Events::IsOpen());
    EXPECT_EQ(Feed::Kills(), 0u);
    EXPECT_EQ(Audio::SoundCount(), 0);
    EXPECT_EQ(Jobs::Threads(), 1);
    EXPECT_TRUE(Physics::LayersCollide(3, 4));
}

}  // namespace
}  // namespace qd::test
