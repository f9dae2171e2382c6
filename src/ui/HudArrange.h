// Hands the battle HUD's elements to its layout pass (HudBoxes), in the order of who keeps their
// place: the scanner, the feed's lines, the touch controls, the target panel (which tries its other
// places when its own is taken), then the read-out and the messages, which move past them.
#pragma once

#include "platform/core/Object.h"

namespace qd {

class Radar;
class HitFeed;
class TargetPanel;

/// Call once from the ship's builder, after the touch controls are built under `touchRoot` (may be
/// null) and before the scene adds its battle-area warning.
void ArrangeHud(GameObject* hud, Radar& radar, HitFeed& feed, TargetPanel& panel, GameObject* touchRoot);

}  // namespace qd
