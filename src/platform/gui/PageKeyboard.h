// Text fields on a touch screen in a browser: the canvas has nothing a phone can type into, so a tap on
// a field focuses the page's own hidden input element instead, which brings up the phone's keyboard;
// what is typed there is handed to the field, Enter submits it, and a tap elsewhere closes it. On
// every other platform fields are edited by the GUI itself (with SDL's text input, which opens the
// keyboard on Android), and nothing here is in use.
#pragma once

#include <string>

#include "platform/core/Object.h"

namespace qd::PageKeyboard {

/// Set by the window when it opens: true on a browser page played by touch. Off by default.
void SetInUse(bool inUse);
bool InUse();

/// What the page did to a field since it was last drawn.
struct FieldNews {
    bool editing = false;    // the page's input is open on this field
    bool changed = false;    // `*text` holds the field's new text
    bool submitted = false;  // Enter (the keyboard's done key) was pressed
};
/// Called by the control drawing for every field it draws while in use, once per frame; `tapped`
/// when the player tapped the field this frame (the page's input then opens on it, with its text).
/// Must not change the field: the caller queues its change and submit like any other operation.
FieldNews DrawField(const GameObject& field, const std::string& current, bool tapped, std::string* text);
/// After the controls are drawn: the page's input closes when its field was not drawn this frame
/// (hidden, destroyed, another scene).
void EndFrame();

/// The page's side (its input element's events): the whole text now, Enter, and the input closed
/// (a tap elsewhere, the keyboard dismissed).
void PageChanged(std::string text);
void PageSubmitted();
void PageClosed();

/// The field the page's input is open on (none when closed).
const GameObject* Editing();

/// Start-of-process state: not in use, nothing open. Tests, between cases.
void Reset();
bool AtStart();

}  // namespace qd::PageKeyboard
