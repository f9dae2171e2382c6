// The strip under the main menu's panel: "Training" (first for a new pilot, marked once finished) and,
// when a match was cut off (the app killed, the window closed mid-fight), "Resume the battle" with
// what that match was. Shown only with the main panel (the cheat strip takes its place when open).
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/gui/Ui.h"

namespace qd {

class MenuOffers : public Component {
  public:
    // --- set by the builder ----------------------------------------------------------------------------
    ObjectRef strip;        // shown with the main panel
    ObjectRef mainPanel;    // the menu's main panel
    ObjectRef cheatPanel;   // the cheat strip, which sits where this one does
    ObjectRef resumeGroup;  // the resume button and its line, shown while a match can be resumed
    Ref<UiLabel> resumeText;
    Ref<UiButton> trainingButton;
    Ref<UiLabel> trainingText;

    /// Every frame: shows the strip with the main panel and the resume offer while there is one.
    /// Must not write settings.
    void Update() override;

    /// "Resume the battle": the cut-off match is played to where it stopped, then handed back.
    void ResumeClick();
    /// "Training": the guided flight.
    void TrainingClick();

    /// The lines beside the resume button: "Asteroid Field" over "2:31 · score 120".
    static std::string ResumeLine(const std::string& scene, double seconds, int32_t score);

    /// The strip as things stand now (also right after it is built).
    void Show();

  private:
    bool shownOffer_ = false;
    std::string shownLine_;
    int shownTraining_ = -1;
};

/// Builds the strip under the main panel of the menu scene; its MenuOffers sits on `root` (the
/// menu's controller, always active).
void BuildMenuOffers(GameObject* root, ObjectRef mainPanel, ObjectRef cheatPanel);

}  // namespace qd
