// The program's entry point is the engine's (platform/core/Main.cpp): main() there, which SDL turns
// into SDL_main where the platform starts the program itself (Android, Windows). It hands the command
// line to the one function the game defines.
#pragma once

namespace qd {

/// Runs the game with the process's command line; returns the exit status. Called once, from main(),
/// before anything else of the engine or the game has run.
int GameMain(int argc, char** argv);

}  // namespace qd
