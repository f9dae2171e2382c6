/*
 * Turns control layout into screen boxes, keeps the ordered list of rects to draw, and applies
 * operations to controls. Boxes are computed afresh through the chain of parents, so nothing is
 * cached when a parent moves or the screen is resized. The drawing code asks UiOperationAllowed
 * first and then calls OperateUi, which routes the operation to the setter or handler that scene
 * code also uses. The list, the order counter, the click sound and the hook are shared by all
 * controls.
 */
#include "platform/gui/Ui.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/Audio.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"

namespace qd {

// Recurses up through direct parents; one without a UiRect ends the chain, and the screen is used
// instead. On an 800 by 600 screen at UI scale 1, a default 100 by 40 root has its anchor at (400,
// 300) and its box starts at (350, 280). A parent's scale moves its children's anchors but does
// not resize the children.
UiRect::Box UiRect::ScreenBox() const {
    Box parent{0.0f, 0.0f, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
    if (GameObject* p = Object().Parent()) {
        if (auto* pr = p->GetComponent<UiRect>()) parent = pr->ScreenBox();
    }
    const float s = Screen::UiScale();
    const float w = size.x * s * scale.x;
    const float h = size.y * s * scale.y;
    const float ax = parent.x + parent.width * anchor.x + offset.x * s;
    const float ay = parent.y + parent.height * anchor.y + offset.y * s;
    // Scale stretches about the pivot of the unscaled rect, so a bar scaled from the left keeps its
    // left edge when its pivot is at the left.
    return {ax - w * pivot.x, ay - h * pivot.y, w, h};
}

void UiRect::SetScreenPosition(Vec2 p) {
    Box parent{0.0f, 0.0f, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
    if (GameObject* par = Object().Parent()) {
        if (auto* pr = par->GetComponent<UiRect>()) parent = pr->ScreenBox();
    }
    const float s = Screen::UiScale();
    // Solves ScreenBox's anchor equation for the offset, so size and pivot play no part. The UI
    // scale must not be zero.
    offset =
        Vec2((p.x - parent.x - parent.width * anchor.x) / s, (p.y - parent.y - parent.height * anchor.y) / s);
}

namespace {
// Sorted by ascending order_, which the binary search in OnEnable relies on. The pointers are not
// owned; OnDisable takes them out.
std::vector<UiRect*> activeRects;
uint64_t nextOrder = 1;
Audio::SoundId clickSound = Audio::kNoSound;
float clickGain = 1.0f;
UiOperationHook operationHook;
}  // namespace

void SetUiOperationHook(UiOperationHook hook) {
    operationHook = std::move(hook);
}

bool UiOperationAllowed(const UiOperation& operation) {
    return !operationHook || operationHook(operation);
}

// Does not consult the hook itself, so a caller that wants it obeyed must ask UiOperationAllowed
// first.
void OperateUi(const UiOperation& op) {
    GameObject* o = op.object;
    if (!o) return;
    switch (op.kind) {
        case UiOperation::Kind::Click:
            if (auto* b = o->GetComponent<UiButton>()) {
                // Stored before Click, because onClick may read it.
                b->clickPoint = op.point;
                b->Click();
            }
            break;
        case UiOperation::Kind::Slider:
            if (auto* sl = o->GetComponent<UiSlider>()) sl->SetValue(op.number);
            break;
        case UiOperation::Kind::Toggle:
            if (auto* t = o->GetComponent<UiToggle>()) t->SetIsOn(op.index != 0);
            break;
        case UiOperation::Kind::Text:
            if (auto* f = o->GetComponent<UiInputField>()) f->SetText(std::string(op.text));
            break;
        case UiOperation::Kind::Submit:
            if (auto* f = o->GetComponent<UiInputField>(); f && f->onSubmit) f->onSubmit();
            break;
        case UiOperation::Kind::Dropdown:
            if (auto* d = o->GetComponent<UiDropdown>()) d->SetValue(op.index);
            break;
    }
}

void UiRect::OnEnable() {
    // The number survives disabling, so a rect shown again returns to its old place.
    if (order_ == 0) order_ = nextOrder++;
    auto at = std::lower_bound(activeRects.begin(), activeRects.end(), order_,
                               [](const UiRect* r, uint64_t order) { return r->order_ < order; });
    if (at == activeRects.end() || *at != this) activeRects.insert(at, this);
}

void UiRect::OnDisable() {
    auto at = std::find(activeRects.begin(), activeRects.end(), this);
    if (at != activeRects.end()) activeRects.erase(at);
}

void UiRect::BringToFront() {
    constexpr uint64_t kFront = uint64_t{1} << 62;  // above any order a rect is first enabled with
    auto at = std::find(activeRects.begin(), activeRects.end(), this);
    const bool listed = at != activeRects.end();
    // Taken out before order_ changes, since the list must stay sorted. An unlisted rect just
    // keeps the new number until OnEnable inserts it.
    if (listed) activeRects.erase(at);
    order_ = kFront + nextOrder++;
    if (listed) OnEnable();
}

const std::vector<UiRect*>& UiRect::Active() {
    return activeRects;
}

GameObject* UiNode(const char* name, GameObject* parent, Vec2 anchor, Vec2 pivot, Vec2 offset, Vec2 size) {
    GameObject* o = World::Get().Create(name, parent);
    UiRect& r = o->AddComponent<UiRect>();
    r.anchor = anchor;
    r.pivot = pivot;
    r.offset = offset;
    r.size = size;
    return o;
}

void SetButtonClickSound(Audio::SoundId sound, float gain) {
    clickSound = sound;
    clickGain = gain;
}

void ResetUiShared() {
    clickSound = Audio::kNoSound;
    clickGain = 1.0f;
    operationHook = nullptr;
    // The order only ranks rects against each other: with none left, counting starts again.
    if (activeRects.empty()) nextOrder = 1;
}

bool UiSharedAtStart() {
    return clickSound == Audio::kNoSound && clickGain == 1.0f && !operationHook && activeRects.empty() &&
           nextOrder == 1;
}

void UiButton::Click() {
    Audio::Play(clickSound, clickGain);
    if (onClick) onClick();
}

void UiSlider::SetValue(float v) {
    // A slider may run backwards, and std::clamp needs its bounds in order: with minValue 10 and
    // maxValue 0, 12 becomes 10.
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    if (v == value_) return;
    value_ = v;
    if (onValueChanged) onValueChanged();
}

void UiToggle::SetIsOn(bool on) {
    if (on == on_) return;
    on_ = on;
    if (onValueChanged) onValueChanged();
}

void UiInputField::SetText(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    if (onValueChanged) onValueChanged();
}

void UiDropdown::SetValue(int index) {
    // Without options the upper bound would be -1, below the lower bound of 0. With three options,
    // index 7 becomes 2.
    if (options.empty()) return;
    index = std::clamp(index, 0, static_cast<int>(options.size()) - 1);
    if (index == value_) return;
    value_ = index;
    if (onValueChanged) onValueChanged();
}

}  // namespace qd
