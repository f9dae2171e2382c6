// Quadrant's entry point on the desktop (and, through SDL_main, on Android).
#include <SDL.h>

#include "app/App.h"

int main(int argc, char** argv) {
    return qd::RunApp(argc, argv);
}
