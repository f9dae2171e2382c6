/*
 * Builds and runs the pause panel's extra row of buttons and a settings panel that takes the pause
 * panel's place while open. BuildPauseMenu makes the controls, stores references to them in the
 * PauseMenu and binds their callbacks to its handlers. Opening the settings first fills each
 * control from its stored value with filling_ set, so the handlers that this sets off write
 * nothing. From then on a change by the player goes straight through its handler to storage.
 */
#include "ui/PauseMenu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "controls/KeysFile.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/input/KeyBindings.h"
#include "platform/replay/ReplayControl.h"
#include "platform/storage/Storage.h"
#include "sound/Sounds.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

const Vec4 kText{0.92f, 0.96f, 1.0f, 1.0f};
const Vec4 kAccent{0.55f, 0.85f, 1.0f, 1.0f};
const Vec4 kButton{0.14f, 0.28f, 0.50f, 0.95f};
const Vec4 kBack{0.22f, 0.26f, 0.34f, 0.95f};
constexpr float kRowHeight = 50.0f;

void Show(const ObjectRef& object, bool shown) {
    if (GameObject* o = object.Get()) o->SetActive(shown);
}

// Rounds to the nearest whole percent: 0.756 gives "76%".
std::string Percent(float value) {
    return std::to_string(static_cast<int>(std::lround(value * 100.0f))) + "%";
}

std::string TwoPlaces(float value) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return text;
}

// A handler of the pause menu for as long as it lives.
std::function<void()> Call(PauseMenu* menu, void (PauseMenu::*handler)()) {
    Ref<PauseMenu> ref(menu);
    return [ref, handler] {
        if (PauseMenu* m = ref.Get()) (m->*handler)();
    };
}

GameObject* At(const char* name, GameObject* parent, Vec2 centre, Vec2 size) {
    return UiNode(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, centre, size);
}

UiButton& Button(GameObject* parent, const char* name, const char* label, Vec2 centre, Vec2 size, Vec4 color,
                 std::function<void()> onClick) {
    auto& b = At(name, parent, centre, size)->AddComponent<UiButton>();
    b.label = label;
    b.fontSize = 30.0f;
    b.color = color;
    // The sound is played before the handler runs, so it does not depend on what the handler does
    // to the panel or the match.
    b.onClick = [onClick = std::move(onClick)] {
        Sounds::Play(Sounds::Sound::Click, 0.6f);
        onClick();
    };
    return b;
}

UiLabel& Label(GameObject* o, std::string text, float fontSize, UiLabel::Align align, Vec4 color = kText) {
    auto& l = o->AddComponent<UiLabel>();
    l.text = std::move(text);
    l.fontSize = fontSize;
    l.align = align;
    l.color = color;
    return l;
}

UiToggle& Toggle(GameObject* parent, const char* name, const char* label, Vec2 centre,
                 std::function<void()> onChange) {
    auto& t = At(name, parent, centre, {320, kRowHeight - 6})->AddComponent<UiToggle>();
    t.label = label;
    t.fontSize = 24.0f;
    t.onValueChanged = std::move(onChange);
    return t;
}

// A labelled slider over a stored setting's range, with its value beside it.
UiSlider& SliderRow(GameObject* parent, const char* name, float y, std::string_view key, Ref<UiLabel>* value,
                    std::function<void()> onChange) {
    // Name, slider and value abut: they span x = -390 to -200, -200 to -10 and -10 to 70 from the
    // panel's centre.
    Label(At("Name", parent, {-295, y}, {190, kRowHeight}), name, 24.0f, UiLabel::Align::Left);
    // The key must be one that FindSettingKey knows, since its range is read straight from the
    // result.
    const SettingKey* k = FindSettingKey(key);
    auto& s = At("Slider", parent, {-105, y}, {190, kRowHeight - 10})->AddComponent<UiSlider>();
    s.minValue = static_cast<float>(k->minValue);
    s.maxValue = static_cast<float>(k->maxValue);
    s.onValueChanged = std::move(onChange);
    *value = &Label(At("Value", parent, {30, y}, {80, kRowHeight}), "", 24.0f, UiLabel::Align::Left);
    return s;
}

// A toggle that no longer exists counts as off.
bool On(const Ref<UiToggle>& t) {
    return t && t->IsOn();
}

}  // namespace

void PauseMenu::Start() {
    Show(settingsPanel, false);
}

// The settings panel is tested first, so one press closes only that panel and the battle stays
// paused; a second press resumes it. The frame test keeps a single key press from both pausing and
// resuming: a pause begun in frame 100 ignores the back key in frame 100 and accepts it from frame
// 101.
void PauseMenu::Update() {
    if (!Input::BackDown()) return;
    Match* m = match.Get();
    if (const GameObject* s = settingsPanel.Get(); s && s->ActiveSelf()) {
        SettingsBackClick();
    } else if (m && m->userPause && !m->Ended() && m->PausedInFrame() != World::Get().FrameCount()) {
        m->ResumeFromBackKey();
    }
}

// Heights are set in both cases because the same two buttons serve the pause and the end screen,
// and would otherwise keep the last one's height. The offsets are written for a pause only.
void PauseMenu::Arrange(bool end) {
    Show(pauseRow, !end);
    // The end screen's places are the HUD's; only the height is put back here.
    for (const Ref<UiRect>& rect : {resumeRect, exitRect}) {
        if (UiRect* r = rect.Get()) r->size.y = end ? kEndButtonHeight : kPauseButtonHeight;
    }
    if (end) return;
    // With the pause row at -110 the three offsets are 82 apart, just over the 78 height of a
    // button.
    if (UiRect* r = resumeRect.Get()) r->offset.y = kResumeY;
    if (UiRect* r = exitRect.Get()) r->offset.y = kExitY;
}

void PauseMenu::RestartClick() {
    if (Match* m = match.Get()) m->RestartButtonClick();
}

void PauseMenu::SettingsClick() {
    // Filled before it is shown, so the panel never appears with values left from an earlier
    // visit.
    Fill();
    Show(pausePanel, false);
    Show(settingsPanel, true);
}

void PauseMenu::SettingsBackClick() {
    Show(settingsPanel, false);
    Show(pausePanel, true);
}

// filling_ must cover every control set here. OnEffectChange stores all five effect toggles
// together, so if it wrote during the fill, the first toggle set would save the others before they
// had been given their stored values.
void PauseMenu::Fill() {
    filling_ = true;
    if (UiSlider* s = sensitivitySlider.Get()) s->SetValue(StoredFloat(Keys::Sensitivity));
    if (UiSlider* s = volumeSlider.Get()) s->SetValue(StoredFloat(Keys::Volume));
    if (UiSlider* s = hudScaleSlider.Get()) s->SetValue(StoredFloat(Keys::HudScale));
    // The text is taken from the slider, not from storage, so it agrees with what the slider
    // holds, and it is right whether or not SetValue called the change handler.
    if (UiLabel* l = sensitivityText.Get())
        l->SetText(TwoPlaces(sensitivitySlider ? sensitivitySlider->Value() : 0));
    if (UiLabel* l = volumeText.Get()) l->SetText(Percent(volumeSlider ? volumeSlider->Value() : 0));
    if (UiLabel* l = hudScaleText.Get()) l->SetText(Percent(hudScaleSlider ? hudScaleSlider->Value() : 0));
    // The inversion comes from the key bindings, unlike the other controls, which read the stored
    // settings.
    if (UiToggle* t = invertToggle.Get()) t->SetIsOn(KeyBindings::Current().invertMouseY);
    if (UiToggle* t = explosionToggle.Get()) t->SetIsOn(StoredInt(Keys::UseExplosions) == 1);
    if (UiToggle* t = lowQualityToggle.Get()) t->SetIsOn(StoredInt(Keys::LowQualityExplosions) == 1);
    if (UiToggle* t = shotHitToggle.Get()) t->SetIsOn(StoredInt(Keys::ShotHits) == 1);
    if (UiToggle* t = trailToggle.Get()) t->SetIsOn(StoredInt(Keys::ShowTrails) == 1);
    // Any value but 0 turns the shake on, while the toggles above need exactly 1: a stored 2 would
    // show as on here and as off there.
    if (UiToggle* t = cameraShakeToggle.Get()) t->SetIsOn(StoredInt(Keys::CameraShake) != 0);
    // Until this is cleared, no change made by the player would be stored.
    filling_ = false;
}

void PauseMenu::OnSensitivityChange() {
    if (!sensitivitySlider) return;
    // The text follows the slider even during a fill; only the storing below is held back.
    if (UiLabel* l = sensitivityText.Get()) l->SetText(TwoPlaces(sensitivitySlider->Value()));
    if (filling_) return;
    Settings::SetFloat(Keys::Sensitivity, sensitivitySlider->Value());
    Settings::Save();
}

void PauseMenu::OnVolumeChange() {
    if (!volumeSlider) return;
    if (UiLabel* l = volumeText.Get()) l->SetText(Percent(volumeSlider->Value()));
    if (filling_) return;
    Settings::SetFloat(Keys::Volume, volumeSlider->Value());
    Settings::Save();
}

void PauseMenu::OnHudScaleChange() {
    if (!hudScaleSlider) return;
    if (UiLabel* l = hudScaleText.Get()) l->SetText(Percent(hudScaleSlider->Value()));
    if (filling_) return;
    Settings::SetFloat(Keys::HudScale, hudScaleSlider->Value());
    Settings::Save();
    // The clamp bounds the zoom applied now, not the value stored above. A fill returns earlier,
    // so opening the settings leaves the zoom alone.
    Screen::SetUiZoom(std::clamp(hudScaleSlider->Value(), 0.75f, 1.5f));  // the HUD's size, at once
}

void PauseMenu::OnInvertChange() {
    // The mouse's sense is the player's own, kept in the bindings file: a replay being watched,
    // which operates this toggle as the player did, leaves it alone.
    if (filling_ || ReplayControl::State().active) return;
    // Works on a copy of the whole current table, so the other bindings are kept both in memory
    // and in the file.
    KeyBindings::Table table = KeyBindings::Current();
    table.invertMouseY = On(invertToggle);
    // Takes effect before the file is written: if the write fails, the new sense still holds for
    // this run and the failure is only logged.
    KeyBindings::SetCurrent(table);
    std::string error;
    const std::string path = KeysFile::Path();
    if (!KeysFile::Write(path, table, &error))
        Log::Warning("could not write the keyboard and mouse file '" + Log::Escaped(path) + "': " + error);
}

// One handler serves the five effect toggles and writes them all whichever one changed, so a new
// effect toggle needs a line here and one in Fill.
void PauseMenu::OnEffectChange() {
    if (filling_) return;
    Settings::SetInt(Keys::UseExplosions, On(explosionToggle) ? 1 : 0);
    Settings::SetInt(Keys::LowQualityExplosions, On(lowQualityToggle) ? 1 : 0);
    Settings::SetInt(Keys::ShotHits, On(shotHitToggle) ? 1 : 0);
    Settings::SetInt(Keys::ShowTrails, On(trailToggle) ? 1 : 0);
    Settings::SetInt(Keys::CameraShake, On(cameraShakeToggle) ? 1 : 0);
    Settings::Save();
}

void BuildPauseMenu(GameObject* hud, GameObject* panel, Match& match, Ref<UiRect> resumeRect,
                    Ref<UiRect> exitRect) {
    auto& menu = hud->AddComponent<PauseMenu>();
    menu.match = &match;
    menu.pausePanel = panel;
    menu.resumeRect = std::move(resumeRect);
    menu.exitRect = std::move(exitRect);

    // Two buttons side by side between Resume and Main Menu.
    constexpr float kHeight = PauseMenu::kPauseButtonHeight;
    GameObject* row = At("PauseRow", panel, {0, PauseMenu::kRowY}, {380, kHeight});
    menu.pauseRow = row;
    // The buttons span -189 to -3 and 3 to 189, which leaves a gap of 6 between them inside the
    // row's 380.
    Button(row, "RestartButton", "Restart", {-96, 0}, {186, kHeight}, kButton,
           Call(&menu, &PauseMenu::RestartClick));
    Button(row, "SettingsButton", "Settings", {96, 0}, {186, kHeight}, kButton,
           Call(&menu, &PauseMenu::SettingsClick));

    // The settings, in the pause panel's place: sliders on the left, toggles on the right.
    GameObject* p = UiNode("PauseSettings", hud, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {840, 470});
    p->AddComponent<UiPanel>().color.a = 0.96f;
    menu.settingsPanel = p;
    Label(UiNode("Title", p, {0.5f, 1}, {0.5f, 1}, {0, -18}, {760, 60}), "Settings", 44.0f,
          UiLabel::Align::Center, kAccent);
    // The rows sit at 120, 62, 4, -54 and -112. The lowest toggle ends at -134, clear of the Back
    // button, whose top is at -156.
    constexpr float kTop = 120.0f, kStep = 58.0f;
    menu.sensitivitySlider = &SliderRow(p, "Look sensitivity", kTop, Keys::Sensitivity, &menu.sensitivityText,
                                        Call(&menu, &PauseMenu::OnSensitivityChange));
    menu.volumeSlider = &SliderRow(p, "Volume", kTop - kStep, Keys::Volume, &menu.volumeText,
                                   Call(&menu, &PauseMenu::OnVolumeChange));
    menu.hudScaleSlider = &SliderRow(p, "HUD scale", kTop - 2 * kStep, Keys::HudScale, &menu.hudScaleText,
                                     Call(&menu, &PauseMenu::OnHudScaleChange));
    // At 320 wide and centred on -230, its left edge is at -390, in line with the slider names
    // above.
    menu.invertToggle = &Toggle(p, "InvertToggle", "Invert mouse Y", {-230, kTop - 3 * kStep},
                                Call(&menu, &PauseMenu::OnInvertChange));
    // Each toggle gets its own copy of this callback, and all the copies lead to the same menu.
    const auto effect = Call(&menu, &PauseMenu::OnEffectChange);
    menu.explosionToggle = &Toggle(p, "ExplosionToggle", "Explosions", {250, kTop}, effect);
    menu.lowQualityToggle =
        &Toggle(p, "LowQualityToggle", "Low-quality explosions", {250, kTop - kStep}, effect);
    menu.shotHitToggle = &Toggle(p, "ShotHitToggle", "Full shot hits", {250, kTop - 2 * kStep}, effect);
    menu.trailToggle = &Toggle(p, "TrailToggle", "Shot trails", {250, kTop - 3 * kStep}, effect);
    menu.cameraShakeToggle = &Toggle(p, "CameraShakeToggle", "Camera shake", {250, kTop - 4 * kStep}, effect);
    Button(p, "BackButton", "Back", {0, -190}, {300, 68}, kBack, Call(&menu, &PauseMenu::SettingsBackClick));
    // Hidden as soon as it is built, so it does not wait for Start to hide it.
    p->SetActive(false);
}

}  // namespace qd
