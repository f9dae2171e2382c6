// main(), on the desktop and, through SDL_main (SDL.h renames main where the platform starts the
// program itself), on Android. The game's entry is GameMain.
#include <SDL.h>

#include "platform/core/GameMain.h"

int main(int argc, char** argv) {
    return qd::GameMain(argc, argv);
}
