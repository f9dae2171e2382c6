// The wedge's direction is the blow's direction in the camera's frame, flattened onto the screen: a
// shot from behind points down (turn about), one from the right points right. It is worked out again
// every pass, so it follows the view while it fades.
#include "ui/DamageCue.h"

#include <algorithm>

#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/render/Render.h"
#include "platform/storage/Storage.h"
#include "ui/HudShapes.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

constexpr float kRadius = 118.0f;  // reference pixels from the screen's middle to the wedge
constexpr float kWidth = 58.0f;
constexpr float kDepth = 20.0f;
constexpr Vec4 kWedge{1.0f, 0.18f, 0.12f, 0.9f};
constexpr Vec4 kFlash{0.9f, 0.05f, 0.02f, 0.28f};
constexpr Vec4 kWedgeFlash{1.0f, 0.75f, 0.55f, 0.85f};

}  // namespace

void DamageCue::Hit(Vec3 from, float share) {
    const double now = World::Get().TimeExact();
    const float length = glm::length(from);
    if (length > 1e-4f) {
        from_ = from / length;
        hitTime_ = now;
        share_ = share;
        if (share >= kFlashShare) wedgeFlashTime_ = now;
    }
    if (share >= kHeavyShare) {
        flashTime_ = now;
        if (shake && StoredInt(Keys::CameraShake) != 0) shake(std::clamp(share / 0.2f, 0.3f, 1.0f));
    }
}

bool DamageCue::Showing() const {
    return World::Get().TimeExact() - hitTime_ < kShown;
}

bool DamageCue::WedgeFlashing() const {
    return World::Get().TimeExact() - wedgeFlashTime_ < kWedgeFlashShown;
}

bool DamageCue::Flashing() const {
    return World::Get().TimeExact() - flashTime_ < kFlashShown;
}

void DamageCue::OnGui() {
    const double now = World::Get().TimeExact();
    const float width = static_cast<float>(Screen::Width()), height = static_cast<float>(Screen::Height());
    if (Flashing()) {
        Vec4 c = kFlash;
        c.a *= static_cast<float>(1.0 - (now - flashTime_) / kFlashShown);
        HudShapes::Box(Vec2(0.0f), Vec2(width, height), c);
    }
    const Camera* camera = Camera::Main();
    if (!Showing() || !camera) return;
    const GameObject& view = camera->Object();
    Vec2 d(glm::dot(from_, view.Right()), -glm::dot(from_, view.Up()));
    // Straight ahead or behind: the forward part decides, behind turns the wedge to the bottom.
    if (glm::length(d) < 0.2f)
        d = glm::dot(from_, view.Forward()) < 0.0f ? Vec2(0.0f, 1.0f) : Vec2(0.0f, -1.0f);
    screenDirection_ = glm::normalize(d);

    const float s = Screen::UiScale();
    const float fade = static_cast<float>(1.0 - (now - hitTime_) / kShown);
    const Vec2 centre(width * 0.5f, height * 0.5f);
    const Vec2 along = screenDirection_, side(-along.y, along.x);
    auto wedge = [&](float grow, Vec4 color) {
        const Vec2 tip = centre + along * ((kRadius + kDepth) * s + grow);
        const Vec2 base = centre + along * (kRadius * s - grow);
        const float half = (kWidth * 0.5f) * s * (0.7f + 0.3f * std::min(1.0f, share_ / kHeavyShare)) + grow;
        HudShapes::Quad(base + side * half, tip + side * (half * 0.35f), tip - side * (half * 0.35f),
                        base - side * half, color);
    };
    Vec4 outline = HudShapes::kOutline;
    outline.a *= fade;
    Vec4 color = kWedge;
    color.a *= fade;
    wedge(2.0f * s, outline);
    if (WedgeFlashing()) {
        // A bright halo round the wedge, gone in a moment.
        const float flash = static_cast<float>(1.0 - (now - wedgeFlashTime_) / kWedgeFlashShown);
        Vec4 glow = kWedgeFlash;
        glow.a *= flash;
        wedge((2.0f + 7.0f * flash) * s, glow);
    }
    wedge(0.0f, color);
}

}  // namespace qd
