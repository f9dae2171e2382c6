/*
 * Runs the menu scene by switching whole panels on and off and by copying stored settings into
 * sliders, toggles and a drop-down. Start fills the controls while slidersSettingup is raised;
 * after that, the change handlers store and save what the player moves. Update turns back keys
 * into Back, which picks its step from the panel that is showing, and carries the replay message
 * to its label. Opening the Replays panel records a path and a problem for each row it fills, and
 * a row click looks them up there, so the list has to be filled first. Battles are started by
 * scene name behind the loading panel.
 */
#include "ui/MainMenu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "controls/ConfigureControls.h"
#include "controls/ConfigureKeys.h"
#include "platform/audio/Audio.h"
#include "platform/core/Numbers.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/replay/ReplayControl.h"
#include "platform/replay/ReplayLibrary.h"
#include "platform/storage/Storage.h"
#include "world/Account.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

// A reference that yields no object is skipped, so callers can name a panel without checking
// whether the scene has set it.
void Show(const ObjectRef& panel, bool shown) {
    if (GameObject* o = panel.Get()) o->SetActive(shown);
}

void SetLabel(const Ref<UiLabel>& label, std::string text) {
    if (UiLabel* l = label.Get()) l->SetText(std::move(text));
}

// A number as the menu labels print it: the shortest text that reads back as the same value, so a
// whole 5 shows as "5" and 7.9 as "7.9".
std::string NumberText(float value) {
    return Numbers::Shortest(value);
}

// The difficulty slider moves in whole steps, so its value is a stored level.
std::string DifficultyText(float value) {
    return std::string(DifficultyName(static_cast<Difficulty>(static_cast<int>(value))));
}

// Rounds to the nearest whole percent: 0.746 gives 74.6 and shows as "75%", where a plain cast
// would cut it to 74.
std::string PercentText(float value) {
    return std::to_string(static_cast<int>(std::lround(value * 100.0f))) + "%";
}

// A missing slider reads as 0, and in ToggleOn a missing toggle reads as off, so the handlers need
// no null checks of their own.
float SliderValue(const Ref<UiSlider>& slider) {
    return slider ? slider->Value() : 0.0f;
}
bool ToggleOn(const Ref<UiToggle>& toggle) {
    return toggle && toggle->IsOn();
}

// A missing panel counts as hidden, which lets Back go on to its next test.
bool Shown(const ObjectRef& panel) {
    const GameObject* o = panel.Get();
    return o && o->ActiveSelf();
}

}  // namespace

// Each pair is the phrase to type and the settings key it sets to 1. EnterCheat and ClearCheats
// both walk this list, so a pair added here can be switched on and cleared without further code.
MainMenu::MainMenu()
    : cheatCodes{
          {"Clear sky now", std::string(Keys::InfiniteAmmo)},
          {"Lantern go", std::string(Keys::Invulnerability)},
          {"Big Comet", std::string(Keys::HighPoweredWeapons)},
      } {}

// A row outside the table is moved to its nearest end: -1 gives the 640 by 480 text and 9 gives
// the 1440 by 900 one.
std::string MainMenu::ResolutionText(int row) {
    const auto& r =
        resolutions[static_cast<size_t>(std::clamp(row, 0, static_cast<int>(resolutions.size()) - 1))];
    return std::to_string(r[0]) + " \u00d7 " + std::to_string(r[1]);
}

void MainMenu::Start() {
    // The menus keep their own size; the HUD scale is the battle's.
    Screen::SetUiZoom(1.0f);
    // Each panel gets an explicit state here, so it does not matter which of them the scene left
    // active.
    Show(mainMenu, true);
    Show(loadingScreen, false);
    Show(settingsMenu, false);
    Show(cheatMenu, false);
    Show(graphicsMenu, false);
    Show(gamepadMenu, false);
    Show(replaysMenu, false);
    Show(keysMenu, false);
    Show(exitConfirm, false);
    // Counts the present message as already shown, so Update writes the label only once the text
    // differs from it.
    messageShown_ = ReplayControl::Message();

    // Filling the controls raises their change events; the flag keeps the handlers from writing.
    slidersSettingup = true;
    if (UiSlider* s = sensitivitySlider.Get()) s->SetValue(StoredFloat(Keys::Sensitivity));
    // Both sensitivity sliders are views of the one stored key and have to start out equal; their
    // handlers keep them so later.
    if (UiSlider* s = keysSensitivitySlider.Get()) s->SetValue(StoredFloat(Keys::Sensitivity));
    if (UiSlider* s = unitCap.Get()) s->SetValue(static_cast<float>(StoredInt(Keys::UnitCap)));
    // Written here because OnUnitCapChange returns early while the flag is up. The text comes from
    // the slider rather than the store, so it shows the value the control really holds. The
    // difficulty, volume and HUD scale labels below work the same way.
    SetLabel(unitCapText, NumberText(SliderValue(unitCap)));
    if (UiSlider* s = difficulty.Get()) s->SetValue(static_cast<float>(StoredInt(Keys::Difficulty)));
    if (UiToggle* t = explosionToggle.Get()) t->SetIsOn(StoredInt(Keys::UseExplosions) == 1);
    if (UiToggle* t = shotHitToggle.Get()) t->SetIsOn(StoredInt(Keys::ShotHits) == 1);
    if (UiToggle* t = lowQualityExplosions.Get()) t->SetIsOn(StoredInt(Keys::LowQualityExplosions) == 1);
    if (UiToggle* t = showShotTrails.Get()) t->SetIsOn(StoredInt(Keys::ShowTrails) == 1);
    SetLabel(difficultyText, DifficultyText(SliderValue(difficulty)));
    if (UiSlider* s = volumeSlider.Get()) s->SetValue(StoredFloat(Keys::Volume));
    SetLabel(volumeText, PercentText(SliderValue(volumeSlider)));
    if (UiSlider* s = hudScaleSlider.Get()) s->SetValue(StoredFloat(Keys::HudScale));
    SetLabel(hudScaleText, PercentText(SliderValue(hudScaleSlider)));
    // Any nonzero value means on here, while the toggles above need exactly 1.
    if (UiToggle* t = cameraShakeToggle.Get()) t->SetIsOn(StoredInt(Keys::CameraShake) != 0);

    // The window mode and resolution the player chose last time, applied again and shown; a size
    // given on the command line wins for the run, and the stored row is only shown.
    windowed = StoredInt(Keys::Windowed) == 1;
    // The field is set before any ApplyResolution call below, because that method reads it to
    // choose between window and full screen.
    if (UiToggle* t = windowedToggle.Get()) t->SetIsOn(windowed);
    if (Settings::HasKey(Keys::Resolution)) {
        // A stored row beyond the table is pulled back to an end before it is used as an index: 12
        // becomes 6, the 1440 by 900 row.
        const int row =
            std::clamp(Settings::GetInt(Keys::Resolution, 0), 0, static_cast<int>(resolutions.size()) - 1);
        if (UiDropdown* d = resolutionDropDown.Get()) d->SetValue(row);
        if (!Screen::SizeFromCommandLine()) ApplyResolution(row);
    } else if (UiDropdown* d = resolutionDropDown.Get()) {
        // Nothing chosen yet: show the row of the present size, if the table has it.
        for (size_t row = 0; row < resolutions.size(); ++row) {
            // The sizes in the table all differ, so at most one row matches. With no match the
            // drop-down is left alone, and nothing is stored in either case.
            if (resolutions[row][0] == Screen::Width() && resolutions[row][1] == Screen::Height())
                d->SetValue(static_cast<int>(row));
        }
    }
    ShowDisplayMode();
    // Lowered only after the last control is filled. Any earlier, and the fill itself would store
    // settings: DropDownChanged would write a Resolution key for a player who has not chosen one,
    // and the HasKey test above would take it for a choice at the next start.
    slidersSettingup = false;

    const int record = StoredInt(Keys::HighScore);
    // A record below 1 means there is nothing to show yet, so dashes stand in for the number.
    SetLabel(highScoreText, record >= 1 ? "High Score: " + std::to_string(record) : "High Score: ---");
    const std::string details = RecordDetailsText();
    SetLabel(recordDetailsText, details.empty() ? std::string() : "High score " + details);

    // Every sound of the game follows the stored volume from now on.
    Audio::SetVolumeSource([] { return std::clamp(StoredFloat(Keys::Volume), 0.0f, 1.0f); });

    // Escape from a replay comes back to the list it was chosen from.
    if (ReplayControl::TakeShowReplays()) ReplaysMenuClick();
}

// --- navigation ------------------------------------------------------------------------------------------

void MainMenu::SettingsMenuBtnClick() {
    CloseCheatMenu();
    Show(mainMenu, false);
    Show(settingsMenu, true);
}

void MainMenu::GraphicsMenuClick() {
    Show(settingsMenu, false);
    Show(mainMenu, false);
    Show(graphicsMenu, true);
}

void MainMenu::GraphicsBackClick() {
    Show(graphicsMenu, false);
    Show(settingsMenu, true);
}

// The tests run in order and the first panel found showing decides, so one press takes one step.
// The loading screen swallows the key, since the scene change is already asked for. The cheat
// strip comes last because it is shown along with the main panel instead of replacing it.
void MainMenu::Back(bool fromPad) {
    if (Shown(loadingScreen)) return;
    if (Shown(exitConfirm)) {
        ExitCancelClick();
    } else if (Shown(keysMenu)) {
        auto* keys = Object().GetComponent<ConfigureKeys>();
        // When CancelCapture returns true the press has been used up and the panel stays open; the
        // next press can then leave it. Without the component the panel simply closes.
        if (!keys || !keys->CancelCapture()) MainMenuBtnClickFromKeys();
    } else if (Shown(gamepadMenu)) {
        if (!fromPad) MainMenuBtnClickFromGamepad();
    } else if (Shown(graphicsMenu)) {
        GraphicsBackClick();
    } else if (Shown(settingsMenu) || Shown(replaysMenu)) {
        MainMenuBtnClick();
    } else if (Shown(cheatMenu)) {
        CloseCheatMenu();
    }
}

// Serves as the way back from both the settings and the Replays panel, so it hides them without
// asking which was open. The gamepad and keyboard panels have their own versions, because their
// components have work to do on leaving.
void MainMenu::MainMenuBtnClick() {
    Show(settingsMenu, false);
    Show(graphicsMenu, false);
    Show(replaysMenu, false);
    Show(mainMenu, true);
}

void MainMenu::Update() {
    // The two tests are exclusive, so both kinds of back arriving in one frame still make a single
    // step. Back needs to know which it was, for the gamepad panel's sake.
    if (Input::BackKeyDown()) {
        Back(false);
    } else if (Input::BackDown()) {
        Back(true);
    }
    // A replay refused when asked for (another build, a damaged file): said once, on the panel.
    const std::string& message = ReplayControl::Message();
    // Comparing the text means the label is written only on a change, which leaves the hint set by
    // ReplaysMenuClick standing while no message comes in.
    if (message == messageShown_) return;
    messageShown_ = message;
    SetLabel(replaysMessage, message);
}

// An unknown scene is printed under its raw name, and any outcome other than 1 or 2 reads
// "Unfinished". The length drops the fraction and is held at 0 or more: 192.7 seconds becomes 192,
// then 192 / 60 = 3 and 192 % 60 = 12, shown as "3:12"; a negative length shows "0:00".
std::string MainMenu::ReplayRowText(const std::string& scene, int64_t date, int outcome, int score,
                                    double seconds) {
    const std::string place = scene == Scenes::MainGame          ? "Asteroid Field"
                              : scene == Scenes::OrbitalPlatform ? "Orbital Platform"
                                                                 : scene;
    const char* how = outcome == 1 ? "Victory" : outcome == 2 ? "Defeat" : "Unfinished";
    const std::time_t t = static_cast<std::time_t>(date);
    std::tm tm{};
    // Converts to the machine's local time zone and fills the caller's own tm, not the static
    // buffer that localtime shares.
    localtime_r(&t, &tm);
    char when[40];
    std::strftime(when, sizeof when, "%d %b %Y %H:%M", &tm);
    const int whole = std::max(0, static_cast<int>(seconds));
    char length[16];
    std::snprintf(length, sizeof length, "%d:%02d", whole / 60, whole % 60);
    return place + " \u00b7 " + how + " \u00b7 score " + std::to_string(score) + "\n" + when + " \u00b7 " +
           length;
}

std::string MainMenu::ReplayAccountText(const std::vector<Replay::Tally>& tallies) {
    if (tallies.empty()) return "";
    // The tallies are recast as key and value pairs, the form Account::FromTallies takes, so the
    // counting rules stay in Account and only the wording is done here. The singular is used for
    // exactly 1, so zero reads "0 kills".
    std::vector<std::pair<std::string, int64_t>> named;
    named.reserve(tallies.size());
    for (const Replay::Tally& t : tallies)
        named.emplace_back(t.key, t.value);
    const Account::Summary a = Account::FromTallies(named, 0.0);
    const int kills = a.TotalKills();
    std::string text = std::to_string(kills) + (kills == 1 ? " kill" : " kills");
    text += " \u00b7 " + std::to_string(a.Accuracy()) + "% hit";
    text += " \u00b7 " + std::to_string(a.captures) + (a.captures == 1 ? " capture" : " captures");
    text += " \u00b7 took " + std::to_string(a.damageTaken);
    return text;
}

// Rows and entries are matched by index from the front. With 3 entries and 10 rows, rows 0 to 2
// are filled and the other 7 hidden; entries beyond the last row are not listed. The list is read
// afresh at each opening, so the vectors from the last time are emptied first.
void MainMenu::ReplaysMenuClick() {
    CloseCheatMenu();
    Show(mainMenu, false);
    Show(replaysMenu, true);
    const std::vector<ReplayLibrary::Entry> entries = ReplayLibrary::List();
    replayPaths_.clear();
    replayProblems_.clear();
    for (size_t i = 0; i < replayRows.size(); ++i) {
        UiButton* row = replayRows[i].Get();
        if (!row) continue;
        row->Object().SetActive(i < entries.size());
        if (i >= entries.size()) continue;
        const ReplayLibrary::Entry& e = entries[i];
        // Recorded for damaged files too, so that a click on such a row can find the reason and
        // the rows after it keep their numbers.
        replayPaths_.push_back(e.path);
        replayProblems_.push_back(e.problem);
        if (!e.problem.empty()) {
            // Shows the file name after the last slash. If there is no slash, rfind returns npos,
            // adding 1 wraps to 0, and the whole path is shown. The header is not used for a
            // damaged file.
            row->label = "Damaged replay\n" + e.path.substr(e.path.rfind('/') + 1);
            continue;
        }
        const Replay::Header& h = e.header;
        row->label = ReplayRowText(h.scene, h.date, static_cast<int>(h.outcome), h.score, h.duration);
        if (const std::string account = ReplayAccountText(h.tallies); !account.empty())
            row->label += "\n" + account;
    }
    // The shared message and the copy of it are emptied together. Otherwise Update would see a
    // difference in the next frame and write over the hint set just below.
    ReplayControl::SetMessage("");
    messageShown_.clear();
    SetLabel(replaysMessage, entries.empty() ? "No replays yet: every battle you play is kept here." : "");
}

void MainMenu::ReplayRowClick(int row) {
    // A row without a recorded entry is ignored; this also covers clicks before the list has been
    // filled, when the vectors are empty.
    if (row < 0 || static_cast<size_t>(row) >= replayPaths_.size()) return;
    const std::string& problem = replayProblems_[static_cast<size_t>(row)];
    if (!problem.empty()) {
        // The file is left as it is: only a newer battle's replay pushes it out.
        ReplayControl::SetMessage("This replay cannot be played: " + problem + ".");
        return;
    }
    ReplayControl::RequestWatch(replayPaths_[static_cast<size_t>(row)]);
}

void MainMenu::GamepadMenuClick() {
    CloseCheatMenu();
    Show(mainMenu, false);
    Show(settingsMenu, false);
    // The component is switched on along with its panel, and MainMenuBtnClickFromGamepad switches
    // it off again once its settings are saved.
    if (auto* controls = Object().GetComponent<ConfigureControls>()) controls->SetMenuActive(true);
    Show(gamepadMenu, true);
}

void MainMenu::MainMenuBtnClickFromGamepad() {
    Show(settingsMenu, false);
    Show(graphicsMenu, false);
    if (auto* controls = Object().GetComponent<ConfigureControls>()) {
        // A file that could not be written keeps the panel open, with the screen's message showing.
        if (!controls->SaveSettings()) return;
        controls->SetMenuActive(false);
    }
    Show(gamepadMenu, false);
    Show(mainMenu, true);
}

void MainMenu::KeysMenuClick() {
    CloseCheatMenu();
    Show(mainMenu, false);
    // Reloads the stored value on opening, so the slider shows the current sensitivity whichever
    // panel set it last.
    if (UiSlider* s = keysSensitivitySlider.Get()) s->SetValue(StoredFloat(Keys::Sensitivity));
    Show(keysMenu, true);
}

void MainMenu::MainMenuBtnClickFromKeys() {
    if (auto* keys = Object().GetComponent<ConfigureKeys>()) keys->Leave();
    Show(keysMenu, false);
    Show(mainMenu, true);
}

// --- settings --------------------------------------------------------------------------------------------

void MainMenu::OnSensitivityChange() {
    if (slidersSettingup) return;
    // Stored before the other slider is moved. That move may call OnKeysSensitivityChange, which
    // then finds both sliders equal and stores the same value again.
    Settings::SetFloat(Keys::Sensitivity, SliderValue(sensitivitySlider));
    Settings::Save();
    // The keyboard and mouse panel shows the same setting.
    if (UiSlider* s = keysSensitivitySlider.Get()) s->SetValue(SliderValue(sensitivitySlider));
}

// Hands the value to the other slider and lets that handler store it. If this slider goes to 7
// while the other is at 5, the other is set to 7, and OnSensitivityChange stores 7 and sets this
// one to 7 again. Should that call this handler once more, the two are equal, so it takes the
// direct write below and the exchange ends. The direct write also serves when the other slider is
// missing.
void MainMenu::OnKeysSensitivityChange() {
    if (slidersSettingup) return;
    const float value = SliderValue(keysSensitivitySlider);
    if (UiSlider* s = sensitivitySlider.Get(); s && s->Value() != value) {
        s->SetValue(value);  // whose handler stores it
        return;
    }
    Settings::SetFloat(Keys::Sensitivity, value);
    Settings::Save();
}

void MainMenu::OnUnitCapChange() {
    if (slidersSettingup) return;
    Settings::SetInt(Keys::UnitCap, static_cast<int>(SliderValue(unitCap)));
    SetLabel(unitCapText, NumberText(SliderValue(unitCap)));
    Settings::Save();
}

void MainMenu::OnDifficultyChange() {
    if (slidersSettingup) return;
    Settings::SetInt(Keys::Difficulty, static_cast<int>(SliderValue(difficulty)));
    Settings::Save();
    SetLabel(difficultyText, DifficultyText(SliderValue(difficulty)));
}

// Stored as exactly 1 or 0, because Start compares most of these flags with 1.
void MainMenu::OnExplosionChange() {
    if (slidersSettingup) return;
    Settings::SetInt(Keys::UseExplosions, ToggleOn(explosionToggle) ? 1 : 0);
    Settings::Save();
}

void MainMenu::OnShotHitChange() {
    if (slidersSettingup) return;
    Settings::SetInt(Keys::ShotHits, ToggleOn(shotHitToggle) ? 1 : 0);
    Settings::Save();
}

void MainMenu::OnExplosionQualityChange() {
    if (slidersSettingup) return;
    Settings::SetInt(Keys::LowQualityExplosions, ToggleOn(lowQualityExplosions) ? 1 : 0);
    Settings::Save();
}

void MainMenu::OnTrailShowChange() {
    if (slidersSettingup) return;
    Settings::SetInt(Keys::ShowTrails, ToggleOn(showShotTrails) ? 1 : 0);
    Settings::Save();
}

void MainMenu::OnVolumeChange() {
    if (slidersSettingup) return;
    // This write is what changes the loudness: the volume source installed in Start reads the
    // stored value, so no call to Audio is needed.
    Settings::SetFloat(Keys::Volume, SliderValue(volumeSlider));
    SetLabel(volumeText, PercentText(SliderValue(volumeSlider)));
    Settings::Save();
}

void MainMenu::OnHudScaleChange() {
    if (slidersSettingup) return;
    // Only stored here. The menu does not change size, since Start set the UI zoom to 1.
    Settings::SetFloat(Keys::HudScale, SliderValue(hudScaleSlider));
    SetLabel(hudScaleText, PercentText(SliderValue(hudScaleSlider)));
    Settings::Save();
}

void MainMenu::OnCameraShakeChange() {
    if (slidersSettingup) return;
    Settings::SetInt(Keys::CameraShake, ToggleOn(cameraShakeToggle) ? 1 : 0);
    Settings::Save();
}

// Storing the row also creates the Resolution key. From then on Start applies this row, unless the
// command line gives a size, and CheckBoxChanged uses it instead of the present size. A missing
// drop-down counts as row 0.
void MainMenu::DropDownChanged() {
    if (slidersSettingup) return;
    const int row = resolutionDropDown ? resolutionDropDown->Value() : 0;
    ApplyResolution(row);
    Settings::SetInt(Keys::Resolution, row);
    Settings::Save();
}

void MainMenu::CheckBoxChanged() {
    if (slidersSettingup) return;
    // Updated first, because ApplyResolution below takes the mode from this field and not from the
    // toggle.
    windowed = ToggleOn(windowedToggle);
    Settings::SetInt(Keys::Windowed, windowed ? 1 : 0);
    Settings::Save();
    // The new mode takes effect at once: at the chosen resolution, or at the present size when the
    // player has not chosen one.
    if (Settings::HasKey(Keys::Resolution)) {
        ApplyResolution(resolutionDropDown ? resolutionDropDown->Value() : 0);
    } else if (!Screen::FixedWindow()) {
        Screen::SetResolution(Screen::Width(), Screen::Height(), !windowed);
    }
}

void MainMenu::ApplyResolution(int row) {
    if (Screen::FixedWindow()) return;
    row = std::clamp(row, 0, static_cast<int>(resolutions.size()) - 1);
    const auto& r = resolutions[static_cast<size_t>(row)];
    // The last argument asks for full screen, hence the negation.
    Screen::SetResolution(r[0], r[1], !windowed);
}

void MainMenu::ShowDisplayMode() {
    // A phone's screen has one size and no windows.
    if (Screen::FixedWindow()) Show(displayModeRows, false);
}

// --- battles and exit ------------------------------------------------------------------------------------

void MainMenu::StartBattle(std::string_view scene) {
    Show(mainMenu, false);
    // Shown before the load is requested, so the deferred load leaves a frame in which to draw it;
    // it also makes Back ignore the back keys until the scene changes.
    Show(loadingScreen, true);
    World& world = World::Get();
    // Back to normal speed, so that a time scale left over from before does not carry into the
    // battle.
    world.SetTimeScale(1.0f);
    world.LoadScene(scene, /*afterNextFrame=*/true);  // the loading screen is drawn once first
}

void MainMenu::SpaceMenuButtonClick() {
    StartBattle(Scenes::OrbitalPlatform);
}

void MainMenu::GameMenuButtonClick() {
    StartBattle(Scenes::MainGame);
}

void MainMenu::ExitButtonClick() {
    CloseCheatMenu();
    // The main panel is hidden while the question is up, and ExitCancelClick brings it back.
    Show(mainMenu, false);
    Show(exitConfirm, true);
}

void MainMenu::ExitConfirmClick() {
    World::Get().Quit();
}

void MainMenu::ExitCancelClick() {
    Show(exitConfirm, false);
    Show(mainMenu, true);
}

// --- cheats ----------------------------------------------------------------------------------------------

void MainMenu::EnableCheatMenu() {
    // The main panel is left showing; this strip is an addition to it, so closing the strip needs
    // no panel restored.
    Show(cheatMenu, true);
}

void MainMenu::CloseCheatMenu() {
    Show(cheatMenu, false);
    if (UiInputField* f = cheatInput.Get()) f->SetText("");
    if (UiLabel* l = cheatMessage.Get()) l->SetText("");
}

void MainMenu::EnterCheat() {
    if (!cheatInput) return;
    const std::string& phrase = cheatInput->Text();
    for (const auto& [code, key] : cheatCodes) {
        // The match is exact, including case and spaces: "big comet" does not switch on what "Big
        // Comet" does.
        if (phrase != code) continue;
        Settings::SetInt(key, 1);
        // Saved at once, as every other setting is, so a cheat taken just before quitting is kept.
        Settings::Save();
        if (cheatMessage) cheatMessage->SetText(key + " on");
        return;
    }
    if (cheatMessage) cheatMessage->SetText("Unknown phrase");
}

void MainMenu::ClearCheats() {
    // Writes 0 for each listed key, whether or not it was on.
    for (const auto& [code, key] : cheatCodes)
        Settings::SetInt(key, 0);
    Settings::Save();
    if (cheatMessage) cheatMessage->SetText("Cheats cleared");
}

}  // namespace qd
