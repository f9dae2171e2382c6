// The game's fields in the web page's status (platform/sdl/Page.h): the player's ship and the
// stored record, for the page's script and the browser test.
#pragma once

namespace qd {

/// Registers the game's status fields; once, at start-up.
void RegisterPageStatus();

}  // namespace qd
