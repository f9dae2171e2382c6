// The battle HUD built in code: the object tagged "UserInterface" with its UserInterface component,
// the match it shows, and every control it drives, laid out for a landscape phone as well as a
// desktop window.
#pragma once

#include "platform/core/Object.h"

namespace qd {

/// Builds the HUD object (tagged "UserInterface") with the score, health bar, weapon label, target
/// read-out, messages, crosshair, hidden gamepad icon, an on-screen pause button and the pause
/// panel, all wired to its UserInterface component, and the Match beside it (the pause panel's
/// buttons drive the match). Call once from a battle scene builder.
GameObject* BuildHud();

}  // namespace qd
