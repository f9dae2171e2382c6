// The main menu's "Skirmish" panel: a battle set up from the game's parts (the arena, two to four
// teams and which fight beside the player, the unit cap, the difficulty, the density of rocks or of
// the mines round the station, and the seed, shown, editable or "random"), kept in the stored
// settings for next time; and the day's battle, the same for every player that day, with its best
// score, the replay of that best and a mark on the main panel until it has been flown.
//
// BuildSkirmishPanel hangs the panel and its button (with the day's mark) on the menu; the panel's
// component runs every control. Every public operation is a handler a control calls.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/gui/Ui.h"

namespace qd {

class SkirmishPanel : public Component {
  public:
    // --- set by BuildSkirmishPanel -------------------------------------------------------------------
    ObjectRef panel;          // this panel
    ObjectRef mainMenu;       // the menu's main panel, hidden while this one shows
    ObjectRef loadingScreen;  // the menu's, shown while a battle loads
    Ref<UiButton> arenaButton;
    Ref<UiSlider> teamsSlider, unitCapSlider, difficultySlider, densitySlider;
    Ref<UiLabel> teamsText, unitCapText, difficultyText, densityText;
    Ref<UiToggle> allyToggles[3];  // teams 2, 3 and 4 fight beside the player
    Ref<UiInputField> seedField;
    Ref<UiToggle> randomSeedToggle;
    Ref<UiLabel> message;      // a damaged value or a seed that is not a number
    Ref<UiLabel> dailyText;    // the day's battle: date, set-up, best
    Ref<UiButton> watchDaily;  // plays the replay of the day's best
    Ref<UiLabel> dailyMark;    // on the main panel: today's battle not yet flown

    /// Before the first frame: the mark on the main panel. Must not write settings.
    void Start() override;

    /// Shows the panel with the stored choice (a damaged one as its defaults, saying so).
    void Open();
    /// Back to the main panel.
    void Back();
    /// Starts the chosen skirmish (a fresh seed first when "random" is on).
    void StartSkirmish();
    /// Starts today's battle.
    void StartDaily();
    /// Plays the replay of today's best.
    void WatchDailyBest();

    // Each stores the choice and saves at once.
    void OnArenaClick();
    void OnSetupChange();
    void OnSeedChange();

    bool SettingUp() const { return settingUp_; }

  private:
    void Fill();
    void ShowLabels();
    void ShowDaily();
    void Store();

    bool settingUp_ = false;
    int arena_ = 0;
};

/// Builds the panel under `root` (the menu's controller) and its button, with the day's mark, at
/// the top right of `mainPanel`.
SkirmishPanel& BuildSkirmishPanel(GameObject* root, GameObject* mainPanel, GameObject* loadingScreen);

}  // namespace qd
