// The keyboard and mouse panel and its file: capturing the next key or mouse button, moving an input
// that another action had (and saying so), Escape and Backspace while waiting, the defaults, and the
// file written safely, read back, and read with damaged lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "controls/Bindings.h"
#include "controls/ConfigureKeys.h"
#include "controls/KeysFile.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/input/KeyBindings.h"
#include "platform/storage/Storage.h"

namespace qd::test {
namespace {

namespace KB = KeyBindings;
using KB::Action;

// Input codes as a capture receives them: 9 makes a slot read "F", and 42 empties the slot that is
// waiting.
constexpr int kF = 9, kBackspace = 42;

// Builds a panel with one button for each action and slot. `keys` is a plain pointer into the
// world, valid because these tests do not reset it.
class ConfigureKeysTest : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Set before the panel exists, so that the keys file is looked for and written in the
        // temporary folder.
        DataFolder::SetPath(dir.Path());
        GameObject* o = world().Create("Menu");
        keys = &o->AddComponent<ConfigureKeys>();
        // The outer index must follow the Action order, because Label() finds a button by casting
        // the action to an index.
        for (int a = 0; a < KB::kActionCount; ++a) {
            std::array<Ref<UiButton>, KB::kSlots> pair;
            for (auto& b : pair)
                b = &world().Create("InputButton", o)->AddComponent<UiButton>();
            keys->inputButtons.push_back(pair);
        }
        keys->invertToggle = &world().Create("Invert", o)->AddComponent<UiToggle>();
        // The callback holds a Ref rather than the pointer and asks it each time, so a toggle that
        // changes after the panel is gone does nothing.
        Ref<ConfigureKeys> ref(keys);
        keys->invertToggle->onValueChanged = [ref] {
            if (ConfigureKeys* k = ref.Get()) k->OnInvertChange();
        };
        keys->messageText = &world().Create("Message", o)->AddComponent<UiLabel>();
        // The panel loads and then runs one frame, so its labels already show the bindings when a
        // test starts.
        world().FlushLoads();
        Frames(1);
    }
    // One frame in which `input` went down.
    void Press(int input) {
        Input::Virtual().pressedInput = input;
        Frames(1);
        // Cleared by hand, so that the frames after this one see no press.
        Input::Virtual().pressedInput = 0;
    }
    std::string Label(Action a, int slot) {
        return keys->inputButtons[static_cast<size_t>(a)][static_cast<size_t>(slot)]->label;
    }
    std::string Message() { return keys->messageText->Text(); }
    // Reads the file from disk at each call, so comparing it with KB::Current() shows that a
    // change was saved and not just applied in memory.
    KB::Table FileTable() { return KeysFile::Read(KeysFile::Path()); }

    TempDir dir;
    ConfigureKeys* keys = nullptr;
};

TEST_F(ConfigureKeysTest, ThePanelShowsTheKeysInForce) {
    EXPECT_EQ(Label(Action::Forward, 0), "W");
    EXPECT_EQ(Label(Action::Forward, 1), "Up");
    EXPECT_EQ(Label(Action::RollRight, 0), "E");
    // "RollRight" has a key in its first slot only, so the second shows the text for an empty
    // slot.
    EXPECT_EQ(Label(Action::RollRight, 1), ConfigureKeys::kNothingBound);
    EXPECT_EQ(Label(Action::Fire, 0), "Mouse left");
    EXPECT_FALSE(keys->invertToggle->IsOn());
    EXPECT_FALSE(DataFolder::Exists(KeysFile::Path())) << "showing writes nothing";
}

TEST_F(ConfigureKeysTest, AClickWaitsForTheNextKeyWhichIsBoundInForceAndSaved) {
    // The arguments are the action's index and the slot, 0 or 1. The slot shows "Press..." until
    // an input ends the wait.
    keys->InputClick(static_cast<int>(Action::Fire), 1);
    EXPECT_TRUE(keys->Capturing());
    EXPECT_EQ(Label(Action::Fire, 1), "Press...");
    EXPECT_NE(Message().find(std::string(ConfigureKeys::kPressPrompt) + "Fire"), std::string::npos);
    Frames(3);  // nothing pressed: still waiting
    EXPECT_TRUE(keys->Capturing());
    Press(kF);
    EXPECT_FALSE(keys->Capturing());
    EXPECT_EQ(Label(Action::Fire, 1), "F");
    EXPECT_EQ(KB::Current().inputs[static_cast<size_t>(Action::Fire)][1], kF) << "in force at once";
    // Compares the whole table, so the save must keep all the other actions as well as the new
    // key.
    EXPECT_EQ(FileTable(), KB::Current()) << "and in the file";

    // A mouse button too.
    keys->InputClick(static_cast<int>(Action::Camera), 0);
    Press(KB::Code::MouseMiddle);
    EXPECT_EQ(Label(Action::Camera, 0), "Mouse middle");
    EXPECT_EQ(FileTable().inputs[static_cast<size_t>(Action::Camera)][0], KB::Code::MouseMiddle);
}

TEST_F(ConfigureKeysTest, ThePressThatMadeTheClickIsNotTaken) {
    // A key that confirmed the button (or a touch's click, which runs before the frame's updates).
    Input::Virtual().pressedInput = KB::Code::Up;
    keys->InputClick(static_cast<int>(Action::Fire), 0);
    // Steps the world directly, because Press() would overwrite the input that is still down. "Up"
    // is seen in the frame of the click and ignored; the F of a later frame is taken.
    world().Step(1.0f / 60.0f);  // that frame's update
    EXPECT_TRUE(keys->Capturing());
    Press(kF);
    EXPECT_EQ(Label(Action::Fire, 0), "F");
}

TEST_F(ConfigureKeysTest, AnInputInUseMovesAndThePanelSaysSo) {
    keys->InputClick(static_cast<int>(Action::Fire), 1);
    // W is in the first slot of "Forward". Only that slot is emptied; its second slot keeps "Up".
    Press(KB::Code::W);
    EXPECT_EQ(Label(Action::Fire, 1), "W");
    EXPECT_EQ(Label(Action::Forward, 0), ConfigureKeys::kNothingBound) << "Forward lost it";
    EXPECT_EQ(Label(Action::Forward, 1), "Up");
    EXPECT_NE(Message().find("W was bound to Forward"), std::string::npos) << Message();
    const KB::Table t = KB::Current();
    // Looks through each slot of each action except the new owner, so an input can have one place
    // in the table and no more.
    for (int a = 0; a < KB::kActionCount; ++a) {
        for (int s = 0; s < KB::kSlots; ++s) {
            if (a == static_cast<int>(Action::Fire) && s == 1) continue;
            EXPECT_NE(t.inputs[static_cast<size_t>(a)][static_cast<size_t>(s)], KB::Code::W);
        }
    }
}

TEST_F(ConfigureKeysTest, EscapeCancelsBackspaceClearsAndTheBackKeysAreNotTaken) {
    keys->InputClick(static_cast<int>(Action::Forward), 0);
    Press(KB::Code::Escape);  // the menu's back key: CancelCapture's, never bound
    Press(KB::Code::AcBack);
    // Neither back key ends the wait or gets bound. The capture stays open until CancelCapture is
    // called.
    EXPECT_TRUE(keys->Capturing());
    // Returns true when it ended a wait and false when there was none, as the second call shows.
    EXPECT_TRUE(keys->CancelCapture());
    EXPECT_FALSE(keys->CancelCapture()) << "nothing waits any more";
    EXPECT_EQ(Label(Action::Forward, 0), "W");
    // Cancelling changes no binding, so no file is written either.
    EXPECT_FALSE(DataFolder::Exists(KeysFile::Path()));

    keys->InputClick(static_cast<int>(Action::Forward), 0);
    // Backspace ends the wait by emptying the slot: the old W is gone and the slot holds kNone.
    Press(kBackspace);
    EXPECT_EQ(Label(Action::Forward, 0), ConfigureKeys::kNothingBound);
    EXPECT_EQ(KB::Current().inputs[static_cast<size_t>(Action::Forward)][0], KB::kNone);
}

TEST_F(ConfigureKeysTest, DefaultsAndTheInvertToggle) {
    // Switching the toggle runs OnInvertChange, which puts the setting in force and saves it in
    // one go.
    keys->invertToggle->SetIsOn(true);
    EXPECT_TRUE(KB::Current().invertMouseY);
    EXPECT_TRUE(FileTable().invertMouseY);
    // A changed key next to the changed invert setting, so that the defaults have both kinds of
    // change to undo.
    keys->InputClick(static_cast<int>(Action::Boost), 0);
    Press(kF);
    keys->DefaultsClick();
    EXPECT_EQ(KB::Current(), KB::Defaults());
    EXPECT_EQ(FileTable(), KB::Defaults());
    EXPECT_FALSE(keys->invertToggle->IsOn());
    EXPECT_EQ(Label(Action::Boost, 0), "Left Shift");
}

TEST_F(ConfigureKeysTest, AFileThatCannotBeWrittenIsSaidAndTheKeysStillApply) {
    std::filesystem::create_directory(KeysFile::Path());  // a folder where the file goes
    // Capturing starts before the key press, since the failed write and its warning happen in that
    // frame.
    Log::StartCapture();
    keys->InputClick(static_cast<int>(Action::Fire), 1);
    Press(kF);
    ExpectOneWarningOrNone("could not write the keyboard and mouse file");
    EXPECT_NE(Message().find("could not be saved"), std::string::npos) << Message();
    // The failed save does not take the binding back: F works for this session although the file
    // was not written.
    EXPECT_EQ(KB::Current().inputs[static_cast<size_t>(Action::Fire)][1], kF);
}

TEST_F(ConfigureKeysTest, TheGamepadFilesAreLeftAlone) {
    ControlsMap pad;
    // A gamepad file made with the gamepad's own writer. It must be byte for byte the same after a
    // key capture and a return to the defaults, both of which write the keys file.
    pad.Replace("Fire", 334, "", false, 1.0f);
    const std::string padFile = BindingsFilePath("TestPad");
    ASSERT_TRUE(WriteBindingsFile(padFile, pad));
    const std::string before = ReadFile(padFile);
    keys->InputClick(static_cast<int>(Action::Fire), 0);
    Press(kF);
    keys->DefaultsClick();
    EXPECT_EQ(ReadFile(padFile), before);
    EXPECT_NE(KeysFile::Path(), padFile);
}

// Tests the file functions alone, without a panel. The table in force changes here only through
// LoadAtStart.
class KeysFileTest : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        DataFolder::SetPath(dir.Path());
    }
    TempDir dir;
};

TEST_F(KeysFileTest, AMissingFileIsTheDefaultsSilently) {
    Log::StartCapture();
    EXPECT_EQ(KeysFile::Read(KeysFile::Path()), KB::Defaults());
    // With nullptr the log must hold no warning: a missing file is the normal first start and not
    // an error.
    ExpectOneWarningOrNone(nullptr);
    KeysFile::LoadAtStart();
    EXPECT_EQ(KB::Current(), KB::Defaults());
}

TEST_F(KeysFileTest, ADamagedLineIsDroppedAloneWithAWarningAndTheFileKeptAside) {
    // The RollLeft line fails as a whole because of "Banana". The readable Z is dropped with it,
    // and both slots keep their defaults. The lines before and after it still count.
    const std::string text =
        "# Quadrant keyboard and mouse 1\r\n"
        "Fire=F,Mouse left\r\n"
        "RollLeft=Z,Banana\r\n"  // damaged: RollLeft keeps Q
        "InvertMouseY=True\r\n";
    WriteFile(KeysFile::Path(), text);
    Log::StartCapture();
    KeysFile::LoadAtStart();
    // Lines are counted from 1 with the header included: header 1, Fire 2, RollLeft 3.
    ExpectOneWarningOrNone("line 3 'RollLeft=Z,Banana'");
    const KB::Table& t = KB::Current();
    // The slots follow the order in the line, so F comes first and the left mouse button second,
    // whatever the defaults are.
    EXPECT_EQ(t.inputs[static_cast<size_t>(Action::Fire)], (std::array<int, 2>{kF, KB::Code::MouseLeft}));
    EXPECT_EQ(t.inputs[static_cast<size_t>(Action::RollLeft)],
              KB::Defaults().inputs[static_cast<size_t>(Action::RollLeft)]);
    EXPECT_TRUE(t.invertMouseY);
    // The damaged text is copied to a second file beside the original, so a later save cannot
    // destroy what the player had written.
    EXPECT_EQ(ReadFile(KeysFile::Path() + ".damaged"), text) << "nothing of it is lost";
    EXPECT_EQ(ReadFile(KeysFile::Path()), text) << "reading writes nothing over it";
}

TEST_F(KeysFileTest, SomethingElseInThePlaceOfTheFileIsSaidAndLeftAlone) {
    std::filesystem::create_directory(KeysFile::Path());
    Log::StartCapture();
    // A folder in the file's place gives the defaults and a warning, unlike a missing file, which
    // is silent.
    EXPECT_EQ(KeysFile::Read(KeysFile::Path()), KB::Defaults());
    ExpectOneWarningOrNone("cannot be used");
    EXPECT_TRUE(std::filesystem::is_directory(KeysFile::Path()));
}

TEST_F(KeysFileTest, AWrittenFileReadsBackAndLeavesNoTemporaryBehind) {
    KB::Table t = KB::Defaults();
    // One slot is left empty on purpose, because kNone has to survive writing and reading just as
    // a real key does.
    t.inputs[static_cast<size_t>(Action::Pause)] = {KB::Code::P, KB::kNone};
    t.invertMouseY = true;
    std::string error;
    ASSERT_TRUE(KeysFile::Write(KeysFile::Path(), t, &error)) << error;
    EXPECT_EQ(KeysFile::Read(KeysFile::Path()), t);
    // The folder must hold exactly one file, so anything extra left by the write would fail here.
    EXPECT_EQ(DataFolder::ListFiles(dir.Path()), std::vector<std::string>{KeysFile::kFileName});
}

}  // namespace
}  // namespace qd::test
