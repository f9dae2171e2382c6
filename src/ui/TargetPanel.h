// A fixed panel for the picked target, on screen or not: its name, its side, how far it is, its
// health and how fast it closes (or opens) the distance. While the panel shows a unit, the unit's own
// floating health bar stays hidden: the panel says the same, out of the crosshair's way.
#pragma once

#include <array>
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/gui/Ui.h"
#include "ui/TargetBrackets.h"
#include "world/Vocabulary.h"

namespace qd {

class StatusBar;

class TargetPanel : public Component {
  public:
    static constexpr size_t kLines = 4;  // name; side and distance; health; closing speed

    ObjectRef ship;                                      // distances and speeds are measured from it
    std::array<Vec4, kTeamCount> teamColors{};           // by team number
    std::function<GameObject*()> currentTarget;          // the selected weapon's target, or nullptr
    TargetBrackets::Reader read = nullptr;               // its side, health and name
    std::function<StatusBar*(GameObject&)> statusBarOf;  // its own floating bar, or nullptr

    /// Before the first frame: makes the panel, hidden, under the scanner.
    void Start() override;
    /// Every frame, also while paused: shows the target's lines, or hides the panel; the lines are
    /// rewritten only when they change. No allocation.
    void Update() override;

    bool Showing() const;
    const UiLabel* Line(size_t i) const { return lines_[i].Get(); }
    /// The panel's rect, for the HUD's layout pass.
    Ref<UiRect> Rect() const { return rect_; }
    /// The closing speed last shown, world units a second (negative while it draws away).
    float Closing() const { return closing_; }

  private:
    void Hide();
    void HideBarOf(GameObject* target);
    Ref<UiRect> rect_;
    std::array<Ref<UiLabel>, kLines> lines_;
    Ref<UiRect> healthFill_;
    ObjectRef barHiddenFor_;  // whose floating bar the panel hides now
    float closing_ = 0.0f;
};

}  // namespace qd
