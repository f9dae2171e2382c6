// The lines are written with snprintf into a fixed buffer and copied into the label's own string
// only when they differ, which keeps its storage from frame to frame.
#include "ui/TargetPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/physics/Physics.h"
#include "ui/HudPalette.h"
#include "world/StatusBar.h"

namespace qd {
namespace {

constexpr Vec2 kSize{250.0f, 126.0f};  // reference pixels
constexpr float kPad = 10.0f;
constexpr Vec4 kBarBack{0.0f, 0.0f, 0.0f, 0.8f};
constexpr Vec4 kHealthColor{0.35f, 0.95f, 0.45f, 1.0f};

/// The velocity of an object's body, or of the nearest ancestor's (a hard point rides its carrier).
Vec3 BodyVelocity(const GameObject& object) {
    // The walk starts at the object itself, so its own body wins over a carrier's.
    for (const GameObject* o = &object; o; o = o->Parent()) {
        if (const RigidBody* body = o->GetComponent<RigidBody>()) return body->Velocity();
    }
    // With no body anywhere up the chain the object counts as standing still, and only the ship's
    // own motion then makes a closing speed.
    return Vec3(0.0f);
}

// The colour is set on each call, outside the text check, because two targets can share a name and
// yet belong to different sides.
void Write(const Ref<UiLabel>& label, const char* text, Vec4 color) {
    UiLabel* l = label.Get();
    if (!l) return;
    if (l->text != text) l->text.assign(text);
    l->color = color;
}

}  // namespace

void TargetPanel::Start() {
    GameObject* panel = UiNode("TargetPanel", &Object(), {0, 1}, {0, 1}, {24, -300}, kSize);
    auto& back = panel->AddComponent<UiPanel>();
    back.rounding = 8.0f;
    rect_ = panel->GetComponent<UiRect>();
    const float sizes[kLines] = {24.0f, 20.0f, 20.0f, 20.0f};
    // Lines stack downward by font size plus 7: the tops fall at -8, -39, -66 and -93. The health
    // line, 24 high from -66, is thus centred on -78, the bar's y below; a changed font size means
    // moving the bar too.
    float y = -kPad + 2.0f;
    for (size_t i = 0; i < kLines; ++i) {
        // The health line leaves room on its left for the bar.
        const float left = i == 2 ? kPad + 96.0f : kPad;
        GameObject* node = UiNode("TargetPanelLine", panel, {0, 1}, {0, 1}, {left, y},
                                  {kSize.x - left - kPad, sizes[i] + 4.0f});
        auto& label = node->AddComponent<UiLabel>();
        label.fontSize = sizes[i];
        label.color = HudPalette::kText;
        label.text.reserve(48);
        lines_[i] = &label;
        y -= sizes[i] + 4.0f + 3.0f;
    }
    GameObject* bar = UiNode("TargetHealthBack", panel, {0, 1}, {0, 0.5f}, {kPad, -78}, {88, 10});
    bar->AddComponent<UiImage>().color = kBarBack;
    // One pixel of the backing shows all round. The fill is held by its left edge, so the scale.x
    // that Update sets empties it from the right.
    GameObject* fill = UiNode("TargetHealthFill", bar, {0, 0.5f}, {0, 0.5f}, {1, 0}, {86, 8});
    fill->AddComponent<UiImage>().color = kHealthColor;
    healthFill_ = fill->GetComponent<UiRect>();
    panel->SetActive(false);
}

bool TargetPanel::Showing() const {
    const UiRect* r = rect_.Get();
    return r && r->Object().ActiveSelf();
}

void TargetPanel::Hide() {
    HideBarOf(nullptr);
    if (UiRect* r = rect_.Get(); r && r->Object().ActiveSelf()) r->Object().SetActive(false);
}

// At most one unit's bar is hidden at a time: the former unit gets its bar back before the new one
// loses its own. An unchanged target returns at once, so calling this every frame costs no bar
// look-up.
void TargetPanel::HideBarOf(GameObject* target) {
    GameObject* before = barHiddenFor_.Get();
    if (before == target) return;
    if (before && statusBarOf) {
        if (StatusBar* bar = statusBarOf(*before)) bar->SetHidden(false);
    }
    barHiddenFor_ = ObjectRef(target);
    if (target && statusBarOf) {
        if (StatusBar* bar = statusBarOf(*target)) bar->SetHidden(true);
    }
}

void TargetPanel::Update() {
    GameObject* target = currentTarget ? currentTarget() : nullptr;
    const GameObject* self = ship.Get();
    TargetBrackets::Reading reading;
    // The reader comes last, since it needs a live target and fills the reading used below.
    if (!target || !self || !self->ActiveInHierarchy() || !target->ActiveInHierarchy() ||
        target->IsDestroying() || !read || !read(*target, &reading)) {
        Hide();
        return;
    }
    UiRect* r = rect_.Get();
    // Without a panel the unit keeps its floating bar, so this check must stay ahead of HideBarOf.
    if (!r) return;
    if (!r->Object().ActiveSelf()) r->Object().SetActive(true);
    HideBarOf(target);

    const Vec3 offset = target->Position() - self->Position();
    const float distance = glm::length(offset);
    // Closing: how fast the distance shrinks, from the two bodies' velocities.
    const Vec3 relative = BodyVelocity(*target) - BodyVelocity(*self);
    // Example: a target straight ahead flies away at 10 while the ship follows at 30; the relative
    // velocity along the offset is -20, so closing is +20. At almost no distance there is no
    // direction to divide out, hence 0.
    closing_ = distance > 1e-3f ? -glm::dot(relative, offset / distance) : 0.0f;

    const Vec4 color = HudPalette::TeamColor(reading.team);
    char line[64];
    // The precision argument bounds the read, as a string_view need not end in a null; names
    // beyond 63 characters are cut.
    std::snprintf(line, sizeof line, "%.*s", static_cast<int>(reading.name.size()), reading.name.data());
    Write(lines_[0], line, color);
    const std::string_view team = TeamName(reading.team);
    std::snprintf(line, sizeof line, "%.*s  %.0f m", static_cast<int>(team.size()), team.data(),
                  static_cast<double>(distance));
    Write(lines_[1], line, HudPalette::kText);
    // A negative reading, for no health, is drawn as 0, and anything above 1 as full.
    const float health = reading.health >= 0.0f ? std::clamp(reading.health, 0.0f, 1.0f) : 0.0f;
    std::snprintf(line, sizeof line, "Health %d%%", static_cast<int>(std::lround(health * 100.0f)));
    Write(lines_[2], line, HudPalette::kText);
    if (UiRect* fill = healthFill_.Get()) fill->scale.x = health;
    // The word carries the sign and the number the size: -12.6 gives "Opening 13 m/s", and exactly
    // 0 counts as closing.
    const int speed = static_cast<int>(std::lround(std::abs(closing_)));
    std::snprintf(line, sizeof line, "%s %d m/s", closing_ >= 0.0f ? "Closing" : "Opening", speed);
    Write(lines_[3], line, HudPalette::kText);
}

}  // namespace qd
