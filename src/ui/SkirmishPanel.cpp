/*
 * Runs the menu panel where a skirmish is set up and the daily battle is started or watched, with
 * the stored settings as the record of the choice. Fill copies them into the controls; a changed
 * control comes back through OnArenaClick, OnSetupChange or OnSeedChange to Store, which saves
 * them and reports what is not playable. While settingUp_ is set that way back is shut, so that
 * code can set a control without storing. The seed reaches Store through the settings, not through
 * its field, so it must be written there first.
 */
#include "ui/SkirmishPanel.h"

#include <charconv>
#include <functional>
#include <string_view>

#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/replay/ReplayControl.h"
#include "platform/storage/Storage.h"
#include "sound/Sounds.h"
#include "world/DailyReplay.h"
#include "world/Skirmish.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// The largest 32-bit int, and so the largest seed that OnSeedChange can parse into one.
constexpr int kMaxSeed = 2147483647;

void Show(const ObjectRef& o, bool shown) {
    if (GameObject* g = o.Get()) g->SetActive(shown);
}

void SetText(const Ref<UiLabel>& label, std::string text) {
    if (UiLabel* l = label.Get()) l->SetText(std::move(text));
}

float SliderValue(const Ref<UiSlider>& s) {
    return s ? s->Value() : 0.0f;
}

// Takes the date as one decimal number, year, month, day: 20250307 gives "7 Mar 2025". Adding 11
// before the remainder by 12 turns months 1 to 12 into indexes 0 to 11 (3 + 11 = 14, index 2) and
// keeps a month of 0 inside the table.
std::string DateText(int date) {
    return std::to_string(date % 100) + " " + kMonths[(date / 100 % 100 + 11) % 12] + " " +
           std::to_string(date / 10000);
}

// "3 teams, Team 3 beside you" and the rest of a set-up, for the day's battle.
std::string SetupText(const SkirmishSetup& s) {
    std::string allies;
    // Bit 0 of allies stands for Team 2, as the player's own team has no bit. With 3 teams and
    // allies 0b010 the text is ", Team 3 beside you"; bits for teams beyond the count are passed
    // over.
    for (int team = 1; team < s.teams; ++team) {
        if (!((s.allies >> (team - 1)) & 1u)) continue;
        allies += (allies.empty() ? ", Team " : " and Team ") + std::to_string(team + 1);
    }
    if (!allies.empty()) allies += " beside you";
    return std::string(ArenaName(s.arena)) + ", " + std::to_string(s.teams) + " teams" + allies + "\n" +
           std::string(DifficultyName(s.difficulty)) + ", unit cap " + std::to_string(s.unitCap) + ", " +
           std::string(DensityName(s.density)) + (s.arena == Arena::OrbitalPlatform ? " mines" : " rocks");
}

// --- building blocks -------------------------------------------------------------------------------------

const Vec4 kTitleColor{0.62f, 0.86f, 1.0f, 1.0f};
const Vec4 kDimText{0.72f, 0.80f, 0.90f, 1.0f};
const Vec4 kMarkColor{1.0f, 0.80f, 0.35f, 1.0f};
const Vec4 kErrorText{1.0f, 0.55f, 0.45f, 1.0f};
const Vec4 kButtonColor{0.14f, 0.28f, 0.50f, 0.95f};
const Vec4 kBattleColor{0.16f, 0.42f, 0.34f, 0.95f};
const Vec4 kBackColor{0.22f, 0.26f, 0.34f, 0.95f};
constexpr Vec2 kFrameSize{1040.0f, 540.0f};
constexpr Vec2 kFrameOffset{0.0f, 50.0f};  // the menu's shared frame

GameObject* At(const char* name, GameObject* parent, Vec2 centre, Vec2 size) {
    return UiNode(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, centre, size);
}

UiLabel& Label(GameObject* o, std::string text, float fontSize, UiLabel::Align align, Vec4 color) {
    auto& l = o->AddComponent<UiLabel>();
    l.text = std::move(text);
    l.fontSize = fontSize;
    l.align = align;
    l.color = color;
    return l;
}

// Turns a handler into a callback for a control. It holds a Ref, not a bare pointer, and looks the
// panel up at each call, so a null panel makes the call do nothing.
std::function<void()> Call(SkirmishPanel* panel, void (SkirmishPanel::*handler)()) {
    Ref<SkirmishPanel> ref(panel);
    return [ref, handler] {
        if (SkirmishPanel* p = ref.Get()) (p->*handler)();
    };
}

UiButton& Button(GameObject* parent, const char* name, const char* label, Vec2 centre, Vec2 size,
                 std::function<void()> onClick, Vec4 color = kButtonColor, float fontSize = 28.0f) {
    auto& b = At(name, parent, centre, size)->AddComponent<UiButton>();
    b.label = label;
    b.fontSize = fontSize;
    b.color = color;
    // The click sounds before the handler runs. The test is needed because calling an empty
    // std::function throws.
    b.onClick = [onClick = std::move(onClick)] {
        Sounds::Play(Sounds::Sound::Click, 0.6f);
        if (onClick) onClick();
    };
    return b;
}

// A whole-number slider over a setting's range.
UiSlider& Slider(GameObject* parent, const char* name, Vec2 centre, float width, std::string_view key,
                 std::function<void()> onChange) {
    // The key must be one that FindSettingKey knows, as the slider's two ends are read straight
    // from its entry. The control and the setting thus share one range.
    const SettingKey* k = FindSettingKey(key);
    auto& s = At(name, parent, centre, {width, 46.0f})->AddComponent<UiSlider>();
    s.minValue = static_cast<float>(k->minValue);
    s.maxValue = static_cast<float>(k->maxValue);
    s.wholeNumbers = true;
    s.onValueChanged = std::move(onChange);
    return s;
}

}  // namespace

// --- the panel -------------------------------------------------------------------------------------------

void SkirmishPanel::Start() {
    ShowDaily();
}

// The main panel goes before this one comes, and Fill runs last, so each opening shows the
// settings as stored rather than what the controls held before.
void SkirmishPanel::Open() {
    Show(mainMenu, false);
    Show(panel, true);
    Fill();
}

void SkirmishPanel::Back() {
    Show(panel, false);
    Show(mainMenu, true);
    ShowDaily();
}

void SkirmishPanel::Fill() {
    std::string problem;
    const SkirmishSetup s = StoredSkirmish(&problem);
    // From here until the flag drops, OnSetupChange, OnSeedChange and Store return at once. A
    // handler set off by one of these calls would otherwise store a set-up that is half old and
    // half new.
    settingUp_ = true;
    arena_ = static_cast<int>(s.arena);
    if (UiSlider* sl = teamsSlider.Get()) sl->SetValue(static_cast<float>(s.teams));
    if (UiSlider* sl = unitCapSlider.Get()) sl->SetValue(static_cast<float>(s.unitCap));
    if (UiSlider* sl = difficultySlider.Get()) sl->SetValue(static_cast<float>(s.difficulty));
    if (UiSlider* sl = densitySlider.Get()) sl->SetValue(static_cast<float>(s.density));
    for (int i = 0; i < 3; ++i) {
        if (UiToggle* t = allyToggles[i].Get()) t->SetIsOn((s.allies >> i) & 1u);
    }
    if (UiInputField* f = seedField.Get()) f->SetText(std::to_string(s.seed));
    if (UiToggle* t = randomSeedToggle.Get()) t->SetIsOn(StoredInt(Keys::SkirmishRandomSeed) == 1);
    settingUp_ = false;
    // Must follow the sliders, as the labels are read back from them.
    ShowLabels();
    ShowDaily();
    SetText(message, problem.empty() ? "" : "Your last set-up: " + problem + ".");
}

// Reads the controls and arena_, not the settings, so the labels are right before Store has run. A
// missing slider reads as 0.
void SkirmishPanel::ShowLabels() {
    const int teams = static_cast<int>(SliderValue(teamsSlider));
    if (UiButton* b = arenaButton.Get()) b->label = std::string(ArenaName(static_cast<Arena>(arena_)));
    SetText(teamsText, std::to_string(teams));
    SetText(unitCapText, std::to_string(static_cast<int>(SliderValue(unitCapSlider))));
    SetText(difficultyText, std::string(DifficultyName(
                                static_cast<Difficulty>(static_cast<int>(SliderValue(difficultySlider))))));
    const int density = static_cast<int>(SliderValue(densitySlider));
    SetText(densityText, std::string(DensityName(density)));
    // Only the teams in the battle can be allies.
    for (int i = 0; i < 3; ++i) {
        // Toggle i is for team i + 2: with 3 teams the first two show and the third, Team 4, is
        // hidden. Hiding does not switch it off.
        if (UiToggle* t = allyToggles[i].Get()) t->Object().SetActive(i + 2 <= teams);
    }
}

void SkirmishPanel::ShowDaily() {
    // Read once, so the date, the set-up, the best score and the replay shown are all for the same
    // day even if midnight passes meanwhile.
    const int today = Today();
    const bool flown = DailyFlownToday();
    if (UiLabel* m = dailyMark.Get()) m->Object().SetActive(!flown);
    const int best = DailyBestOn(today);
    // A score above 0 wins over the flown flag; without one, the flag decides between "No score
    // yet today" and "Not flown yet today".
    SetText(dailyText, DateText(today) + "\n" + SetupText(DailySetup(today)) + "\n" +
                           (best > 0 ? "Best today: " + std::to_string(best)
                            : flown  ? "No score yet today"
                                     : "Not flown yet today"));
    if (UiButton* w = watchDaily.Get()) w->Object().SetActive(DailyBestReplayFor(today));
}

void SkirmishPanel::Store() {
    if (settingUp_) return;
    SkirmishSetup s;
    s.arena = static_cast<Arena>(arena_);
    s.teams = static_cast<int>(SliderValue(teamsSlider));
    s.unitCap = static_cast<int>(SliderValue(unitCapSlider));
    s.difficulty = static_cast<Difficulty>(static_cast<int>(SliderValue(difficultySlider)));
    s.density = static_cast<int>(SliderValue(densitySlider));
    for (int i = 0; i < 3; ++i) {
        // Toggle i sets bit i, the same layout that Fill and SetupText read: Team 2 and Team 4 on
        // give 0b101. The toggle's state counts, whether it is shown or not.
        if (UiToggle* t = allyToggles[i].Get(); t && t->IsOn()) s.allies |= 1u << i;
    }
    // Taken from the settings because the field may hold text that OnSeedChange turned down; the
    // last good seed then stays in force.
    s.seed = static_cast<uint32_t>(StoredInt(Keys::SkirmishSeed));
    StoreSkirmish(s);
    Settings::SetInt(Keys::SkirmishRandomSeed, randomSeedToggle && randomSeedToggle->IsOn() ? 1 : 0);
    Settings::Save();
    std::string problem;
    // Asked only after saving, so a set-up that cannot be played is still kept and merely
    // reported. With no problem this clears the message.
    Playable(s, &problem);
    SetText(message, problem.empty() ? "" : "As it stands " + problem + ".");
}

void SkirmishPanel::OnArenaClick() {
    // Swaps between arena 0 and arena 1; arena_ must hold one of the two.
    arena_ = 1 - arena_;
    ShowLabels();
    Store();
}

void SkirmishPanel::OnSetupChange() {
    if (settingUp_) return;
    ShowLabels();
    Store();
}

void SkirmishPanel::OnSeedChange() {
    if (settingUp_) return;
    UiInputField* f = seedField.Get();
    if (!f) return;
    const std::string& text = f->Text();
    int seed = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
    // The whole text has to be a number. Empty text and 2147483648 fail in from_chars, "12a" stops
    // short of the end, and "-5" parses but is below 0. Nothing is stored on these paths.
    if (ec != std::errc() || end != text.data() + text.size() || seed < 0) {
        SetText(message, "The seed is a whole number from 0 to " + std::to_string(kMaxSeed) + ".");
        return;
    }
    // Written before the toggle is touched and before Store, since both can lead to a Store that
    // reads the seed from here.
    Settings::SetInt(Keys::SkirmishSeed, seed);
    // A seed typed in is the one to fly.
    if (UiToggle* t = randomSeedToggle.Get()) t->SetIsOn(false);
    Store();
}

void SkirmishPanel::StartSkirmish() {
    if (randomSeedToggle && randomSeedToggle->IsOn()) {
        const uint32_t seed = FreshSkirmishSeed();
        Settings::SetInt(Keys::SkirmishSeed, static_cast<int>(seed));
        // Putting the fresh seed in the field must not count as typing: OnSeedChange would switch
        // "random" off, and the next start would repeat this seed.
        settingUp_ = true;
        if (UiInputField* f = seedField.Get()) f->SetText(std::to_string(seed));
        settingUp_ = false;
    }
    // Comes after the fresh seed is set, so that the battle's set-up is saved with it.
    Store();
    Show(panel, false);
    Show(loadingScreen, true);
    World& world = World::Get();
    world.SetTimeScale(1.0f);
    // Waiting out the next frame gives the loading screen a chance to be drawn before the load
    // begins.
    world.LoadScene(Scenes::Skirmish, /*afterNextFrame=*/true);
}

// Reads none of the set-up controls and stores none of them, so the player's own skirmish is left
// as it was. The date is pinned before the scene is asked for.
void SkirmishPanel::StartDaily() {
    PinDailyBattleDateToToday();
    Show(panel, false);
    Show(loadingScreen, true);
    World& world = World::Get();
    world.SetTimeScale(1.0f);
    world.LoadScene(Scenes::Daily, /*afterNextFrame=*/true);
}

void SkirmishPanel::WatchDailyBest() {
    // Asked again at the click, because the button's state dates from the last ShowDaily and the
    // day may have turned since.
    if (DailyBestReplayFor(Today())) ReplayControl::RequestWatch(DailyBestReplayPath());
}

// --- building ----------------------------------------------------------------------------------------------

SkirmishPanel& BuildSkirmishPanel(GameObject* root, GameObject* mainPanel, GameObject* loadingScreen) {
    GameObject* p = UiNode("SkirmishPanel", root, {0.5f, 0.5f}, {0.5f, 0.5f}, kFrameOffset, kFrameSize);
    p->AddComponent<UiPanel>();
    // On the menu's controller, which is always active, so that its mark is set at the start.
    SkirmishPanel& sp = root->AddComponent<SkirmishPanel>();
    sp.panel = p;
    sp.mainMenu = mainPanel;
    sp.loadingScreen = loadingScreen;
    Label(UiNode("Title", p, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, -14}, {kFrameSize.x - 80.0f, 60}), "Skirmish",
          44.0f, UiLabel::Align::Center, kTitleColor);

    // The set-up down the left, a row each; the day's battle in a column on the right.
    constexpr float kNameX = -395.0f, kControlX = -105.0f, kValueX = 145.0f, kWidth = 300.0f;
    auto row = [&](const char* name, float y) {
        Label(At(name, p, {kNameX, y}, {210, 50}), name, 26.0f, UiLabel::Align::Left, Vec4(1.0f));
    };
    auto value = [&](float y) -> UiLabel& {
        return Label(At("Value", p, {kValueX, y}, {170, 50}), "", 26.0f, UiLabel::Align::Left, Vec4(1.0f));
    };
    // One callback serves the sliders and toggles, as OnSetupChange reads the whole panel instead
    // of being told what changed.
    const std::function<void()> changed = Call(&sp, &SkirmishPanel::OnSetupChange);
    row("Arena", 160);
    // Has no value label beside it, so it is 120 wider than a slider and moved right by half of
    // that. Its left edge stays at -255, in line with the sliders.
    sp.arenaButton =
        &Button(p, "ArenaButton", "Asteroid Field", {kControlX + 60.0f, 160}, {kWidth + 120.0f, 54},
                Call(&sp, &SkirmishPanel::OnArenaClick), kButtonColor, 26.0f);
    row("Teams", 108);
    sp.teamsSlider = &Slider(p, "TeamsSlider", {kControlX, 108}, kWidth, Keys::SkirmishTeams, changed);
    sp.teamsText = &value(108);
    row("Allies", 56);
    for (int i = 0; i < 3; ++i) {
        static const char* kNames[] = {"Team 2", "Team 3", "Team 4"};
        // Centres fall at -215, -60 and 95; at 150 wide, a gap of 5 is left between toggles.
        auto& t = At("AllyToggle", p, {kControlX - 110.0f + 155.0f * static_cast<float>(i), 56}, {150, 50})
                      ->AddComponent<UiToggle>();
        t.label = kNames[i];
        t.fontSize = 24.0f;
        t.onValueChanged = changed;
        sp.allyToggles[i] = &t;
    }
    row("Unit cap", 4);
    sp.unitCapSlider = &Slider(p, "UnitCapSlider", {kControlX, 4}, kWidth, Keys::SkirmishUnitCap, changed);
    sp.unitCapText = &value(4);
    row("Difficulty", -48);
    sp.difficultySlider =
        &Slider(p, "DifficultySlider", {kControlX, -48}, kWidth, Keys::SkirmishDifficulty, changed);
    sp.difficultyText = &value(-48);
    row("Rocks / mines", -100);
    sp.densitySlider = &Slider(p, "DensitySlider", {kControlX, -100}, kWidth, Keys::SkirmishDensity, changed);
    sp.densityText = &value(-100);
    row("Seed", -152);
    auto& seed = At("SeedField", p, {kControlX - 40.0f, -152}, {220, 50})->AddComponent<UiInputField>();
    seed.placeholder = "0 to 2147483647";
    seed.fontSize = 24.0f;
    seed.onValueChanged = Call(&sp, &SkirmishPanel::OnSeedChange);
    sp.seedField = &seed;
    auto& random = At("RandomSeedToggle", p, {kControlX + 150.0f, -152}, {150, 50})->AddComponent<UiToggle>();
    random.label = "random";
    random.fontSize = 24.0f;
    random.onValueChanged = changed;
    sp.randomSeedToggle = &random;

    sp.message = &Label(At("SkirmishMessage", p, {-130, -190}, {760, 28}), "", 20.0f, UiLabel::Align::Center,
                        kErrorText);
    Button(p, "BackButton", "Back", {-380, -228}, {220, 60}, Call(&sp, &SkirmishPanel::Back), kBackColor);
    Button(p, "StartButton", "FLY SKIRMISH", {-60, -228}, {300, 60}, Call(&sp, &SkirmishPanel::StartSkirmish),
           kBattleColor);

    // The day's battle.
    GameObject* daily = At("DailyBattle", p, {375, -10}, {270, 420});
    daily->AddComponent<UiPanel>();
    Label(At("DailyTitle", daily, {0, 180}, {250, 40}), "Daily battle", 30.0f, UiLabel::Align::Center,
          kTitleColor);
    auto& text =
        Label(At("DailyText", daily, {0, 60}, {256, 200}), "", 20.0f, UiLabel::Align::Center, kDimText);
    text.valign = UiLabel::VAlign::Top;
    sp.dailyText = &text;
    Button(daily, "DailyButton", "FLY TODAY'S", {0, -90}, {240, 64}, Call(&sp, &SkirmishPanel::StartDaily),
           kBattleColor, 26.0f);
    sp.watchDaily = &Button(daily, "WatchDailyButton", "Watch the best", {0, -165}, {240, 60},
                            Call(&sp, &SkirmishPanel::WatchDailyBest), kButtonColor, 22.0f);
    // Hidden until Open. The component sits on root, so this does not switch it off.
    p->SetActive(false);

    // Its way in from the main panel, top right, with the day's mark beneath.
    // By touch a thumb's height (44 CSS px and more on a phone), as the panel's other buttons are.
    const float tall = Input::MousePresent() ? 64.0f : 84.0f;
    // A child of the main panel, as is the mark below, so both vanish with it while this panel is
    // open.
    Button(mainPanel, "SkirmishButton", "Skirmish", {390, 200}, {220, tall}, Call(&sp, &SkirmishPanel::Open));
    sp.dailyMark = &Label(At("DailyMark", mainPanel, {390, 150}, {260, 28}), "New daily battle", 20.0f,
                          UiLabel::Align::Center, kMarkColor);
    return sp;
}

}  // namespace qd
