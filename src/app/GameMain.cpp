// The game's side of the entry point: the engine's main() hands the command line over here.
#include "platform/core/GameMain.h"

#include "app/App.h"

int qd::GameMain(int argc, char** argv) {
    return RunApp(argc, argv);
}
