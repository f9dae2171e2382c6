// A fixture for the HUD's marks over the 3D view (edge arrows, the scanner, the battle area): a
// 1280 × 720 screen at UI scale 1, a main camera at the origin looking along +z, objects of a side,
// and one GUI pass on demand.
#pragma once

#include "TestSupport.h"
#include "platform/core/Screen.h"
#include "platform/gui/Gui.h"
#include "platform/render/Render.h"
#include "world/Vocabulary.h"

namespace qd::test {

class HudMarksTest : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        Screen::SetSize(1280, 720);
        Screen::SetUiScale(1.0f);
        GameObject* camera = world().Create("Camera");
        camera->SetTag(Tags::MainCamera);
        camera->AddComponent<Camera>();
    }
    /// An object of team number `team` at `at`.
    GameObject* TeamObject(const char* name, Vec3 at, int team) {
        GameObject* o = world().Create(name);
        o->SetTag(TeamTag(team));
        o->SetPosition(at);
        return o;
    }
    /// One GUI pass, as the window runs after a frame; its draws stay in Gui::Draws and Triangles.
    void GuiPass() {
        Gui::BeginPass();
        world().GuiPass();
    }
};

}  // namespace qd::test
