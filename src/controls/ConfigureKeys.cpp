/*
 * Lets the player rebind keys and mouse buttons on the panel's own copy of the binding table. A
 * click on an input starts a wait, which Update ends once a usable press arrives. Bind then edits
 * the copy, and Apply puts it in force, saves it and redraws the buttons. Start has to run first,
 * since it takes the table in force and settles the file path.
 */
#include "controls/ConfigureKeys.h"

#include "controls/KeysFile.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"

namespace qd {
namespace {

namespace KB = KeyBindings;
constexpr int kBackspace = 42;  // clears the input being waited for

std::string Shown(int input) {
    const std::string name = KB::InputName(input);
    return name.empty() ? ConfigureKeys::kNothingBound : name;
}

}  // namespace

void ConfigureKeys::Start() {
    if (filePath.empty()) filePath = KeysFile::Path();
    table_ = KB::Current();
    Refresh();
}

void ConfigureKeys::Update() {
    if (!capture_) return;
    const int input = Input::PressedInput();
    // The press that made the click (a key that confirms a button) is not the one waited for.
    if (input == KB::kNone || (World::Get().FrameCount() == captureFrame_ && input == pressAtClick_)) return;
    // Tested ahead of Bindable, so a wait takes Backspace as "clear" and never binds it.
    if (input == kBackspace) {
        Bind(KB::kNone);
        return;
    }
    // An input that is not bindable leaves capture_ set, so the wait goes on.
    if (KB::Bindable(input)) Bind(input);  // a back key is CancelCapture's, from the menu
}

void ConfigureKeys::InputClick(int action, int slot) {
    if (action < 0 || action >= KB::kActionCount || slot < 0 || slot >= KB::kSlots) return;
    capture_ = Slot{action, slot};
    // Update compares against this pair: if Enter confirms the button in frame 900, Enter is
    // ignored for the rest of that frame but counts when pressed in frame 901 or later.
    captureFrame_ = World::Get().FrameCount();
    pressAtClick_ = Input::PressedInput();
    Refresh();
    Say(std::string(kPressPrompt) + std::string(KB::ActionLabel(static_cast<KB::Action>(action))) +
        ". Escape cancels, Backspace clears.");
}

bool ConfigureKeys::CancelCapture() {
    if (!capture_) return false;
    capture_.reset();
    Refresh();
    Say("");
    return true;
}

void ConfigureKeys::Leave() {
    capture_.reset();
    Refresh();
    Say("");
}

void ConfigureKeys::Bind(int input) {
    // Copied out before the reset. The wait has to be over by the time Apply refreshes, or this
    // button would still read "Press...".
    const Slot at = *capture_;
    capture_.reset();
    const auto action = static_cast<KB::Action>(at.action);
    std::string said;
    if (const std::optional<KB::Use> other = KB::UsedBy(table_, input, action, at.slot)) {
        // One input drives one action: it leaves the one that had it, and the player is told.
        table_.inputs[static_cast<size_t>(other->action)][static_cast<size_t>(other->slot)] = KB::kNone;
        said = KB::InputName(input) + " was bound to " + std::string(KB::ActionLabel(other->action)) +
               ": it now drives " + std::string(KB::ActionLabel(action)) + " only.";
    }
    table_.inputs[static_cast<size_t>(at.action)][static_cast<size_t>(at.slot)] = input;
    // Said before Apply so that a save error can replace it; an empty text clears the prompt.
    Say(said);
    Apply();
}

void ConfigureKeys::OnInvertChange() {
    // Refresh sets the toggle itself; a change raised by that must not save the file and refresh
    // again.
    if (refreshing_) return;
    const UiToggle* t = invertToggle.Get();
    table_.invertMouseY = t && t->IsOn();
    Apply();
}

void ConfigureKeys::DefaultsClick() {
    capture_.reset();
    table_ = KB::Defaults();
    Say("The default keys are back.");
    Apply();
}

void ConfigureKeys::Apply() {
    // Comes before the write, so the new keys work even when saving fails.
    KB::SetCurrent(table_);
    std::string error;
    if (!KeysFile::Write(filePath, table_, &error)) {
        Log::Warning("could not write the keyboard and mouse file '" + Log::Escaped(filePath) +
                     "': " + error);
        Say("The keys could not be saved (" + error + "); they apply until the game closes.");
    }
    Refresh();
}

void ConfigureKeys::Refresh() {
    refreshing_ = true;
    for (size_t a = 0; a < inputButtons.size() && a < static_cast<size_t>(KB::kActionCount); ++a) {
        for (size_t s = 0; s < KB::kSlots; ++s) {
            UiButton* b = inputButtons[a][s].Get();
            if (!b) continue;
            const bool waiting =
                capture_ && capture_->action == static_cast<int>(a) && capture_->slot == static_cast<int>(s);
            b->label = waiting ? "Press..." : Shown(table_.inputs[a][s]);
        }
    }
    if (UiToggle* t = invertToggle.Get()) t->SetIsOn(table_.invertMouseY);
    refreshing_ = false;
}

void ConfigureKeys::Say(std::string text) {
    if (UiLabel* l = messageText.Get()) l->SetText(std::move(text));
}

}  // namespace qd
