// Quadrant's entry point on the desktop (and, through SDL_main, on Android). In the browser a page
// must hand control back after every frame, so the browser calls the frame instead of a loop.
#include <SDL.h>

#include "app/App.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

namespace {
void BrowserFrame() {
    if (qd::AppFrame()) return;
    emscripten_cancel_main_loop();
    qd::FinishApp();
}
}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    if (!qd::StartApp(argc, argv, &status)) return status;
    emscripten_set_main_loop(BrowserFrame, 0, 0);  // every animation frame; main returns at once
    return 0;
}
#else
int main(int argc, char** argv) {
    return qd::RunApp(argc, argv);
}
#endif
