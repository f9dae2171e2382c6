// The page's status: built when the page's script calls quadrant_status(), from what the last frame
// drew. The browser's pixel ratio turns canvas pixels into the page's CSS pixels.
#include "platform/sdl/Page.h"

#include <cstdio>

#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/gui/GuiBackend.h"
#include "platform/gui/PageKeyboard.h"
#include "platform/gui/Ui.h"
#include "platform/input/Input.h"
#include "platform/render/RenderScale.h"
#include "platform/render/Renderer.h"
#include "platform/storage/Events.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace qd::Page {
namespace {

// Empty means the game adds no fields; Status tests for that, since calling an empty std::function
// throws.
std::function<void(std::string*)> gameFields;

}  // namespace

// Holds one callback at a time: a second call replaces the first, and passing an empty function
// has the same effect as Reset.
void SetStatusFields(std::function<void(std::string* json)> fields) {
    gameFields = std::move(fields);
}

void Reset() {
    gameFields = nullptr;
}

bool AtStart() {
    return !gameFields;
}

// Builds one JSON object by appending text in order. Each piece after the frame count brings its
// own leading comma, so a new field can go between two pieces without touching its neighbours.
std::string Status() {
    World& world = World::Get();
    std::string json = "{\"frames\":" + std::to_string(world.FrameCount());
    json += ",\"scene\":";
    Events::AppendJsonString(&json, world.ActiveScene());
    // Shared by the numeric pieces below. snprintf cuts a piece off after 63 characters, which
    // would break the JSON, so a longer format needs a larger buffer.
    char number[64];
    std::snprintf(number, sizeof number, ",\"time\":%.4f,\"timeScale\":%g", world.TimeExact(),
                  static_cast<double>(world.TimeScale()));
    json += number;
#ifdef __EMSCRIPTEN__
    std::snprintf(number, sizeof number, ",\"pixelRatio\":%g", emscripten_get_device_pixel_ratio());
#else
    std::snprintf(number, sizeof number, ",\"pixelRatio\":1");
#endif
    json += number;
    json +=
        ",\"width\":" + std::to_string(Screen::Width()) + ",\"height\":" + std::to_string(Screen::Height());
    json += std::string(",\"rendererReady\":") + (Renderer::Ready() ? "true" : "false");
    std::snprintf(number, sizeof number, ",\"renderScale\":%.4f,\"sceneWidth\":%d,\"sceneHeight\":%d",
                  static_cast<double>(RenderScale::Chooser().Scale()), Renderer::LastSceneWidth(),
                  Renderer::LastSceneHeight());
    json += number;
    json += std::string(",\"mousePresent\":") + (Input::MousePresent() ? "true" : "false");
    json += ",\"buttons\":[";
    bool first = true;
    for (const GuiBackend::HitRect& r : GuiBackend::HitRects()) {
        const GameObject* o = r.object.Get();
        // Null when the object is gone, the rectangle is not marked as a button, or the component
        // is missing; all three are skipped alike.
        const UiButton* b = o && r.button ? o->GetComponent<UiButton>() : nullptr;
        if (!b || !o->ActiveInHierarchy()) continue;
        // The comma goes before an entry and only once one has been written, so skipped rectangles
        // leave no gap: A, skipped, B gives A,B.
        if (!first) json += ',';
        first = false;
        json += "{\"name\":";
        Events::AppendJsonString(&json, o->Name());
        json += ",\"label\":";
        Events::AppendJsonString(&json, b->label);
        // The format ends with the entry's closing brace; a box from 10, 20 to 110.5, 60 ends in
        // "x1":110.5,"y1":60.0}.
        std::snprintf(number, sizeof number, ",\"x0\":%.1f,\"y0\":%.1f,\"x1\":%.1f,\"y1\":%.1f}",
                      static_cast<double>(r.min.x), static_cast<double>(r.min.y),
                      static_cast<double>(r.max.x), static_cast<double>(r.max.y));
        json += number;
    }
    json += "],\"fields\":[";
    // Each array starts its own comma count; without this reset a leading comma would follow the
    // bracket.
    first = true;
    for (const GuiBackend::HitRect& r : GuiBackend::HitRects()) {
        const GameObject* o = r.object.Get();
        if (!o || !o->GetComponent<UiInputField>() || !o->ActiveInHierarchy()) continue;
        if (!first) json += ',';
        first = false;
        json += "{\"name\":";
        Events::AppendJsonString(&json, o->Name());
        std::snprintf(number, sizeof number, ",\"x0\":%.1f,\"y0\":%.1f,\"x1\":%.1f,\"y1\":%.1f}",
                      static_cast<double>(r.min.x), static_cast<double>(r.min.y),
                      static_cast<double>(r.max.x), static_cast<double>(r.max.y));
        json += number;
    }
    json += "],\"labels\":[";
    first = true;
    // Labels come from the live objects, not the hit rectangles, so they carry text but no box.
    for (GameObject* o : world.LiveObjects()) {
        const UiLabel* l = o->IsPrototype() ? nullptr : o->GetComponent<UiLabel>();
        if (!l || !o->ActiveInHierarchy() || l->Text().empty()) continue;
        if (!first) json += ',';
        first = false;
        Events::AppendJsonString(&json, l->Text());
    }
    json += ']';
    // The keyboard key is written either way, as an object while a field is being edited and as
    // null otherwise, so a reader can test its value.
    if (const GameObject* field = PageKeyboard::Editing()) {
        const UiInputField* f = field->GetComponent<UiInputField>();
        json += ",\"keyboard\":{\"field\":";
        Events::AppendJsonString(&json, field->Name());
        json += ",\"text\":";
        Events::AppendJsonString(&json, f ? f->Text() : std::string());
        json += '}';
    } else {
        json += ",\"keyboard\":null";
    }
    // Runs last, just before the closing brace, so what the game appends lands inside the same
    // object.
    if (gameFields) gameFields(&json);
    json += '}';
    return json;
}

}  // namespace qd::Page

#ifdef __EMSCRIPTEN__
// Called by the page's script: the status as a C string, valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quadrant_status() {
    // Static so that the characters outlive the return; a local string would be destroyed and
    // leave the script a dangling pointer.
    static std::string text;
    text = qd::Page::Status();
    return text.c_str();
}
#endif
