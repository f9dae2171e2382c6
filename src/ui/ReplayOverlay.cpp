/*
 * Puts playback controls over a replayed battle and keeps them in step with the playback state
 * held by ReplayControl. BuildReplayOverlay creates the widgets, gives the overlay references to
 * those it updates later, and installs the view hook. Clicks change the shared state or request a
 * restart or leave; ViewFrame, run by the hook, reads that state back into the labels and the
 * camera. The chase camera's pose has to be saved before the orbit overwrites it, because
 * switching back during a pause relies on that copy.
 */
#include "ui/ReplayOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/replay/ReplayControl.h"
#include "sound/Sounds.h"
#include "ui/UserInterface.h"
#include "world/Match.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

const Vec4 kBarTitle{0.55f, 0.85f, 1.0f, 1.0f};
const Vec4 kButtonColor{0.14f, 0.28f, 0.50f, 0.95f};
const Vec4 kChosenColor{0.16f, 0.42f, 0.34f, 0.95f};
const Vec4 kOtherColor{0.22f, 0.26f, 0.34f, 0.95f};
const Vec4 kLeaveColor{0.42f, 0.16f, 0.16f, 0.95f};
constexpr const char* kSpeedLabels[4] = {"\u00d70.5", "\u00d71", "\u00d72", "\u00d74"};

std::string Clock(double seconds) {
    const int whole = std::max(0, static_cast<int>(seconds));
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
    return text;
}

// The ship the battle's match was handed by the scene builder.
ObjectRef FindShip() {
    // The ship is reached through the Match component on the HUD object; if either is absent the
    // result is an empty reference.
    const GameObject* hud = World::Get().FindWithTag(Tags::UserInterface);
    const Match* match = hud ? hud->GetComponent<Match>() : nullptr;
    return match ? match->ship : ObjectRef();
}

}  // namespace

// --- creation --------------------------------------------------------------------------------------

void ReplayOverlay::Start() {
    // The builder gives all four speed buttons the unchosen colour, so this marks the current one.
    ShowChoices();
}

void ReplayOverlay::OnDestroy() {
    // Undoes the SetViewHook call made in BuildReplayOverlay.
    ReplayControl::SetViewHook(nullptr);
}

// --- per displayed frame -----------------------------------------------------------------------------

void ReplayOverlay::ViewFrame() {
    const auto now = std::chrono::steady_clock::now();
    // Real time, not battle time, so the orbit keeps turning during a pause. The first call has no
    // earlier moment to measure from and yields 0. The cap limits a jump after a stall: a
    // two-second hitch turns the default orbit by 0.035 radians, not 0.7.
    const float realDt = last_ == std::chrono::steady_clock::time_point{}
                             ? 0.0f
                             : std::min(0.1f, std::chrono::duration<float>(now - last_).count());
    last_ = now;

    const ReplayControl::Playback& p = ReplayControl::State();
    if (UiLabel* l = timeText.Get()) {
        std::string text = "REPLAY\n";
        text += p.finished ? "finished" : Clock(p.time) + " / " + Clock(p.duration);
        // The text changes once per second of playback at the finest, so frames within the same
        // second leave the label alone.
        if (l->text != text) l->SetText(std::move(text));
    }
    if (UiButton* b = pauseButton.Get()) {
        const char* label = p.finished ? "Ended" : p.paused ? "Play" : "Pause";
        if (b->label != label) b->label = label;
    }
    if (UiButton* b = cornerPauseButton.Get()) {
        // Held at the screen's top right corner, whatever the bar's place.
        const float edge = 28.0f * Screen::UiScale();
        // The button is a child of the bar, so its anchor alone would tie it to the bar's corner.
        // Placing it each frame also follows a resized screen: at 1920 by 1080 with a UI scale of
        // 2 it goes to (1864, 1024).
        b->Object().GetComponent<UiRect>()->SetScreenPosition(
            Vec2(static_cast<float>(Screen::Width()) - edge, static_cast<float>(Screen::Height()) - edge));
        const char* label = p.paused ? ">" : "II";
        if (b->label != label) b->label = label;
    }
    ShowChoices();
    if (p.finished && !endShown_) ShowEnd();

    // The chase camera has moved the camera whenever the battle stepped: that is its own place.
    World& world = World::Get();
    GameObject* camera = world.FindWithTag(Tags::MainCamera);
    if (!camera) return;
    // Saves the pose only while the camera holds the chase camera's own. In a paused orbit the
    // frame count stands still and overridden_ is true, so the saved pose is kept; copying then
    // would store the orbit's pose and lose the player's view.
    if (world.FrameCount() != chaseSeenAt_ || !overridden_) {
        chaseSeenAt_ = world.FrameCount();
        chasePosition_ = camera->Position();
        chaseRotation_ = camera->Rotation();
        overridden_ = false;
    }
    // The orbit turns at half its rate while the battle stands still.
    if (p.camera == ReplayControl::Camera::Orbit)
        Orbit(p.paused || p.finished ? realDt * 0.5f : realDt);
    else
        RestoreChase();
}

void ReplayOverlay::Orbit(float realDt) {
    // One search serves the overlay's whole life, even when it finds nothing; CameraClick shares
    // the flag.
    if (!shipSearched_) {
        ship_ = FindShip();
        shipSearched_ = true;
    }
    // Once the ship is gone or inactive, its last known position stays the centre of the orbit.
    if (GameObject* ship = ship_.Get(); ship && ship->ActiveInHierarchy()) shipPosition_ = ship->Position();
    // At the default 0.35 radians per second a full turn takes about 18 seconds.
    angle_ += orbitRate * realDt;
    // Needs a main camera to exist: ViewFrame returns before calling here when there is none.
    GameObject* camera = World::Get().FindWithTag(Tags::MainCamera);
    // With the defaults, an angle of 0 and a ship at the origin, the camera goes to (42, 14, 0).
    const Vec3 at =
        shipPosition_ + Vec3(std::cos(angle_) * orbitDistance, orbitHeight, std::sin(angle_) * orbitDistance);
    camera->SetPosition(at);
    camera->SetRotation(LookRotation(NormalizedOrZero(shipPosition_ - at)));
    overridden_ = true;
}

void ReplayOverlay::RestoreChase() {
    // After a battle step ViewFrame has already cleared the flag, so the pose is put back only
    // when the orbit was the last to move the camera.
    if (!overridden_) return;
    // Back where the chase camera left it, so a paused replay shows the player's own view at once.
    if (GameObject* camera = World::Get().FindWithTag(Tags::MainCamera)) {
        camera->SetPosition(chasePosition_);
        camera->SetRotation(chaseRotation_);
    }
    overridden_ = false;
}

// --- handlers ----------------------------------------------------------------------------------------

void ReplayOverlay::PauseClick() {
    ReplayControl::Playback& p = ReplayControl::State();
    // A finished replay ignores the click, so its paused flag stays as it was.
    if (!p.finished) p.paused = !p.paused;
}

void ReplayOverlay::SpeedClick(int speed) {
    // The speed is an index into the four labels, not a multiplier: 0 is ×0.5 and 3 is ×4.
    ReplayControl::State().speed = std::clamp(speed, 0, 3);
    ShowChoices();
}

void ReplayOverlay::CameraClick() {
    ReplayControl::Playback& p = ReplayControl::State();
    if (p.camera == ReplayControl::Camera::Chase) {
        p.camera = ReplayControl::Camera::Orbit;
        // Start the orbit behind the ship's present view, so the change reads as a turn.
        if (GameObject* camera = World::Get().FindWithTag(Tags::MainCamera)) {
            if (!shipSearched_) {
                ship_ = FindShip();
                shipSearched_ = true;
            }
            if (GameObject* ship = ship_.Get()) {
                const Vec3 d = camera->Position() - ship->Position();
                // The bearing from ship to camera in the horizontal plane, matching the cosine and
                // sine in Orbit. A camera 42 units away along negative z gives minus half pi, and
                // Orbit starts on that same side. Without a ship the previous angle is kept.
                angle_ = std::atan2(d.z, d.x);
            }
        }
    } else {
        // The camera itself moves at the next ViewFrame, through RestoreChase.
        p.camera = ReplayControl::Camera::Chase;
    }
    ShowChoices();
}

void ReplayOverlay::ShowEnd() {
    // Set once and not cleared here, so ViewFrame opens the end panel a single time.
    endShown_ = true;
    // The battle's own panel (the recorded pause, or the match's end) is the battle's, not the
    // viewer's: its buttons would do nothing, so the replay's end shows in its place.
    if (GameObject* hud = World::Get().FindWithTag(Tags::UserInterface)) {
        if (const UserInterface* ui = hud->GetComponent<UserInterface>()) {
            if (GameObject* panel = ui->pauseMenu.Get()) panel->SetActive(false);
        }
    }
    if (GameObject* panel = endPanel.Get()) panel->SetActive(true);
}

void ReplayOverlay::ShowChoices() {
    const ReplayControl::Playback& p = ReplayControl::State();
    for (int i = 0; i < 4; ++i) {
        if (UiButton* b = speedButtons[i].Get()) b->color = i == p.speed ? kChosenColor : kOtherColor;
    }
    // The label names the camera a click would switch to, not the one in use.
    const char* camera = p.camera == ReplayControl::Camera::Chase ? "Orbit camera" : "Chase camera";
    if (UiButton* b = cameraButton.Get(); b && b->label != camera) b->label = camera;
}

// --- the builder -------------------------------------------------------------------------------------

void BuildReplayOverlay() {
    World& world = World::Get();
    // The bar sits at the foot of the screen, centred (the touch controls are not drawn over a
    // replay), and shrinks as a whole where the screen is narrower.
    constexpr float kBarWidth = 1072.0f, kMargin = 12.0f;
    // The screen's width in reference units; the lower bound on the scale keeps the division away
    // from zero.
    const float screenWidth = static_cast<float>(Screen::Width()) / std::max(Screen::UiScale(), 0.01f);
    const float reach = 0.0f;
    const float room = std::max(screenWidth - reach - 2.0f * kMargin, 1.0f);
    // Never enlarges the bar. A screen 800 units wide leaves 776 after the margins, so k is about
    // 0.72 and every size inside the bar is multiplied by it.
    const float k = std::min(1.0f, room / kBarWidth);
    const float centre = reach > 0.0f ? kMargin + room * 0.5f - screenWidth * 0.5f : 0.0f;
    const float row = Input::MousePresent() ? 64.0f : 80.0f;  // by touch, a thumb's target on a phone
    GameObject* bar = UiNode(ReplayControl::kOverlayName, nullptr, {0.5f, 0.0f}, {0.5f, 0.0f},
                             {centre, 112 * k}, {kBarWidth * k, (row + 16.0f) * k});
    bar->AddComponent<UiPanel>();
    bar->SetTag(Tags::ReplayBar);
    auto& overlay = bar->AddComponent<ReplayOverlay>();
    // Click handlers and the hook hold this reference and test it on each call, so one that fires
    // after the overlay is gone does nothing.
    Ref<ReplayOverlay> ref(&overlay);

    // Takes x and width in unscaled bar units and applies k itself. It captures locals by
    // reference, so it must not outlive this function; the stored click handler owns its own copy
    // of the action.
    auto button = [&](const char* name, const char* label, float x, float width, Vec4 color,
                      std::function<void()> onClick) -> UiButton& {
        GameObject* o = UiNode(name, bar, {0.0f, 0.5f}, {0.0f, 0.5f}, {x * k, 0}, {width * k, row * k});
        auto& b = o->AddComponent<UiButton>();
        b.label = label;
        b.fontSize = 26.0f * k;
        b.color = color;
        b.onClick = [onClick = std::move(onClick)] {
            Sounds::Play(Sounds::Sound::Click, 0.6f);
            onClick();
        };
        return b;
    };
    auto call = [ref](void (ReplayOverlay::*handler)()) {
        return [ref, handler] {
            if (ReplayOverlay* o = ref.Get()) (o->*handler)();
        };
    };

    GameObject* time = UiNode("TimeText", bar, {0.0f, 0.5f}, {0.0f, 0.5f}, {18 * k, 0}, {200 * k, row * k});
    auto& label = time->AddComponent<UiLabel>();
    label.text = "REPLAY";
    label.fontSize = 24.0f * k;
    label.align = UiLabel::Align::Center;
    label.color = kBarTitle;
    overlay.timeText = &label;

    // Positions run left to right by hand-set steps, each a width plus a gap. The speeds start at
    // 354, 430, 506 and 582, the camera button at 662, Again at 848 and Menu at 960, ending at
    // 1056 inside the 1072 bar. Widening one button means moving those after it and checking
    // kBarWidth.
    float x = 226.0f;
    overlay.pauseButton =
        &button("PauseButton", "Pause", x, 120, kButtonColor, call(&ReplayOverlay::PauseClick));
    x += 128.0f;
    for (int i = 0; i < 4; ++i) {
        overlay.speedButtons[i] = &button("SpeedButton", kSpeedLabels[i], x, 70, kOtherColor, [ref, i] {
            if (ReplayOverlay* o = ref.Get()) o->SpeedClick(i);
        });
        x += 76.0f;
    }
    x += 4.0f;
    overlay.cameraButton =
        &button("CameraButton", "Orbit camera", x, 178, kButtonColor, call(&ReplayOverlay::CameraClick));
    x += 186.0f;
    button("AgainButton", "Again", x, 104, kOtherColor, [] { ReplayControl::RequestRestart(); });
    x += 112.0f;
    button("MenuButton", "Menu", x, 96, kLeaveColor, [] { ReplayControl::RequestLeave(); });

    // The replay's end: in the room above the bar, hidden until every frame has played. Its root
    // carries the overlay's name, so its buttons answer the viewer as the bar's do.
    GameObject* end =
        UiNode(ReplayControl::kOverlayName, nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 70}, {560, 230});
    end->AddComponent<UiPanel>();
    auto& endTitle = UiNode("ReplayEndText", end, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, -22}, {520, 60})
                         ->AddComponent<UiLabel>();
    endTitle.text = "Replay finished";
    endTitle.fontSize = 38.0f;
    endTitle.align = UiLabel::Align::Center;
    endTitle.color = kBarTitle;
    // Offsets are from the panel's centre: at -120 and 120, buttons 220 wide leave a gap of 20
    // between them. This panel isn't scaled by k.
    auto endButton = [&](const char* name, const char* text, float at, Vec4 color,
                         std::function<void()> onClick) {
        GameObject* o = UiNode(name, end, {0.5f, 0.0f}, {0.5f, 0.0f}, {at, 28}, {220, 84});
        auto& b = o->AddComponent<UiButton>();
        b.label = text;
        b.fontSize = 30.0f;
        b.color = color;
        b.onClick = [onClick = std::move(onClick)] {
            Sounds::Play(Sounds::Sound::Click, 0.6f);
            onClick();
        };
    };
    endButton("EndAgainButton", "Again", -120, kButtonColor, [] { ReplayControl::RequestRestart(); });
    endButton("EndMenuButton", "Menu", 120, kLeaveColor, [] { ReplayControl::RequestLeave(); });
    end->SetActive(false);
    // ShowEnd activates the panel through this reference.
    overlay.endPanel = end->Ref();
    // Where touch play's pause button stood, top right, the replay's pause: a thumb that goes there
    // out of habit pauses the replay.
    GameObject* corner = UiNode("CornerPauseButton", bar, {0.5f, 0.0f}, {1, 1}, {0, 0}, {72, 72});
    auto& cornerButton = corner->AddComponent<UiButton>();
    cornerButton.label = "II";
    cornerButton.fontSize = 32.0f;
    cornerButton.color = Vec4(0.14f, 0.22f, 0.36f, 0.75f);
    cornerButton.onClick = call(&ReplayOverlay::PauseClick);
    overlay.cornerPauseButton = &cornerButton;

    // Installed after the overlay's widget references are filled in, so the first ViewFrame finds
    // them all.
    ReplayControl::SetViewHook([ref] {
        if (ReplayOverlay* o = ref.Get()) o->ViewFrame();
    });
    world.FlushLoads();
}

}  // namespace qd
