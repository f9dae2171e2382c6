// Corner brackets round the current target in its side's colour, and under them its side, its
// distance and its health; and, while the crosshair rests on a drone builder, brackets round the
// builder with the side that holds it and how near it is to being captured. Brackets are for
// enemies: a target of the player's own side (the aiming ray rests on allies too) gets a small
// marker with its name instead, and an own factory the marker with its line. In touch play a tap on
// the target's brackets moves on to the next target.
#pragma once

#include <array>
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/gui/Ui.h"
#include "world/Vocabulary.h"

namespace qd {

class TargetBrackets : public Component {
  public:
    /// What the HUD knows of a bracketed object.
    struct Reading {
        int team = -1;          // its side, or -1
        float health = -1.0f;   // health left as a fraction of its start, or < 0 when it has none
        float capture = -1.0f;  // a builder: how near to being captured (0 just taken, 1 falling), else < 0
        float radius = 4.0f;    // world units the brackets frame round its centre
        std::string_view name;  // what it is ("Dart fighter"), for an ally's marker
    };
    /// Fills `reading` for an object; false for something that gets no brackets. Runs in the GUI
    /// pass; must not change anything.
    using Reader = bool (*)(const GameObject& object, Reading* reading);

    /// One set of brackets as last drawn.
    struct Frame {
        bool shown = false;
        Vec2 centre{0.0f};   // GUI pixels from the top left
        float half = 0.0f;   // half the side, GUI pixels (an ally's marker: half its size)
        bool ally = false;   // of the player's side: a marker, no brackets
        bool drawn = false;  // the brackets (or marker) were drawn: nothing else of the HUD was there
        Reading reading;
    };

    ObjectRef ship;                              // distances are measured from it
    int ownTeam = 0;                             // the player's side: its objects get a marker
    std::array<Vec4, kTeamCount> teamColors{};   // by team number
    std::function<GameObject*()> currentTarget;  // the selected weapon's target, or nullptr
    std::function<GameObject*()> lookedAt;       // a builder the crosshair rests on now, or nullptr
    Reader read = nullptr;
    std::function<void()> onTap;  // a tap on the target's brackets (touch play)

    /// Before the first frame: makes the two read-out labels and the target's tap area.
    void Start() override;
    /// In the GUI pass (also while paused): places the brackets from the main camera, draws them and
    /// writes the labels under them (reusing the labels' text storage); no allocation.
    void OnGui() override;

    const Frame& TargetFrame() const { return frames_[0]; }
    const Frame& BuilderFrame() const { return frames_[1]; }
    const UiLabel* TargetLabel() const { return labels_[0].Get(); }
    const UiLabel* BuilderLabel() const { return labels_[1].Get(); }

  private:
    void Place(size_t which, GameObject* object);
    std::array<Frame, 2> frames_{};
    std::array<Ref<UiLabel>, 2> labels_;
    ObjectRef tapArea_;
};

}  // namespace qd
