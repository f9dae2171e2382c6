// "MainMenu": the menu panels over a slow view of the orbital station, a planet below and a patrol
// circling it. The controller object carries MainMenu and ConfigureControls; every control is bound
// to its handler here.
//
// Sections: building blocks | backdrop | main panel | settings | graphics | gamepad | keyboard and
// mouse | cheats and loading | the scene
//
// Layout: reference pixels on a canvas of at least 1280 × 720 (the UI scale fits that canvas into
// any window or landscape phone). Every panel shares one frame, centred a little above the middle,
// so the cheat strip, once opened, sits below it without covering anything. Buttons are at least
// 64 reference pixels tall, about a thumb on a phone.
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "controls/ConfigureControls.h"
#include "controls/ConfigureKeys.h"
#include "platform/core/World.h"
#include "platform/gui/Ui.h"
#include "platform/render/Render.h"
#include "platform/replay/ReplayLibrary.h"
#include "scenes/Hulls.h"
#include "scenes/MeshPart.h"
#include "scenes/Palette.h"
#include "scenes/Props.h"
#include "scenes/Scenery.h"
#include "sound/Sounds.h"
#include "ui/FlightSettings.h"
#include "ui/MainMenu.h"
#include "ui/MenuOffers.h"
#include "ui/RenderScaleChoice.h"
#include "ui/SkirmishPanel.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

// --- building blocks -------------------------------------------------------------------------------------

constexpr Vec2 kFrameSize{1040.0f, 540.0f};
// Half the 540 frame below an offset of 50 puts its lower edge 220 under the screen's centre. On
// the smallest canvas, 720 high, the cheat strip reaches from 8 to 132 above the bottom, so its
// top is 228 under the centre and 8 pixels stay free. A taller frame or a smaller offset would
// close that gap.
constexpr Vec2 kFrameOffset{0.0f, 50.0f};
constexpr float kRowHeight = 56.0f;
const Vec4 kTitleColor{0.62f, 0.86f, 1.0f, 1.0f};
const Vec4 kDimText{0.72f, 0.80f, 0.90f, 1.0f};
const Vec4 kErrorText{1.0f, 0.55f, 0.45f, 1.0f};
const Vec4 kBattleColor{0.16f, 0.42f, 0.34f, 0.95f};
const Vec4 kBackColor{0.22f, 0.26f, 0.34f, 0.95f};
const Vec4 kExitColor{0.42f, 0.16f, 0.16f, 0.95f};

// A child placed by its centre, relative to the centre of its parent.
GameObject* At(const char* name, GameObject* parent, Vec2 centre, Vec2 size) {
    // Anchor and pivot are both the middle, so positive x is right, positive y is up, and the
    // centre is where the widget itself is centred.
    return UiNode(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, centre, size);
}

UiLabel& Label(GameObject* o, std::string text, float fontSize, UiLabel::Align align = UiLabel::Align::Center,
               Vec4 color = Vec4(1.0f)) {
    // The builders keep the address of the returned label in the menu's fields, so this must be a
    // reference to the component on the object and never to a copy.
    auto& l = o->AddComponent<UiLabel>();
    l.text = std::move(text);
    l.fontSize = fontSize;
    l.align = align;
    l.color = color;
    return l;
}

// Calls a handler of the menu's component for as long as it lives.
template <class T>
std::function<void()> Call(T* component, void (T::*handler)()) {
    // The closure holds a Ref and looks the component up at each call, so a widget that outlives
    // its menu does nothing when pressed. Being a template, it serves MainMenu and
    // ConfigureControls alike, for handlers without arguments. A handler that needs a row index is
    // bound by its own lambda instead.
    Ref<T> ref(component);
    return [ref, handler] {
        if (T* c = ref.Get()) (c->*handler)();
    };
}

// The colour a Button gets when its caller names none. MakeButton has no default, so its callers
// always pass one.
const Vec4 kButtonColor{0.14f, 0.28f, 0.50f, 0.95f};

UiButton& MakeButton(GameObject* o, const char* label, std::function<void()> onClick, Vec4 color,
                     float fontSize) {
    auto& b = o->AddComponent<UiButton>();
    b.label = label;
    b.fontSize = fontSize;
    b.color = color;
    // The caller's handler is wrapped so that each button clicks in the same way. An empty handler
    // is allowed and gives just the sound; without the test, calling an empty std::function would
    // throw.
    b.onClick = [onClick = std::move(onClick)] {
        Sounds::Play(Sounds::Sound::Click, 0.6f);
        if (onClick) onClick();
    };
    return b;
}

UiButton& Button(GameObject* parent, const char* name, const char* label, Vec2 centre, Vec2 size,
                 std::function<void()> onClick, Vec4 color = kButtonColor, float fontSize = 30.0f) {
    return MakeButton(At(name, parent, centre, size), label, std::move(onClick), color, fontSize);
}

UiToggle& Toggle(GameObject* parent, const char* name, const char* label, Vec2 centre, Vec2 size,
                 std::function<void()> onChange) {
    // The handler may be empty here and set on the returned toggle later, as the gamepad rows do.
    auto& t = At(name, parent, centre, size)->AddComponent<UiToggle>();
    t.label = label;
    t.fontSize = 26.0f;
    t.onValueChanged = std::move(onChange);
    return t;
}

UiSlider& Slider(GameObject* parent, const char* name, Vec2 centre, float width, float lo, float hi,
                 bool whole, std::function<void()> onChange) {
    // The slider gets a range but no value. A caller that needs a starting value sets it on the
    // result, best before a handler is bound, as the gamepad scalers do. It stands 48 high, 8 less
    // than a row.
    auto& s = At(name, parent, centre, {width, kRowHeight - 8.0f})->AddComponent<UiSlider>();
    s.minValue = lo;
    s.maxValue = hi;
    s.wholeNumbers = whole;
    s.onValueChanged = std::move(onChange);
    return s;
}

// A slider for a stored setting: its range is the setting's, in whole steps for a whole-number one.
UiSlider& SettingSlider(GameObject* parent, const char* name, Vec2 centre, float width, std::string_view key,
                        std::function<void()> onChange) {
    // The key must be one that FindSettingKey knows, because the entry is read straight away.
    // Taking the limits from the entry means a changed range in the settings table reaches the
    // menu without an edit here.
    const SettingKey* k = FindSettingKey(key);
    return Slider(parent, name, centre, width, static_cast<float>(k->minValue),
                  static_cast<float>(k->maxValue), !k->isFloat, std::move(onChange));
}

// A slider's change handler that shows its value with two decimals in `value`, then runs `then`.
std::function<void()> ShowTwoPlaces(UiSlider& slider, UiLabel& value, std::function<void()> then) {
    Ref<UiSlider> sliderRef(&slider);
    Ref<UiLabel> valueRef(&value);
    return [sliderRef, valueRef, then = std::move(then)] {
        if (UiLabel* l = valueRef.Get(); l && sliderRef) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(sliderRef->Value()));
            l->text = buf;
        }
        then();
    };
}

// A panel in the shared frame, with its title across the top.
GameObject* Panel(const char* name, GameObject* root, const char* title) {
    GameObject* p = UiNode(name, root, {0.5f, 0.5f}, {0.5f, 0.5f}, kFrameOffset, kFrameSize);
    p->AddComponent<UiPanel>();
    if (title) {
        // It hangs 18 below the frame's top edge and ends 82 below it, which is 188 above the
        // centre. The highest row of the titled panels, the first graphics toggle, reaches 178, so
        // content placed higher than that soon meets the title.
        Label(UiNode("Title", p, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, -18}, {kFrameSize.x - 80.0f, 64}), title,
              46.0f, UiLabel::Align::Center, kTitleColor);
    }
    return p;
}

// --- backdrop --------------------------------------------------------------------------------------------

constexpr float kPlanetDiameter = 6000.0f;
const Vec3 kPlanetCentre(0.0f, -3300.0f, 0.0f);  // the surface 300 below the station

void MenuShip(GameObject* parent, const Hulls::Parts& parts, int team, Vec3 position, float scale) {
    GameObject* ship = World::Get().Create("PatrolShip", parent);
    ship->SetLocalPosition(position);
    ship->SetLocalScale(Vec3(scale));
    // Bow along the circle the patrol's pivot turns it round (a negative turn about up).
    ship->SetLocalRotation(LookRotation(glm::normalize(glm::cross(position, kWorldUp))));
    // A hull without one of its four pieces leaves that piece out.
    const size_t side = static_cast<size_t>(team);
    if (parts.hull) MeshPart(ship, "Hull", parts.hull, Palette::Hull());
    if (parts.paint) MeshPart(ship, "Paint", parts.paint, Palette::TeamPaint()[side]);
    if (parts.canopy) MeshPart(ship, "Canopy", parts.canopy, Palette::Canopy());
    if (parts.glow) MeshPart(ship, "Glow", parts.glow, Palette::TeamGlow()[side]);
    GameObject* engine = World::Get().Create("Engine", ship);
    engine->SetLocalPosition(Vec3(0.0f, 0.0f, -2.6f));
    auto& glow = engine->AddComponent<ParticleEmitter>();
    glow.SetRate(30.0f);
    glow.SetLife(0.5f);
    const Vec3 c = Palette::TeamColor(team);
    glow.colorStart = Vec4(c * 0.6f + Vec3(0.4f), 0.8f);
    glow.colorEnd = Vec4(c, 0.0f);
}

void BuildBackdrop() {
    World& world = World::Get();
    // The light's direction is the exact opposite of the sun's position below, so the shading
    // agrees with the visible disc. Change the two vectors together.
    Scenery::AddSunlight(glm::normalize(Vec3(-0.7f, -0.35f, 0.6f)), Vec3(1.0f, 0.94f, 0.84f), 1.2f,
                         Vec3(0.12f, 0.15f, 0.24f));
    Scenery::AddSun(glm::normalize(Vec3(0.7f, 0.35f, -0.6f)) * 16000.0f, 900.0f);
    Scenery::AddPlanet(kPlanetCentre, kPlanetDiameter);
    Scenery::AddStation(Vec3(0.0f));

    // A patrol circling the station: a blue flight close in, an orange one further out.
    GameObject* patrol = world.Create("Patrol");
    // The pivot is left at the origin, where the station stands, so turning this one object
    // carries all the ships round it in fixed formation. At 4 degrees a second a lap takes 90
    // seconds. The sign matters: MenuShip points the bows for a negative turn, and a positive one
    // would fly them backwards.
    auto& circle = patrol->AddComponent<Spin>();
    circle.degreesPerSecond = -4.0f;
    const Hulls::Parts fighter = Hulls::Fighter();
    const Hulls::Parts gunship = Hulls::Gunship();
    MenuShip(patrol, fighter, 0, Vec3(0.0f, 30.0f, 160.0f), 1.0f);
    MenuShip(patrol, fighter, 0, Vec3(9.0f, 27.0f, 168.0f), 1.0f);
    MenuShip(patrol, fighter, 0, Vec3(-9.0f, 26.0f, 170.0f), 1.0f);
    // Team 3 takes the fourth palette entry. These two fly about 200 from the axis, against 160 to
    // 170 for the first flight, and so move faster at the same turning rate.
    MenuShip(patrol, gunship, 3, Vec3(-190.0f, -20.0f, -60.0f), 1.0f);
    MenuShip(patrol, fighter, 3, Vec3(-200.0f, -12.0f, -48.0f), 1.0f);

    // The camera drifts slowly round the station, looking past it at the planet's rim.
    GameObject* orbit = world.Create("CameraOrbit");
    // A full round takes 240 seconds. It runs against the patrol's turn, so the two pass each
    // other at 5.5 degrees a second and the ships come by about every 65 seconds.
    auto& drift = orbit->AddComponent<Spin>();
    drift.degreesPerSecond = 1.5f;
    GameObject* camera = world.Create("MainCamera", orbit);
    camera->SetTag(Tags::MainCamera);
    // Measured in the orbit's space, about 332 from the axis. That is well outside the patrol's
    // widest circle of about 206, so no ship flies through the camera.
    const Vec3 eye(40.0f, 70.0f, -330.0f);
    camera->SetLocalPosition(eye);
    // The target is in the orbit's space too, like the eye, so the view turns with the orbit and
    // keeps the station at the same place in the picture.
    camera->SetLocalRotation(LookRotation(glm::normalize(Vec3(-30.0f, -10.0f, 0.0f) - eye)));
    auto& cam = camera->AddComponent<Camera>();
    cam.fieldOfView = 55.0f;
    // The sun is placed 16000 from the origin, so the far plane must lie well beyond that or the
    // disc would be cut away.
    cam.farClip = 30000.0f;
}

// --- main panel ------------------------------------------------------------------------------------------

void BuildMainPanel(GameObject* root, MainMenu& menu) {
    GameObject* p = Panel("MainPanel", root, nullptr);
    menu.mainMenu = p;
    Label(UiNode("Title", p, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, -14}, {900, 84}), "QUADRANT", 72.0f,
          UiLabel::Align::Center, kTitleColor);
    Label(UiNode("Subtitle", p, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, -94}, {900, 34}), "Four fleets. One sky.",
          24.0f, UiLabel::Align::Center, kDimText);
    menu.highScoreText = &Label(UiNode("HighScoreText", p, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, -130}, {600, 40}),
                                "High Score: ---", 28.0f);
    // How the record was made, along the panel's foot where nothing else sits.
    menu.recordDetailsText =
        &Label(UiNode("RecordDetailsText", p, {0.5f, 0.0f}, {0.5f, 0.0f}, {0, 10}, {900, 28}), "", 20.0f,
               UiLabel::Align::Center, kDimText);

    // Battles on the left, big; everything else on the right.
    Button(p, "AsteroidFieldButton", "ASTEROID FIELD", {-250, 30}, {440, 110},
           Call(&menu, &MainMenu::GameMenuButtonClick), kBattleColor, 36.0f);
    Label(At("AsteroidFieldText", p, {-250, -45}, {440, 30}), "Four factories fight over a rock field", 20.0f,
          UiLabel::Align::Center, kDimText);
    Button(p, "OrbitalPlatformButton", "ORBITAL PLATFORM", {-250, -125}, {440, 110},
           Call(&menu, &MainMenu::SpaceMenuButtonClick), kBattleColor, 36.0f);
    Label(At("OrbitalPlatformText", p, {-250, -200}, {440, 30}), "Capital ships round a station in orbit",
          20.0f, UiLabel::Align::Center, kDimText);

    // By touch the six go in two columns of taller buttons, each a thumb's target (44 CSS px and
    // more on a phone, where the whole menu is drawn at little more than half its size).
    const bool touch = !Input::MousePresent();
    auto at = [touch](int index, Vec2 mouseCentre) {
        return touch ? Vec2(index % 2 == 0 ? 185.0f : 355.0f, 45.0f - 100.0f * static_cast<float>(index / 2))
                     : mouseCentre;
    };
    auto size = [touch](Vec2 mouseSize) { return touch ? Vec2(164, 84) : mouseSize; };
    Button(p, "SettingsButton", "Settings", at(0, {270, 60}), size({340, 64}),
           Call(&menu, &MainMenu::SettingsMenuBtnClick));
    Button(p, "ReplaysButton", "Replays", at(1, {270, -5}), size({340, 64}),
           Call(&menu, &MainMenu::ReplaysMenuClick));
    Button(p, "GamepadButton", "Gamepad", at(2, {185, -70}), size({166, 64}),
           Call(&menu, &MainMenu::GamepadMenuClick));
    Button(p, "KeysButton", "Keyboard", at(3, {355, -70}), size({166, 64}),
           Call(&menu, &MainMenu::KeysMenuClick));
    Button(p, "CheatsButton", "Cheats", at(4, {270, -135}), size({340, 64}),
           Call(&menu, &MainMenu::EnableCheatMenu));
    Button(p, "ExitButton", "Exit", at(5, {270, -200}), size({340, 64}),
           Call(&menu, &MainMenu::ExitButtonClick), kExitColor);
}

// --- replays ---------------------------------------------------------------------------------------------

// The kept replays in two columns of five, newest first down the left; a row plays its battle.
void BuildReplaysPanel(GameObject* root, MainMenu& menu) {
    GameObject* p = Panel("ReplaysPanel", root, "Replays");
    menu.replaysMenu = p;
    for (int i = 0; i < static_cast<int>(ReplayLibrary::kReplaysKept); ++i) {
        const float x = i < 5 ? -250.0f : 250.0f;
        const float y = 140.0f - 70.0f * static_cast<float>(i % 5);
        Ref<MainMenu> ref(&menu);
        UiButton& row = Button(p, "ReplayRow", "", {x, y}, {480, 64}, [ref, i] {
            if (MainMenu* m = ref.Get()) m->ReplayRowClick(i);
        });
        row.fontSize = 18.0f;  // three lines: the battle, when, and what the player did
        menu.replayRows.push_back(&row);
    }
    menu.replaysMessage = &Label(At("ReplaysMessage", p, {110, -225}, {760, 64}), "", 22.0f,
                                 UiLabel::Align::Center, kErrorText);
    Button(p, "BackButton", "Back", {-380, -225}, {220, 64}, Call(&menu, &MainMenu::MainMenuBtnClick),
           kBackColor);
}

// --- settings --------------------------------------------------------------------------------------------

void BuildSettingsPanel(GameObject* root, MainMenu& menu) {
    GameObject* p = Panel("SettingsPanel", root, "Settings");
    menu.settingsMenu = p;
    constexpr float kNameX = -300.0f, kSliderX = 70.0f, kValueX = 350.0f, kSliderWidth = 420.0f;
    auto rowName = [&](const char* name, float y) {
        Label(At(name, p, {kNameX, y}, {300, kRowHeight}), name, 28.0f, UiLabel::Align::Left);
    };
    auto rowValue = [&](float y) -> UiLabel& {
        return Label(At("Value", p, {kValueX, y}, {140, kRowHeight}), "", 28.0f);
    };

    rowName("Look sensitivity", 140);
    UiLabel& sensitivityValue = rowValue(140);
    UiSlider& sensitivity =
        SettingSlider(p, "SensitivitySlider", {kSliderX, 140}, kSliderWidth, Keys::Sensitivity, {});
    sensitivity.onValueChanged =
        ShowTwoPlaces(sensitivity, sensitivityValue, Call(&menu, &MainMenu::OnSensitivityChange));
    menu.sensitivitySlider = &sensitivity;

    rowName("Unit cap", 70);
    menu.unitCap = &SettingSlider(p, "UnitCapSlider", {kSliderX, 70}, kSliderWidth, Keys::UnitCap,
                                  Call(&menu, &MainMenu::OnUnitCapChange));
    menu.unitCapText = &rowValue(70);

    rowName("Difficulty", 0);
    menu.difficulty = &SettingSlider(p, "DifficultySlider", {kSliderX, 0}, kSliderWidth, Keys::Difficulty,
                                     Call(&menu, &MainMenu::OnDifficultyChange));
    menu.difficultyText = &rowValue(0);

    rowName("Volume", -70);
    menu.volumeSlider = &SettingSlider(p, "VolumeSlider", {kSliderX, -70}, kSliderWidth, Keys::Volume,
                                       Call(&menu, &MainMenu::OnVolumeChange));
    menu.volumeText = &rowValue(-70);

    rowName("HUD scale", -140);
    menu.hudScaleSlider = &SettingSlider(p, "HudScaleSlider", {kSliderX, -140}, kSliderWidth, Keys::HudScale,
                                         Call(&menu, &MainMenu::OnHudScaleChange));
    menu.hudScaleText = &rowValue(-140);

    Button(p, "GraphicsButton", "Graphics", {-345, -215}, {300, 68},
           Call(&menu, &MainMenu::GraphicsMenuClick));
    FlightSettings& flight = BuildFlightPanel(root, p, kFrameOffset, kFrameSize);
    Button(p, "FlightButton", "Flight", {0, -215}, {300, 68}, Call(&flight, &FlightSettings::Open));
    Button(p, "BackButton", "Back", {345, -215}, {300, 68}, Call(&menu, &MainMenu::MainMenuBtnClick),
           kBackColor);
}

// --- graphics --------------------------------------------------------------------------------------------

void BuildGraphicsPanel(GameObject* root, MainMenu& menu) {
    GameObject* p = Panel("GraphicsPanel", root, "Graphics");
    menu.graphicsMenu = p;
    constexpr Vec2 kToggleSize{440.0f, kRowHeight};
    menu.explosionToggle = &Toggle(p, "ExplosionToggle", "Explosions", {-250, 150}, kToggleSize,
                                   Call(&menu, &MainMenu::OnExplosionChange));
    menu.lowQualityExplosions = &Toggle(p, "LowQualityToggle", "Low-quality explosions", {-250, 85},
                                        kToggleSize, Call(&menu, &MainMenu::OnExplosionQualityChange));
    menu.shotHitToggle = &Toggle(p, "ShotHitToggle", "Full shot hits", {-250, 20}, kToggleSize,
                                 Call(&menu, &MainMenu::OnShotHitChange));
    menu.showShotTrails = &Toggle(p, "TrailToggle", "Shot trails", {-250, -45}, kToggleSize,
                                  Call(&menu, &MainMenu::OnTrailShowChange));
    menu.cameraShakeToggle = &Toggle(p, "CameraShakeToggle", "Camera shake", {-250, -110}, kToggleSize,
                                     Call(&menu, &MainMenu::OnCameraShakeChange));

    // Resolution and window mode, which a phone does not have: one group so it can be hidden.
    GameObject* mode = At("DisplayMode", p, {260, 50}, {420, 220});
    menu.displayModeRows = mode;
    Label(UiNode("ResolutionLabel", mode, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, 0}, {400, 50}), "Resolution", 28.0f,
          UiLabel::Align::Left);
    auto& drop = At("ResolutionDropDown", mode, {0, 30}, {400, 60})->AddComponent<UiDropdown>();
    for (int row = 0; row < static_cast<int>(MainMenu::resolutions.size()); ++row)
        drop.options.push_back(MainMenu::ResolutionText(row));
    drop.fontSize = 28.0f;
    drop.onValueChanged = Call(&menu, &MainMenu::DropDownChanged);
    menu.resolutionDropDown = &drop;
    menu.windowedToggle = &Toggle(mode, "WindowedToggle", "Windowed", {0, -60}, {400, kRowHeight},
                                  Call(&menu, &MainMenu::CheckBoxChanged));

    // The 3D view's render scale, under the display mode (which a phone or a page does not show).
    GameObject* scaleRow = At("RenderScaleRow", p, {260, -118}, {420, 110});
    Label(UiNode("RenderScaleLabel", scaleRow, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, 0}, {400, 50}), "Render scale",
          28.0f, UiLabel::Align::Left);
    auto& scale = At("RenderScaleDropDown", scaleRow, {0, -25}, {400, 60})->AddComponent<UiDropdown>();
    for (int row = 0; row < static_cast<int>(RenderScaleChoice::kScales.size()); ++row)
        scale.options.push_back(RenderScaleChoice::RowText(row));
    scale.fontSize = 28.0f;
    scale.SetValue(RenderScaleChoice::StoredRow());  // before the handler: loading writes nothing
    scale.onValueChanged = [ref = Ref<UiDropdown>(&scale)] {
        if (const UiDropdown* d = ref.Get()) RenderScaleChoice::Store(d->Value());
    };

    Button(p, "BackButton", "Back", {0, -210}, {300, 68}, Call(&menu, &MainMenu::GraphicsBackClick),
           kBackColor);
}

// --- gamepad ---------------------------------------------------------------------------------------------

void BuildGamepadPanel(GameObject* root, MainMenu& menu, ConfigureControls& controls) {
    GameObject* p = UiNode("GamepadPanel", root, {0.5f, 0.5f}, {0.5f, 0.5f}, kFrameOffset, kFrameSize);
    p->AddComponent<UiPanel>();
    menu.gamepadMenu = p;
    Label(UiNode("Title", p, {0, 1}, {0, 1}, {30, -16}, {260, 60}), "Gamepad", 46.0f, UiLabel::Align::Left,
          kTitleColor);
    controls.controllerText = &Label(UiNode("ControllerText", p, {0, 1}, {0, 1}, {300, -20}, {460, 52}),
                                     ConfigureControls::kNoController, 26.0f, UiLabel::Align::Left);
    MakeButton(UiNode("BackButton", p, {1, 1}, {1, 1}, {-20, -18}, {220, 64}), "Save & Back",
               Call(&menu, &MainMenu::MainMenuBtnClickFromGamepad), kBackColor, 28.0f);
    Label(UiNode("Hint", p, {0, 1}, {0, 1}, {30, -84}, {980, 32}),
          "Tick a control, then press a button or flick a stick to bind it.", 22.0f, UiLabel::Align::Left,
          kDimText);

    controls.saveErrorText = &Label(UiNode("SaveError", p, {0, 0}, {0, 0}, {30, 4}, {980, 30}), "", 22.0f,
                                    UiLabel::Align::Left, kErrorText);

    // A row per control: its select toggle and what it is bound to.
    constexpr std::array<const char*, std::size(kControlNames)> kNames = {
        "Pitch", "Yaw",         "Roll",  "Throttle", "Fire",         "Switch weapons",
        "Pause", "Next target", "Boost", "Camera",   "Last attacker"};
    // Eleven rows fit between the hint and the error line, closer than the settings beside them;
    // the scaler sliders, taller than a row, are spaced on their own.
    constexpr float kTop = 134.0f, kStep = 38.0f, kRowStep = 34.5f, kSliderStep = 52.0f;
    Ref<ConfigureControls> ref(&controls);
    for (int i = 0; i < static_cast<int>(kNames.size()); ++i) {
        const float y = kTop - kRowStep * static_cast<float>(i);
        UiToggle& t =
            Toggle(p, "SelectToggle", kNames[static_cast<size_t>(i)], {-340, y}, {280, kRowStep - 6}, {});
        t.onValueChanged = [ref, i] {
            if (ConfigureControls* c = ref.Get()) c->ToggleSelected(i);
        };
        controls.selectToggles.push_back(&t);
        controls.selectTexts.push_back(&Label(At("SelectText", p, {-100, y}, {200, kRowStep - 6}), "-", 26.0f,
                                              UiLabel::Align::Left, kTitleColor));
    }

    // On the right: invert toggles for the four axes, then the three scaler sliders.
    const std::array<std::pair<const char*, void (ConfigureControls::*)()>, 4> inverts = {{
        {"Invert pitch", &ConfigureControls::PitchInvertSelect},
        {"Invert yaw", &ConfigureControls::YawInvertSelect},
        {"Invert roll", &ConfigureControls::RollInvertSelect},
        {"Invert throttle", &ConfigureControls::ThrottleInvertSelect},
    }};
    for (int i = 0; i < 4; ++i) {
        const auto& [label, handler] = inverts[static_cast<size_t>(i)];
        controls.invertToggles.push_back(&Toggle(p, "InvertToggle", label,
                                                 {260, kTop - kStep * static_cast<float>(i)},
                                                 {420, kStep - 6}, Call(&controls, handler)));
    }
    const std::array<std::pair<const char*, void (ConfigureControls::*)()>, 3> scalers = {{
        {"Pitch", &ConfigureControls::OnPitchScalerChange},
        {"Yaw", &ConfigureControls::OnYawScalerChange},
        {"Roll", &ConfigureControls::OnRollScalerChange},
    }};
    for (int i = 0; i < 3; ++i) {
        const float y = kTop - kStep * 3.0f - 46.0f - kSliderStep * static_cast<float>(i);
        const auto& [label, handler] = scalers[static_cast<size_t>(i)];
        Label(At("ScalerName", p, {110, y}, {120, kStep - 6}), label, 26.0f, UiLabel::Align::Left);
        // At the default scaler before the handler is bound; a bindings file moves it later.
        UiSlider& s = Slider(p, "ScalerSlider", {290, y}, 220, 0.1f, 2.0f, false, {});
        s.SetValue(1.0f);
        s.onValueChanged = Call(&controls, handler);
        controls.axisSliders.push_back(&s);
        controls.axisTextValues.push_back(
            &Label(At("ScalerValue", p, {460, y}, {100, kStep - 6}), "100%", 26.0f));
    }
}

// --- keyboard and mouse -----------------------------------------------------------------------------------

// Every action in two columns, each with its main and second input; the mouse's inversion, the look
// sensitivity and "Defaults" along the foot.
void BuildKeysPanel(GameObject* root, MainMenu& menu, ConfigureKeys& keys) {
    GameObject* p = UiNode("KeysPanel", root, {0.5f, 0.5f}, {0.5f, 0.5f}, kFrameOffset, kFrameSize);
    p->AddComponent<UiPanel>();
    menu.keysMenu = p;
    Label(UiNode("Title", p, {0, 1}, {0, 1}, {30, -16}, {560, 60}), "Keyboard and mouse", 46.0f,
          UiLabel::Align::Left, kTitleColor);
    MakeButton(UiNode("BackButton", p, {1, 1}, {1, 1}, {-20, -18}, {220, 64}), "Back",
               Call(&menu, &MainMenu::MainMenuBtnClickFromKeys), kBackColor, 28.0f);
    keys.messageText = &Label(UiNode("Message", p, {0, 1}, {0, 1}, {30, -84}, {980, 32}),
                              "Click an input, then press a key or mouse button. Escape always goes back.",
                              22.0f, UiLabel::Align::Left, kDimText);

    constexpr int kPerColumn = 8;
    constexpr float kTop = 128.0f, kStep = 41.5f;
    Ref<ConfigureKeys> ref(&keys);
    for (int a = 0; a < KeyBindings::kActionCount; ++a) {
        const float x = a < kPerColumn ? -493.0f : 15.0f;  // the column's left edge
        const float y = kTop - kStep * static_cast<float>(a % kPerColumn);
        const auto action = static_cast<KeyBindings::Action>(a);
        Label(At("ActionName", p, {x + 100, y}, {200, kStep - 4}),
              std::string(KeyBindings::ActionLabel(action)), 24.0f, UiLabel::Align::Left);
        std::array<Ref<UiButton>, KeyBindings::kSlots> pair;
        for (int slot = 0; slot < KeyBindings::kSlots; ++slot) {
            UiButton& b =
                Button(p, "InputButton", ConfigureKeys::kNothingBound,
                       {x + 280 + 134 * static_cast<float>(slot), y}, {128, kStep - 4}, [ref, a, slot] {
                           if (ConfigureKeys* k = ref.Get()) k->InputClick(a, slot);
                       });
            b.fontSize = 22.0f;
            pair[static_cast<size_t>(slot)] = &b;
        }
        keys.inputButtons.push_back(pair);
    }
    keys.invertToggle = &Toggle(p, "InvertToggle", "Invert mouse Y", {255, kTop - kStep * 7},
                                {480, kStep - 4}, Call(&keys, &ConfigureKeys::OnInvertChange));

    constexpr float kFoot = -215.0f;
    Label(At("SensitivityName", p, {-400, kFoot}, {200, kRowHeight}), "Look sensitivity", 26.0f,
          UiLabel::Align::Left);
    UiLabel& value = Label(At("SensitivityValue", p, {175, kFoot}, {90, kRowHeight}), "", 26.0f);
    UiSlider& slider = SettingSlider(p, "SensitivitySlider", {-65, kFoot}, 380, Keys::Sensitivity, {});
    slider.onValueChanged = ShowTwoPlaces(slider, value, Call(&menu, &MainMenu::OnKeysSensitivityChange));
    menu.keysSensitivitySlider = &slider;
    Button(p, "DefaultsButton", "Defaults", {390, kFoot}, {220, 64},
           Call(&keys, &ConfigureKeys::DefaultsClick), kExitColor, 28.0f);
}

// The question Exit asks, in the main panel's place.
void BuildExitConfirm(GameObject* root, MainMenu& menu) {
    GameObject* p = UiNode("ExitConfirm", root, {0.5f, 0.5f}, {0.5f, 0.5f}, kFrameOffset, {620, 260});
    p->AddComponent<UiPanel>();
    menu.exitConfirm = p;
    Label(At("Question", p, {0, 60}, {560, 64}), "Quit the game?", 42.0f, UiLabel::Align::Center,
          kTitleColor);
    Button(p, "QuitButton", "Quit", {-140, -50}, {240, 72}, Call(&menu, &MainMenu::ExitConfirmClick),
           kExitColor);
    Button(p, "CancelButton", "Cancel", {140, -50}, {240, 72}, Call(&menu, &MainMenu::ExitCancelClick),
           kBackColor);
}

// --- cheats and loading ----------------------------------------------------------------------------------

void BuildCheatPanel(GameObject* root, MainMenu& menu) {
    // The phrase's row, and under it a line that says what the last phrase did.
    // By touch the row is a thumb's height (44 CSS px and more on a phone).
    const float tall = Input::MousePresent() ? 64.0f : 80.0f;
    GameObject* p = UiNode("CheatPanel", root, {0.5f, 0.0f}, {0.5f, 0.0f},
                           {0, Input::MousePresent() ? 8.0f : 0.0f}, {kFrameSize.x, 60.0f + tall});
    p->AddComponent<UiPanel>();
    menu.cheatMenu = p;
    const float kRow = tall * 0.5f - 12.0f;
    Label(At("CheatLabel", p, {-410, kRow}, {180, 64}), "Cheat code", 26.0f, UiLabel::Align::Left);
    auto& input = At("CheatInput", p, {-90, kRow}, {420, tall})->AddComponent<UiInputField>();
    input.placeholder = "Type a phrase";
    input.fontSize = 28.0f;
    input.onSubmit = Call(&menu, &MainMenu::EnterCheat);
    menu.cheatInput = &input;
    Button(p, "EnterCheatButton", "Enter", {210, kRow}, {150, tall}, Call(&menu, &MainMenu::EnterCheat));
    Button(p, "ClearCheatsButton", "Clear cheats", {405, kRow}, {210, tall},
           Call(&menu, &MainMenu::ClearCheats), kExitColor, 26.0f);
    menu.cheatMessage = &Label(At("CheatMessage", p, {0, -41}, {kFrameSize.x - 40.0f, 30}), "", 22.0f,
                               UiLabel::Align::Center, kTitleColor);
}

void BuildLoadingScreen(GameObject* root, MainMenu& menu) {
    // Centred on the screen itself, without the offset of the shared frame.
    GameObject* p = UiNode("LoadingScreen", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {520, 160});
    p->AddComponent<UiPanel>();
    menu.loadingScreen = p;
    Label(At("LoadingText", p, {0, 0}, {480, 80}), "Loading battle...", 40.0f, UiLabel::Align::Center,
          kTitleColor);
}

}  // namespace

// --- the scene ---------------------------------------------------------------------------------------------

void BuildMainMenu() {
    World& world = World::Get();
    BuildBackdrop();

    // The menu's controller: the menu itself and the gamepad configuration screen side by side. Its
    // root carries no rect, so the panels are placed against the whole screen.
    GameObject* controller = world.Create("MenuController");
    MainMenu& menu = controller->AddComponent<MainMenu>();
    ConfigureControls& controls = controller->AddComponent<ConfigureControls>();
    ConfigureKeys& keys = controller->AddComponent<ConfigureKeys>();

    BuildMainPanel(controller, menu);
    BuildSettingsPanel(controller, menu);
    BuildGraphicsPanel(controller, menu);
    BuildGamepadPanel(controller, menu, controls);
    BuildCheatPanel(controller, menu);
    BuildReplaysPanel(controller, menu);
    BuildKeysPanel(controller, menu, keys);
    BuildExitConfirm(controller, menu);
    BuildLoadingScreen(controller, menu);
    BuildSkirmishPanel(controller, menu.mainMenu.Get(), menu.loadingScreen.Get());
    BuildMenuOffers(controller, menu.mainMenu, menu.cheatMenu);  // training, and a match to resume
}

}  // namespace qd
