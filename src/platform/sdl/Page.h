// The web page's view of the game, for the page's own script and the browser test: a small JSON
// status read on demand (never built per frame). Only the browser build answers; elsewhere these do
// nothing.
#pragma once

#include <functional>
#include <string>

namespace qd::Page {

/// Adds the game's own fields to the status: called when the page asks, with `json` holding the
/// engine's fields so far and no closing brace; it appends `,"name":value` pairs. Must not change
/// the game.
void SetStatusFields(std::function<void(std::string* json)> fields);

/// The status as JSON: frames drawn, the scene, game time, the device pixel ratio, the drawn
/// buttons (name, label, box in canvas pixels) and labels, whether the renderer is up, the render
/// scale and the last scene's size in pixels, and the game's fields.
std::string Status();
/// No game fields set, as at start-up (tests, between cases).
void Reset();
bool AtStart();

}  // namespace qd::Page
