// main(), on the desktop and, through SDL_main (SDL.h renames main where the platform starts the
// program itself), on Android. In a browser a page must hand control back after every frame, so the
// browser calls the frame from its animation frames instead of a loop here.
#include <SDL.h>

#include "platform/core/GameMain.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

namespace {
// The page says in its own words that the game has ended or could not start (what the game printed
// on standard error goes with it): a page left black would say nothing.
EM_JS(void, TellPageJs, (int status, int refused), {
    if (Module.quadrantEnded) Module.quadrantEnded(status, refused);
});
void TellPage(int status, bool refused) {
    TellPageJs(status, refused ? 1 : 0);
}

void BrowserFrame() {
    if (qd::GameFrame()) return;
    emscripten_cancel_main_loop();
    TellPage(qd::GameFinish(), false);
}
}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    if (!qd::GameStart(argc, argv, &status)) {
        TellPage(status, true);
        return status;
    }
    emscripten_set_main_loop(BrowserFrame, 0, 0);  // every animation frame; main returns at once
    return 0;
}
#else
int main(int argc, char** argv) {
    int status = 0;
    if (!qd::GameStart(argc, argv, &status)) return status;
    while (qd::GameFrame()) {
    }
    return qd::GameFinish();
}
#endif
