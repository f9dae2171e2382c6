// The program's entry point is the engine's (platform/sdl/Main.cpp): main() there, which SDL turns
// into SDL_main where the platform starts the program itself (Android, Windows). It hands the command
// line to the game's start, then calls the game's frame until the run is over (on the desktop in a
// loop; in a browser, which needs control back after every frame, from the page's animation frames),
// then the game's finish.
#pragma once

namespace qd {

/// The game's start-up with the process's command line. False when the run cannot start, with the
/// exit status in `*status` (the game has said why). Called once, from main(), before anything else
/// of the engine or the game has run.
bool GameStart(int argc, char** argv, int* status);
/// One frame of the game. False once the run is over; GameFrame is not called again after that.
bool GameFrame();
/// After the last frame: the game closes down and returns the exit status.
int GameFinish();

}  // namespace qd
