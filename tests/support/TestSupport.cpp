/*
 * Puts the program's shared state back before each test, names the parts that are not at their
 * start values, and gives tests temporary folders and whole-file reads and writes. ResetAllState
 * and StateLeftBehind go through the same subsystems, one setting them back and the other only
 * comparing, so a subsystem with state needs an entry in both. A listener registered during static
 * initialisation runs the reset before each test's fixture is built, and WorldTest runs it again
 * and then checks that StateLeftBehind is empty. TempDir ties a folder on disk to an object's
 * lifetime.
 */
#include "TestSupport.h"

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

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
#include "platform/render/RenderLists.h"
#include "platform/render/RenderScale.h"
#include "platform/replay/ReplayControl.h"
#include "platform/replay/ReplayFile.h"
#include "platform/sdl/Page.h"
#include "platform/storage/Events.h"
#include "scenes/SoundCues.h"
#include "sound/Sounds.h"
#include "world/Account.h"
#include "world/BattleRules.h"
#include "world/Factories.h"
#include "world/Feed.h"

namespace qd::test {

void ResetAllState() {
    // The game's run and the World first: their objects' destruction steps may still reach the rest.
    ResetApp();
    World::Get().Reset();  // objects, templates, scheduled calls, time; Physics' bodies with them
    Physics::Reset();
    Input::Reset();
    KeyBindings::Reset();
    GuiBackend::SdlInput::Reset();
    GuiBackend::ResetUiState();
    PageKeyboard::Reset();
    ResetUiShared();
    // Starting a pass is the reset here: the "Gui" entry of StateLeftBehind expects both the draws
    // and the triangles to be empty afterwards.
    Gui::BeginPass();
    Audio::Reset();
    Sounds::Reset();
    SoundCue::Reset();
    Screen::Reset();
    Settings::Reset();
    DataFolder::Reset();
    Events::Reset();
    // The header rule is a single pointer whose start value is null, which is also what the
    // "ReplayRule" entry compares it with.
    Replay::SetHeaderRule(nullptr);
    ReplayControl::Reset();
    Report::Clear();
    Page::Reset();
    Feed::Clear();
    BattleRules::Reset();
    Account::Reset();
    Factories::Reset();
    Log::Reset();
    Random::SetState(Random::kStartState);
    // Assigns a newly made generator over the shared one, so its sequence begins again;
    // StateLeftBehind compares the states of the same two.
    RenderLists::Visual() = RenderLists::VisualRandom();
    RenderScale::Reset();
    Jobs::SetThreads(1);
}

namespace {

// Tests written without the fixture (plain TEST) start from the same state: every test of a program
// that links this file begins with ResetAllState.
class ResetBeforeEachTest : public ::testing::EmptyTestEventListener {
    // googletest calls this before it constructs the fixture, so whatever a fixture's constructor
    // or SetUp sets comes after the reset and survives it.
    void OnTestStart(const ::testing::TestInfo&) override { ResetAllState(); }
};
// The constant exists for its initialiser, which registers the listener before the tests run. The
// listener list takes ownership of the pointer, so nothing here deletes it.
const bool kResetBeforeEachTest = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEachTest);
    return true;
}();

}  // namespace

// Names must hold no spaces, because the result is separated by them. ResetTests.cpp searches for
// a name with a space on either side, which keeps "Random" apart from "VisualRandom".
std::string StateLeftBehind() {
    const std::pair<const char*, bool> parts[] = {
        {"App", AppAtStart()},
        {"World", World::Get().AtStart()},
        {"Physics", Physics::AtStart()},
        {"Input", Input::AtStart()},
        {"KeyBindings", KeyBindings::AtStart()},
        {"SdlInput", GuiBackend::SdlInput::AtStart()},
        {"UiState", GuiBackend::UiStateAtStart()},
        {"PageKeyboard", PageKeyboard::AtStart()},
        {"UiShared", UiSharedAtStart()},
        {"Gui", Gui::Draws().empty() && Gui::Triangles().empty()},
        {"Audio", Audio::AtStart()},
        {"Sounds", Sounds::AtStart()},
        {"SoundCue", SoundCue::AtStart()},
        {"Screen", Screen::AtStart()},
        {"Settings", Settings::AtStart()},
        {"DataFolder", DataFolder::Path() == "."},
        {"Events", Events::AtStart()},
        {"ReplayRule", Replay::CurrentHeaderRule() == nullptr},
        {"ReplayControl", ReplayControl::AtStart()},
        {"Report", Report::AtStart()},
        {"Page", Page::AtStart()},
        {"Feed", Feed::AtStart()},
        {"BattleRules", BattleRules::AtStart()},
        {"Account", Account::AtStart()},
        {"Factories", Factories::AtStart()},
        {"Log", Log::AtStart()},
        {"Random", Random::State() == Random::kStartState},
        {"VisualRandom", RenderLists::Visual().State() == RenderLists::VisualRandom().State()},
        // The drawables' lists empty as their components go with the World's objects.
        {"RenderLists", RenderLists::MeshRenderers().empty() && RenderLists::Bursts().empty() &&
                            RenderLists::Emitters().empty() && RenderLists::Trails().empty() &&
                            RenderLists::Streams().empty() && RenderLists::Ribbons().empty() &&
                            RenderLists::Lights().empty()},
        {"Jobs", Jobs::Threads() == 1},
        {"RenderScale", RenderScale::AtStart()},
    };
    std::string left;
    for (const auto& [name, atStart] : parts) {
        // The separator goes before each name but the first: with Input and Log changed the result
        // is "Input Log", in table order.
        if (!atStart) left += (left.empty() ? "" : " ") + std::string(name);
    }
    return left;
}

TempDir::TempDir() {
    // mkdtemp, not the process id: under node every WebAssembly process has the same one.
    std::string name = (std::filesystem::temp_directory_path() / "quadrant-test-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs the string's writable buffer,
    // and `name` holds the real path afterwards. If it fails, the throw leaves the object
    // unconstructed, so the destructor does not run on an empty path.
    if (!::mkdtemp(name.data())) throw std::runtime_error("cannot make a temporary folder in " + name);
    path_ = name;
}

TempDir::~TempDir() {
    // With an error code, remove_all reports a failed removal there instead of throwing; an
    // exception leaving a destructor would end the test program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// Binary mode keeps line endings as they are on disk. When the file cannot be opened, no
// characters reach `s` and the result is "".
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is flushed and closed when `out` goes out of scope, so a ReadFile straight after the
// call sees the text.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace qd::test
