// The game's side of the entry point: the engine's main() hands the command line over here, then
// calls the frame until the run is over.
#include "platform/core/GameMain.h"

#include "app/App.h"

bool qd::GameStart(int argc, char** argv, int* status) {
    return StartApp(argc, argv, status);
}

bool qd::GameFrame() {
    return AppFrame();
}

int qd::GameFinish() {
    return FinishApp();
}
