// The card that opens a battle: its name, what wins and what loses, in a few lines. It goes after a
// few seconds of play or at the player's first input (the input still flies the ship), and never
// shows over a replay, whose own controls must stay clear.
#pragma once

#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/gui/Ui.h"

namespace qd {

class Briefing : public Component {
  public:
    static constexpr double kShown = 7.0;  // seconds of game time at most

    struct Text {
        std::string_view title;
        std::string_view lines;  // what wins, then what loses
    };
    /// The card of a battle scene by its name (a battle the card does not know gets a general one).
    static Text For(std::string_view scene);

    /// Makes the card's nodes under `hud` (hidden until its creation step) and a Briefing for them.
    /// Called once by the HUD's builder.
    static Briefing& Build(GameObject* hud);

    ObjectRef card;          // the card's node, with its title and lines below it
    Ref<UiLabel> titleText;  // the battle's name
    Ref<UiLabel> bodyText;   // what wins, what loses

    /// Before the first frame: fills the card for the active scene and shows it, unless a replay is
    /// on screen. Must not rely on other objects' creation steps.
    void Start() override;
    /// Every frame: hides the card at the first input or when its time is up (or a replay comes on
    /// screen). Reads the input, never consumes it; allocates nothing.
    void Update() override;

    bool Showing() const;
    /// The card's rectangle on screen, for the HUD's layout (pixels from the bottom left; empty
    /// while hidden).
    UiRect::Box Bounds() const;

  private:
    void Hide();
    double shownAt_ = 0.0;
};

/// The player did something this frame: a key, a button, a stick or the mouse moved, a touch.
bool AnyPlayerInput();

}  // namespace qd
