#include "ui/HudLayout.h"

#include <algorithm>
#include <string>

#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/gui/Ui.h"
#include "platform/replay/ReplayControl.h"
#include "sound/Sounds.h"
#include "ui/Briefing.h"
#include "ui/EndAccount.h"
#include "ui/HealthGauge.h"
#include "ui/HudBoxes.h"
#include "ui/HudPalette.h"
#include "ui/PauseMenu.h"
#include "ui/UserInterface.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

// Reference pixels; the UI scale follows the display's density, so a phone held in landscape gets
// the same physical sizes as a desktop window. Everything the eye needs during a fight sits near
// the crosshair or along the top and bottom edges, clear of the thumbs' halves of the screen.
constexpr float kEdge = 24.0f;
const Vec4 kText{0.92f, 0.96f, 1.0f, 1.0f};
const Vec4 kAccent{0.55f, 0.85f, 1.0f, 1.0f};
const Vec4 kReadout{1.0f, 0.86f, 0.45f, 1.0f};
const Vec4 kHealth{0.30f, 0.90f, 0.45f, 0.95f};
const Vec4 kHealthBack{0.05f, 0.08f, 0.10f, 0.75f};
const Vec4 kCrosshair{0.75f, 0.95f, 1.0f, 0.85f};
const Vec4 kLead{1.0f, 0.62f, 0.18f, 0.95f};
const Vec4 kLock{1.0f, 0.32f, 0.26f, 0.95f};
const Vec4 kMarkShadow{0.0f, 0.0f, 0.0f,
                       0.6f};  // under the aim marks, so they read over the sun and the station

UiLabel& Label(GameObject* o, std::string text, float fontSize, UiLabel::Align align, Vec4 color = kText) {
    auto& l = o->AddComponent<UiLabel>();
    l.text = std::move(text);
    l.fontSize = fontSize;
    l.align = align;
    l.color = color;
    HudPalette::Rim(l);
    return l;
}

UiImage& Image(GameObject* o, Vec4 color, float rounding = 0.0f, bool round = false) {
    auto& i = o->AddComponent<UiImage>();
    i.color = color;
    i.rounding = rounding;
    i.round = round;
    return i;
}

/// A square frame of four bars, each over a dark bar a little wider.
void Frame(GameObject* parent, float side, float bar, Vec4 color) {
    struct Bar {
        const char* name;
        Vec2 anchor;
        Vec2 size;
    };
    const Bar bars[] = {
        {"Top", {0.5f, 1}, {side, bar}},
        {"Bottom", {0.5f, 0}, {side, bar}},
        {"Left", {0, 0.5f}, {bar, side}},
        {"Right", {1, 0.5f}, {bar, side}},
    };
    for (const Bar& b : bars)
        Image(UiNode("Shadow", parent, b.anchor, b.anchor, {0, 0}, b.size + Vec2(2.0f)), kMarkShadow);
    for (const Bar& b : bars)
        Image(UiNode(b.name, parent, b.anchor, b.anchor, {0, 0}, b.size), color);
}

/// The lead pip and the guided weapon's lock frame, hidden until the camera's aim marks place them.
void BuildAimMarks(GameObject* hud, UserInterface& ui) {
    GameObject* pip = UiNode("LeadPip", hud, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {17, 17});
    Image(pip, kMarkShadow, 0.0f, true);
    Image(UiNode("Dot", pip, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {11, 11}), kLead, 0.0f, true);
    pip->SetActive(false);
    ui.leadPip = pip;

    GameObject* lock = UiNode("LockMark", hud, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {46, 46});
    Frame(lock, 46.0f, 3.0f, kLock);
    lock->SetActive(false);
    ui.lockMark = lock;
}

GameObject* BuildCrosshair(GameObject* hud) {
    GameObject* cross = UiNode("Crosshair", hud, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {56, 56});
    // Every part over a dark copy a little larger, so the crosshair reads over the sun and the station.
    Image(UiNode("DotShadow", cross, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {8, 8}), kMarkShadow, 0.0f, true);
    Image(UiNode("Dot", cross, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {5, 5}), kCrosshair, 0.0f, true);
    // Four ticks with a gap in the middle, so the target stays visible under the aim point.
    struct Tick {
        const char* name;
        Vec2 offset, size;
    };
    const Tick ticks[] = {
        {"TickLeft", {-20, 0}, {14, 3}},
        {"TickRight", {20, 0}, {14, 3}},
        {"TickUp", {0, 20}, {3, 14}},
        {"TickDown", {0, -20}, {3, 14}},
    };
    for (const Tick& t : ticks)
        Image(UiNode("TickShadow", cross, {0.5f, 0.5f}, {0.5f, 0.5f}, t.offset, t.size + Vec2(2.0f)),
              kMarkShadow);
    for (const Tick& t : ticks)
        Image(UiNode(t.name, cross, {0.5f, 0.5f}, {0.5f, 0.5f}, t.offset, t.size), kCrosshair);
    return cross;
}

GameObject* BuildGamepadIcon(GameObject* hud) {
    // A small pad drawn from shapes, left of the pause button; shown only while a controller is attached.
    GameObject* icon = UiNode("GamepadIcon", hud, {1, 1}, {1, 1}, {-(kEdge + 88), -kEdge}, {64, 40});
    Image(icon, Vec4(0.20f, 0.32f, 0.48f, 0.9f), 14.0f);
    Image(UiNode("StickLeft", icon, {0.28f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {14, 14}), kAccent, 0.0f, true);
    Image(UiNode("ButtonA", icon, {0.72f, 0.38f}, {0.5f, 0.5f}, {0, 0}, {9, 9}), kHealth, 0.0f, true);
    Image(UiNode("ButtonB", icon, {0.84f, 0.62f}, {0.5f, 0.5f}, {0, 0}, {9, 9}), kReadout, 0.0f, true);
    icon->SetActive(false);
    return icon;
}

GameObject* Button(GameObject* parent, const char* name, Vec2 offset, Vec2 size, Vec4 color) {
    GameObject* o = UiNode(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, offset, size);
    auto& b = o->AddComponent<UiButton>();
    b.color = color;
    return o;
}

}  // namespace

GameObject* BuildHud() {
    World& world = World::Get();
    // Every HUD element, the touch controls among them, is sized in reference pixels times the UI
    // scale, so the player's HUD scale is the UI's zoom for the battle.
    Screen::SetUiZoom(std::clamp(StoredFloat(Keys::HudScale), 0.75f, 1.5f));
    // The HUD's root carries no rect, so its controls are placed against the whole screen.
    GameObject* hud = world.Create("HUD");
    hud->SetTag(Tags::UserInterface);
    auto& ui = hud->AddComponent<UserInterface>();
    // The match lives beside the HUD that shows it.
    auto& match = hud->AddComponent<Match>();
    match.view = hud;
    ui.match = &match;

    // Score and record, top left.
    ui.scoreText = &Label(UiNode("ScoreText", hud, {0, 1}, {0, 1}, {kEdge, -kEdge}, {380, 76}),
                          "Score: --\nHigh Score: --\n", 28.0f, UiLabel::Align::Left);

    // Health bar and weapon, bottom centre, between the thumbs.
    GameObject* healthFrame = UiNode("HealthFrame", hud, {0.5f, 0}, {0.5f, 0}, {0, kEdge}, {368, 26});
    Image(healthFrame, kHealthBack, 6.0f);
    GameObject* healthFill = UiNode("HealthBar", healthFrame, {0, 0.5f}, {0, 0.5f}, {4, 0}, {360, 18});
    HealthGauge::Build(hud, healthFrame, Image(healthFill, kHealth, 4.0f));
    ui.healthBar = healthFill->GetComponent<UiRect>();
    ui.weaponText = &Label(UiNode("WeaponText", hud, {0.5f, 0}, {0.5f, 0}, {0, kEdge + 34}, {360, 40}), "",
                           28.0f, UiLabel::Align::Center, kAccent);

    // The crosshair at the centre until the camera's aim marks move it onto the shots' path, messages
    // above it; a guided weapon's lock line rides beside the crosshair.
    BuildAimMarks(hud, ui);
    GameObject* cross = BuildCrosshair(hud);
    ui.crosshair = cross->GetComponent<UiRect>();
    ui.lockText = &Label(UiNode("LockText", cross, {1, 0.5f}, {0, 0.5f}, {14, 0}, {440, 34}), "", 22.0f,
                         UiLabel::Align::Left, kLock);
    // The read-out sits at the top, clear of the ship under the crosshair and of the frame-time line.
    ui.hudText = &Label(UiNode("HudText", hud, {0.5f, 1}, {0.5f, 1}, {0, -64}, {560, 64}), "", 24.0f,
                        UiLabel::Align::Center, kReadout);
    ui.messageText = &Label(UiNode("MessageText", hud, {0.5f, 0.5f}, {0.5f, 0}, {0, 110}, {820, 56}), "",
                            34.0f, UiLabel::Align::Center);

    ui.gamepadIcon = BuildGamepadIcon(hud);
    Briefing::Build(hud);

    // An on-screen pause button, top right, big enough for a thumb (44 CSS px on a phone's page). It
    // does nothing while the pause panel is up, so the end screen cannot be turned into a pause that
    // resumes a finished match.
    GameObject* pauseBtn = UiNode("PauseButton", hud, {1, 1}, {1, 1}, {-kEdge, -kEdge}, {80, 80});
    auto& pb = pauseBtn->AddComponent<UiButton>();
    pb.label = "II";
    pb.fontSize = 32.0f;
    pb.color = Vec4(0.14f, 0.22f, 0.36f, 0.75f);
    Ref<Match> matchRef(&match);
    Ref<UserInterface> uiRef(&ui);
    pb.onClick = [uiRef, matchRef] {
        UserInterface* u = uiRef.Get();
        if (!u) return;
        GameObject* menu = u->pauseMenu.Get();
        if (menu && menu->ActiveSelf()) return;
        Sounds::Play(Sounds::Sound::Click, 0.6f);
        if (Match* m = matchRef.Get()) m->PauseButtonClick();
    };

    // The pause and end panel, centred.
    GameObject* panel = UiNode("PauseMenu", hud, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {580, 470});
    // Nearly opaque: the battle's labels behind it must not show through the score lines.
    panel->AddComponent<UiPanel>().color.a = 0.96f;
    ui.pauseMenu = panel;
    ui.pausePanelRect = panel->GetComponent<UiRect>();
    ui.pauseTitleText = &Label(UiNode("PauseTitle", panel, {0.5f, 1}, {0.5f, 1}, {0, -24}, {520, 64}),
                               "Paused", 48.0f, UiLabel::Align::Center, kAccent);
    ui.pauseSubText = &Label(UiNode("PauseSubText", panel, {0.5f, 1}, {0.5f, 1}, {0, -100}, {520, 120}), "",
                             28.0f, UiLabel::Align::Center);
    EndAccount::Build(hud, panel, 580.0f);

    GameObject* resume = Button(panel, "ResumeButton", {0, -70}, {380, 84}, Vec4(0.14f, 0.40f, 0.30f, 0.95f));
    resume->GetComponent<UiButton>()->onClick = [matchRef] {
        Sounds::Play(Sounds::Sound::Click, 0.6f);
        if (Match* m = matchRef.Get()) m->ResumeButtonClick();
    };
    ui.resumeButtonRect = resume->GetComponent<UiRect>();
    ui.resumeButtonText = &Label(UiNode("ResumeText", resume, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {380, 84}),
                                 "Resume", 34.0f, UiLabel::Align::Center);

    // The match just played, again: the end screen only.
    GameObject* watch =
        Button(panel, "WatchReplayButton", {0, -121}, {380, 84}, Vec4(0.14f, 0.28f, 0.50f, 0.95f));
    auto& wb = *watch->GetComponent<UiButton>();
    wb.label = "Watch replay";
    wb.fontSize = 34.0f;
    wb.onClick = [] {
        if (ReplayControl::State().active) return;  // its own click, as a replay plays it back
        Sounds::Play(Sounds::Sound::Click, 0.6f);
        ReplayControl::RequestWatchLast();
    };
    ui.watchReplayButton = watch;
    watch->SetActive(false);

    GameObject* exit = Button(panel, "ExitButton", {0, -172}, {380, 84}, Vec4(0.40f, 0.16f, 0.16f, 0.95f));
    ui.exitButtonRect = exit->GetComponent<UiRect>();
    auto& eb = *exit->GetComponent<UiButton>();
    eb.label = "Main Menu";
    eb.fontSize = 34.0f;
    eb.onClick = [matchRef] {
        Sounds::Play(Sounds::Sound::Click, 0.6f);
        if (Match* m = matchRef.Get()) m->ExitButtonClick();
    };
    BuildPauseMenu(hud, panel, match, ui.resumeButtonRect, ui.exitButtonRect);
    AddHudBoxes(hud);  // the layout pass, ahead of every mark drawn over the view
    return hud;
}

}  // namespace qd
