// Interim: no window yet. Replaced by the SDL window and renderer.
#include <SDL.h>

#include "platform/Frontend.h"

namespace qd {

std::unique_ptr<Frontend> OpenFrontend(const FrontendOptions&, std::string* error) {
    *error = "no window support in this build";
    return nullptr;
}

std::string DefaultDataPath() {
    char* p = SDL_GetPrefPath("Quadrant", "Quadrant");
    if (!p) return "";
    std::string path(p);
    SDL_free(p);
    return path;
}

}  // namespace qd
