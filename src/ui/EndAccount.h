// The end screen's account of the match, in a block of its own beside the end panel (the panel's
// own end text stays as it is): what destroyed the ship, the match's time, the kills by kind, shots
// and hits with the accuracy, captures, damage dealt and taken. Under the panel's end text, on a line
// of its own, the stored record and how it was made ("Best 610, set on Hard, unit cap 5"), which may
// be another match's.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/gui/Ui.h"
#include "world/Account.h"

namespace qd {

class EndAccount : public Component {
  public:
    static constexpr float kWidth = 320.0f;  // reference pixels; the block sits right of the panel

    ObjectRef block;           // the account's panel, shown with the end screen only
    Ref<UiLabel> causeText;    // what destroyed the ship ("" when it was not)
    Ref<UiLabel> accountText;  // the account's lines
    Ref<UiLabel> recordText;   // in the end panel, under its end text

    /// Makes the block beside `panel` (the HUD's pause and end panel, `panelWidth` wide, centred)
    /// and the record line inside it, and an EndAccount for them on `hud`. Called once by the HUD's
    /// builder.
    static EndAccount& Build(GameObject* hud, GameObject* panel, float panelWidth);

    /// Before the first frame: hides the block and blanks the record line.
    void Start() override;

    /// The end screen came up: fills the block from the match's account and the record line from
    /// the stored record `record`. Called by the HUD as it shows the end screen.
    void ShowEnd(int record);
    /// The pause panel came up or went: no account, no record line.
    void Hide();

    /// The account's lines for a summary (time, kills by kind, shots, captures, damage).
    static std::string AccountLines(const Account::Summary& account);
    /// The record's line: "Best 610, set on Hard, unit cap 5", "Best 610" when its making is not
    /// known, "" with no record.
    static std::string RecordLine(int record);
    /// "3:05".
    static std::string Clock(double seconds);

    bool Showing() const;
    /// The block's rectangle on screen, for the HUD's layout (pixels from the bottom left; empty
    /// while hidden).
    UiRect::Box Bounds() const;
};

}  // namespace qd
