// The HUD's one layout pass: every element's rectangle on screen in one list, so nothing the HUD
// shows lies over anything else.
//
// How an element takes part (any HUD component, in its Start or at build time):
//   - a UI control (a label, an image, a panel): `AddRect("Name", rect)`. A label counts by the box
//     its text covers, not its whole rect. An element that may move out of the way says how, in a
//     `Give`: `spots`, other places to try in turn when its own is taken, and `nudges`, directions in
//     GUI pixels (y down: (0, 1) moves it down past what it meets) tried in turn from each place;
//     with `drop` it is hidden while no place is free (a feed line), else it stays where it is.
//   - something drawn in the GUI pass that stays put (the scanner's disc): `Add("Name", boxOf)`,
//     with a function that gives its box now, or false while it is not shown.
//   - a cover (the pause and end panel, the replay bar): `Kind::Cover`. While a cover shows, the
//     fixed elements under it are hidden and no mark is drawn on it.
// Elements are laid out in the order they were added: an earlier one keeps its place, a later one
// moves as its Give says; nothing moves onto the crosshair or off the screen.
//
// Marks over the view (brackets, arrows, the hit marker) ask as they draw: `Claim("Name", box)`
// draws only when the box is free of every fixed element, every cover and every mark claimed before
// it this pass; `ShortOf` pulls an edge arrow in toward the centre until it is clear.
//
// The pass runs first of the HUD's GUI steps (the component is added first); its list stays until the
// next pass, for tests and tools. No allocation once the lists have grown.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/gui/Ui.h"

namespace qd {

class HudBoxes : public Component {
  public:
    struct Box {
        Vec2 min{0.0f}, max{0.0f};  // GUI pixels, y down
        bool Overlaps(const Box& o) const {
            return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
        }
        bool Empty() const { return !(max.x > min.x && max.y > min.y); }
    };
    enum class Kind : uint8_t { Fixed, Cover, Mark };
    struct Entry {
        std::string_view name;
        Box box;
        Kind kind = Kind::Fixed;
    };
    /// Another place for an element: its rect's anchor, pivot and offset there.
    struct Spot {
        Vec2 anchor, pivot, offset;
    };
    using BoxOf = std::function<bool(Box*)>;
    /// How an element makes way; see the header's comment.
    struct Give {
        std::vector<Vec2> nudges;
        std::vector<Spot> spots;
        bool drop;  // {} makes it false
    };

    // The crosshair's parts, the lead pip and the lock's frame: entered as marks at every pass.
    Ref<UiRect> crosshair;
    ObjectRef leadPip, lockMark;

    /// Something the HUD draws that stays put; `box` gives its box now, false while it is not shown.
    void Add(std::string_view name, BoxOf box, Kind kind = Kind::Fixed);
    /// A UI control, while active; see the header's comment for `give`.
    void AddRect(std::string_view name, Ref<UiRect> rect, Kind kind = Kind::Fixed, Give give = {});
    /// As AddRect, laid out just before the element named `before` (at the end when there is none): for
    /// an element built late that must keep its place ahead of one that may give way.
    void AddRectBefore(std::string_view before, std::string_view name, Ref<UiRect> rect,
                       Kind kind = Kind::Fixed, Give give = {});
    /// The same for a control its component makes at its creation step (or later): `find` gives it,
    /// or nullptr while it is not there, and is asked at each pass until it gives one.
    void AddRect(std::string_view name, std::function<UiRect*()> find, Kind kind = Kind::Fixed,
                 Give give = {});

    /// The HUD's read-out and messages, which move past everything added before them: call once the
    /// battle's fixed elements are in.
    void AddLate(GameObject* hud);

    /// Before the first frame: nothing.
    void Start() override {}
    /// In the GUI pass, first of the HUD's: lays out the fixed elements and the covers, hides what a
    /// cover lies over, and enters the crosshair's marks. No allocation once grown.
    void OnGui() override;
    /// The same pass, for tests and tools.
    void Layout();

    /// Whether a mark's box is free of every fixed element, cover and mark claimed so far.
    bool Free(const Box& box) const;
    /// Claims a mark's box when it is free; false (draw nothing) when it is not.
    bool Claim(std::string_view name, const Box& box);
    /// Enters a mark that is drawn whatever else is there (the crosshair's own parts).
    void Mark(std::string_view name, const Box& box);
    /// Whether a cover (an open panel, the replay bar) shows now.
    bool CoverShown() const { return coverShown_; }
    /// Whether a cover lies over a box: an element drawn in the GUI pass hides itself then.
    bool UnderCover(const Box& box) const;
    /// An edge arrow of `half` pixels round `at`, on the line from `centre`: pulled in toward the
    /// centre until its box is clear of every fixed element and cover.
    Vec2 ShortOf(Vec2 centre, Vec2 at, float half) const;

    /// Everything of the last pass: fixed elements and covers first, then the marks as claimed.
    std::span<const Entry> Entries() const { return entries_; }

    /// The box a label's text covers (from its font size, lines and characters), GUI pixels.
    static Box TextBox(const UiLabel& label);
    /// A rect's box, GUI pixels.
    static Box RectBox(const UiRect& rect);
    /// Whether a box lies over any drawn part (not a shadow) of a mark made of parts (the crosshair).
    static bool OverParts(const GameObject& mark, const Box& box);
    /// The HUD's layout pass (on the object tagged "UserInterface"), or nullptr.
    static HudBoxes* Main();

  private:
    struct Element {
        std::string_view name;
        Kind kind = Kind::Fixed;
        BoxOf box;
        Ref<UiRect> rect;
        std::function<UiRect*()> find;
        Give give{};
        Spot home{};  // the rect's own place, taken at the first pass
        bool homeTaken = false;
        bool hiddenByCover = false;
        bool dropped = false;  // hidden: no place was free
    };
    static bool Current(Element& e, Box* box);
    bool Place(Element& e, Box* box);
    std::vector<Element> elements_;
    std::vector<Entry> entries_;
    size_t placed_ = 0;  // entries_ [0, placed_) are fixed elements and covers
    bool coverShown_ = false;
    bool crosshairHidden_ = false;  // by a cover
};

/// Adds the layout pass to the HUD object and enters the HUD's own controls (score, health bar,
/// weapon line, read-out, messages, pause button, gamepad icon, the pause panel as a cover). Call
/// once from the HUD's builder, before any other component is added to the object.
HudBoxes& AddHudBoxes(GameObject* hud);

}  // namespace qd
