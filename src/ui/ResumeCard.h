// The card over a resumed match while it is played to its last frame: the whole screen dark, "Resuming
// the battle" and a progress bar of the frames played. It never touches the battle; it goes once the
// match is handed back.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/gui/Ui.h"

namespace qd {

class ResumeCard : public Component {
  public:
    // --- set by the builder ----------------------------------------------------------------------------
    Ref<UiRect> fill;      // the bar's filled part, stretched from its left end
    Ref<UiLabel> counter;  // "1:12 of 3:40"

    /// Every frame: the bar follows the frames played; the card removes itself once the match is
    /// handed back. Must not touch any other object.
    void Update() override;
    /// Every GUI pass: the same, for the frames stepped since (several per displayed frame).
    void OnGui() override;
    /// The bar and the counter as the playback stands; the card's removal once it is over.
    void Show();

  private:
    bool leaving_ = false;
};

/// Builds the card over the battle scene just built (the resume card builder).
void BuildResumeCard();

}  // namespace qd
