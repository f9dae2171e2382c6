/*
 * Recolours the crosshair when the side under it changes. Start stores the images and their
 * original colours in two lists that share an index, so they must grow together. Update then asks
 * restingOn for a side and calls Tint only on a change. The crosshair reference must be set before
 * Start, or there are no parts and no mark to update.
 */
#include "ui/CrosshairTint.h"

#include <string_view>

#include "ui/HudPalette.h"

namespace qd {

void CrosshairTint::Start() {
    UiRect* rect = crosshair.Get();
    if (!rect) return;
    GameObject& cross = rect->Object();
    for (GameObject* child : cross.Children()) {
        if (std::string_view(child->Name()).ends_with("Shadow")) continue;
        if (UiImage* image = child->GetComponent<UiImage>()) {
            parts_.emplace_back(image);
            plain_.push_back(image->color);
        }
    }
    // Under the lower tick, in the player's side's colour.
    GameObject* node = UiNode("FriendlyMark", &cross, {0.5f, 0.0f}, {0.5f, 1.0f}, {0, -4}, {140, 26});
    auto& label = node->AddComponent<UiLabel>();
    label.text = kFriendly;
    label.fontSize = 20.0f;
    label.align = UiLabel::Align::Center;
    label.color = teamColors[static_cast<size_t>(ownTeam & 3)];
    HudPalette::Rim(label);
    node->SetActive(false);
    mark_ = &label;
}

void CrosshairTint::Tint(int team) {
    for (size_t i = 0; i < parts_.size(); ++i) {
        UiImage* image = parts_[i].Get();
        if (!image) continue;
        // Only red, green and blue change; each part keeps its own alpha. A number outside the
        // teams restores the stored colour.
        image->color = team >= 0 && team < kTeamCount
                           ? Vec4(Vec3(teamColors[static_cast<size_t>(team)]), plain_[i].a)
                           : plain_[i];
    }
    if (UiLabel* mark = mark_.Get()) mark->Object().SetActive(team == ownTeam);
}

void CrosshairTint::Update() {
    const int team = restingOn ? restingOn() : -1;
    if (team == shown_) return;
    shown_ = team;
    Tint(team);
}

}  // namespace qd
