#include "platform/gui/PageKeyboard.h"

#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace qd::PageKeyboard {
namespace {

constexpr size_t kMaxTextBytes = 256;  // as the page's input allows

struct State {
    bool inUse = false;
    ObjectRef field;         // the field the page's input is open on
    bool drawn = false;      // that field was drawn this frame
    bool changed = false;    // the page sent a new text, not yet handed to the field
    bool submitted = false;  // the page sent Enter, not yet handed to the field
    bool closed = false;     // the page closed its input: the field lets go after its next draw
    std::string text;        // the page's text
    std::string shown;       // the text the page's input holds, as far as the game knows
} state;

// The page's input element (the page's script keeps it): opened with a field's text, its text
// replaced, closed.
#ifdef __EMSCRIPTEN__
EM_JS(void, PageOpenJs, (const char* text), {
    if (Module.quadrantKeyboard) Module.quadrantKeyboard.open(UTF8ToString(text));
});
EM_JS(void, PageSetJs, (const char* text), {
    if (Module.quadrantKeyboard) Module.quadrantKeyboard.set(UTF8ToString(text));
});
EM_JS(void, PageCloseJs, (), {
    if (Module.quadrantKeyboard) Module.quadrantKeyboard.close();
});
void PageOpen(const std::string& text) {
    PageOpenJs(text.c_str());
}
void PageSet(const std::string& text) {
    PageSetJs(text.c_str());
}
void PageClose() {
    PageCloseJs();
}
#else
void PageOpen(const std::string&) {}
void PageSet(const std::string&) {}
void PageClose() {}
#endif

}  // namespace

void SetInUse(bool inUse) {
    state.inUse = inUse;
}

bool InUse() {
    return state.inUse;
}

FieldNews DrawField(const GameObject& field, const std::string& current, bool tapped, std::string* text) {
    FieldNews news;
    if (!state.inUse) return news;
    if (tapped && (state.field.Get() != &field || state.closed)) {
        state.field = field.Ref();
        state.changed = state.submitted = state.closed = false;
        state.shown = current;
        PageOpen(current);
    }
    if (state.field.Get() != &field) return news;
    state.drawn = true;
    news.editing = true;
    if (state.changed) {
        state.changed = false;
        if (state.text != current) {
            *text = state.text;
            news.changed = true;
        }
    } else if (current != state.shown) {
        // The game changed the field itself (a cheat taken clears it): the page's input follows.
        state.shown = current;
        PageSet(current);
    }
    if (state.submitted) {
        state.submitted = false;
        news.submitted = true;
    }
    return news;
}

void EndFrame() {
    if (state.field && !state.drawn && !state.closed) PageClose();
    if (!state.field || !state.drawn || state.closed) {
        state.field = ObjectRef();
        state.changed = state.submitted = state.closed = false;
    }
    state.drawn = false;
}

void PageChanged(std::string text) {
    if (!state.field) return;
    if (text.size() > kMaxTextBytes) text.resize(kMaxTextBytes);
    state.text = std::move(text);
    state.shown = state.text;
    state.changed = true;
}

void PageSubmitted() {
    if (state.field) state.submitted = true;
}

void PageClosed() {
    // A text or Enter the page sent just before it closed is still handed over at the next draw.
    if (state.field) state.closed = true;
}

const GameObject* Editing() {
    return state.field.Get();
}

void Reset() {
    state = State{};
}

bool AtStart() {
    return !state.inUse && !state.field && !state.changed && !state.submitted && !state.closed;
}

}  // namespace qd::PageKeyboard

#ifdef __EMSCRIPTEN__
// The page's script hands its input's events over here (platform/gui/PageKeyboard.h).
namespace {
std::string pageBuffer;
}
extern "C" EMSCRIPTEN_KEEPALIVE char* quadrant_keyboard_buffer(int bytes) {
    pageBuffer.assign(static_cast<size_t>(bytes > 0 ? bytes : 0) + 1, '\0');
    return pageBuffer.data();
}
extern "C" EMSCRIPTEN_KEEPALIVE void quadrant_keyboard_changed() {
    qd::PageKeyboard::PageChanged(std::string(pageBuffer.c_str()));
}
extern "C" EMSCRIPTEN_KEEPALIVE void quadrant_keyboard_submitted() {
    qd::PageKeyboard::PageSubmitted();
}
extern "C" EMSCRIPTEN_KEEPALIVE void quadrant_keyboard_closed() {
    qd::PageKeyboard::PageClosed();
}
#endif
