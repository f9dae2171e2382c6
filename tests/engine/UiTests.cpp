// UI controls: setting a value by code raises the change event once per change; operating a control
// by mouse, touch or gamepad in a real (offscreen) frame calls the same setters, so handlers run.
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

#include "OffscreenSupport.h"
#include "platform/gui/PageKeyboard.h"
#include "platform/gui/Ui.h"
#include "scenes/Scenes.h"
#include "ui/MainMenu.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

// --- set by code ---------------------------------------------------------------------------------

class UiCodeTest : public WorldTest {};

TEST_F(UiCodeTest, SliderClampsRoundsAndRaisesOnlyOnChange) {
    auto& s = world().Create("S")->AddComponent<UiSlider>();
    s.minValue = 0.0f;
    s.maxValue = 2.0f;
    int events = 0;
    s.onValueChanged = [&] { ++events; };
    struct Case {
        float set, expect;
        int events;
    } cases[] = {{0.5f, 0.5f, 1}, {0.5f, 0.5f, 1}, {5.0f, 2.0f, 2}, {9.0f, 2.0f, 2}, {-1.0f, 0.0f, 3}};
    for (const Case& c : cases) {
        s.SetValue(c.set);
        EXPECT_FLOAT_EQ(s.Value(), c.expect) << c.set;
        EXPECT_EQ(events, c.events) << c.set;
    }
    s.wholeNumbers = true;
    s.SetValue(1.4f);
    EXPECT_FLOAT_EQ(s.Value(), 1.0f);
    EXPECT_EQ(events, 4);
}

TEST_F(UiCodeTest, ToggleFieldAndDropdownRaiseOnChange) {
    GameObject* o = world().Create("Controls");
    auto& t = o->AddComponent<UiToggle>();
    auto& f = o->AddComponent<UiInputField>();
    auto& d = o->AddComponent<UiDropdown>();
    int toggles = 0, texts = 0, picks = 0;
    t.onValueChanged = [&] { ++toggles; };
    f.onValueChanged = [&] { ++texts; };
    d.onValueChanged = [&] { ++picks; };
    t.SetIsOn(true);
    t.SetIsOn(true);
    t.SetIsOn(false);
    EXPECT_EQ(toggles, 2);
    f.SetText("abc");
    f.SetText("abc");
    EXPECT_EQ(texts, 1);
    d.SetValue(3);  // no options yet: nothing to pick
    EXPECT_EQ(picks, 0);
    d.options = {"a", "b", "c"};
    d.SetValue(7);
    EXPECT_EQ(d.Value(), 2);
    d.SetValue(2);
    EXPECT_EQ(picks, 1);
}

// --- operated on screen --------------------------------------------------------------------------

class UiOperateTest : public OffscreenTest {
  protected:
    // A control of `size` reference pixels whose bottom-left corner is `at` reference pixels from
    // the screen's bottom left.
    template <class T>
    T& Place(const std::string& name, Vec2 at, Vec2 size, GameObject* parent = nullptr) {
        GameObject* o = world().Create(name, parent);
        auto& r = o->AddComponent<UiRect>();
        r.anchor = r.pivot = Vec2(0.0f);
        r.offset = at;
        r.size = size;
        return o->AddComponent<T>();
    }
    // A point of a control's rect in window pixels from the top left: (0, 0) its top-left corner,
    // (1, 1) its bottom-right.
    static SDL_Point PointIn(Component& c, float fx = 0.5f, float fy = 0.5f) {
        const UiRect::Box b = c.Object().GetComponent<UiRect>()->ScreenBox();
        return {static_cast<int>(b.x + b.width * fx),
                static_cast<int>(Screen::Height() - (b.y + b.height * (1.0f - fy)))};
    }
};

TEST_F(UiOperateTest, MouseClickRunsButtonHandlerOnce) {
    auto& b = Place<UiButton>("Play", Vec2(100, 100), Vec2(300, 90));
    b.label = "Play";
    int clicks = 0;
    b.onClick = [&] { ++clicks; };
    Frame();
    const SDL_Point p = PointIn(b);
    Click(p.x, p.y);
    EXPECT_EQ(clicks, 1);
    // A press over the button is not gameplay fire.
    PushMouseButton(true, p.x, p.y);
    Frame();
    EXPECT_FALSE(Input::GetButton("Fire1"));
    EXPECT_TRUE(b.held);
    PushMouseButton(false, p.x, p.y);
    Frames(2);
    EXPECT_FALSE(b.held);
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiOperateTest, TapRunsButtonHandlerAndHiddenButtonIsIgnored) {
    auto& b = Place<UiButton>("Menu", Vec2(100, 100), Vec2(300, 90));
    int clicks = 0;
    b.onClick = [&] { ++clicks; };
    Frame();
    const SDL_Point p = PointIn(b);
    PushFinger(SDL_FINGERDOWN, 5, p.x, p.y);
    Frame();
    EXPECT_TRUE(b.held);
    PushFinger(SDL_FINGERUP, 5, p.x, p.y);
    Frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b.held);
    // A touch that slides off before lifting does not click.
    PushFinger(SDL_FINGERDOWN, 6, p.x, p.y);
    Frame();
    PushFinger(SDL_FINGERUP, 6, 5, 5);
    Frame();
    EXPECT_EQ(clicks, 1);
    b.Object().SetActive(false);
    Frame();
    PushFinger(SDL_FINGERDOWN, 7, p.x, p.y);
    PushFinger(SDL_FINGERUP, 7, p.x, p.y);
    Frames(2);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiOperateTest, FireButtonHeldByOneThumbWhileAnotherFlies) {
    // What holds the fire is the button's `holds`, not its name: a plain button named "FireBtn" only
    // clicks.
    auto& plain = Place<UiButton>("FireBtn", Vec2(600, 100), Vec2(160, 160));
    auto& fire = Place<UiButton>("Trigger", Vec2(1000, 100), Vec2(160, 160));
    fire.holds = Input::VirtualButton::FireBtn;
    Frame();
    const SDL_Point q = PointIn(plain);
    PushFinger(SDL_FINGERDOWN, 4, q.x, q.y);
    Frame();
    EXPECT_TRUE(plain.held);
    EXPECT_FALSE(Input::GetButton("FireBtn"));
    PushFinger(SDL_FINGERUP, 4, q.x, q.y);
    Frame();
    const SDL_Point p = PointIn(fire);
    PushFinger(SDL_FINGERDOWN, 1, 100, 200);  // the flying thumb on the left half
    PushFinger(SDL_FINGERDOWN, 2, p.x, p.y);
    Frame();
    EXPECT_TRUE(Input::GetButton("FireBtn"));
    EXPECT_EQ(Input::Touches().size(), 2u);
    PushFinger(SDL_FINGERUP, 2, p.x, p.y);
    Frame();
    EXPECT_FALSE(Input::GetButton("FireBtn"));
    // Hiding the button while it is held releases the fire.
    PushFinger(SDL_FINGERDOWN, 3, p.x, p.y);
    Frame();
    ASSERT_TRUE(Input::GetButton("FireBtn"));
    fire.Object().SetActive(false);
    Frame();
    EXPECT_FALSE(Input::GetButton("FireBtn"));
    EXPECT_FALSE(fire.held);
}

TEST_F(UiOperateTest, FireButtonFollowsItsTouchesBeforeTheFrameRuns) {
    auto& fire = Place<UiButton>("FireBtn", Vec2(1000, 100), Vec2(160, 160));
    fire.holds = Input::VirtualButton::FireBtn;
    auto& weapon = Place<UiButton>("WeaponSwitchButton", Vec2(1000, 300), Vec2(160, 80));
    bool fireWhenSwitched = true;
    weapon.onClick = [&] { fireWhenSwitched = Input::GetButton("FireBtn"); };
    Frame();
    const SDL_Point f = PointIn(fire), w = PointIn(weapon);
    // The input stage of one frame, before the world steps: what the frame's weapons read.
    auto inputOfAFrame = [&] {
        Input::BeginFrame();
        Window().PumpEvents();
    };
    auto restOfTheFrame = [&] {
        World::Get().Step(1.0f / 60.0f);
        Window().Render();
    };

    // A tap that lands and lifts between two frames holds fire for one frame.
    PushFinger(SDL_FINGERDOWN, 1, f.x, f.y);
    PushFinger(SDL_FINGERUP, 1, f.x, f.y);
    inputOfAFrame();
    EXPECT_TRUE(Input::GetButton("FireBtn"));
    restOfTheFrame();
    Frame();
    EXPECT_FALSE(Input::GetButton("FireBtn"));

    // FIRE held, then let go with WEAPON tapped in the same frame: the switch sees no fire.
    PushFinger(SDL_FINGERDOWN, 2, f.x, f.y);
    Frames(3);
    ASSERT_TRUE(Input::GetButton("FireBtn"));
    PushFinger(SDL_FINGERUP, 2, f.x, f.y);
    PushFinger(SDL_FINGERDOWN, 3, w.x, w.y);
    PushFinger(SDL_FINGERUP, 3, w.x, w.y);
    inputOfAFrame();
    EXPECT_FALSE(Input::GetButton("FireBtn")) << "released before the frame's weapons run";
    EXPECT_FALSE(fireWhenSwitched);
    restOfTheFrame();
    EXPECT_FALSE(Input::GetButton("FireBtn"));
}

TEST_F(UiOperateTest, DraggingSliderSetsValueThroughHandler) {
    // A thick slider and one thinner than its font: both follow the thumb across their length.
    for (float height : {60.0f, 10.0f}) {
        auto& s = Place<UiSlider>("Sensitivity", Vec2(100, 300), Vec2(600, height));
        std::vector<float> seen;
        s.onValueChanged = [&] { seen.push_back(s.Value()); };
        Frame();
        const SDL_Point a = PointIn(s, 0.5f);
        PushFinger(SDL_FINGERDOWN, 9, a.x, a.y);
        Frames(2);
        EXPECT_NEAR(s.Value(), 0.5f, 0.05f) << height;
        const SDL_Point end = PointIn(s, 1.0f);
        PushFinger(SDL_FINGERMOTION, 9, end.x + 40, end.y);
        Frames(2);
        PushFinger(SDL_FINGERUP, 9, end.x + 40, end.y);
        Frames(2);
        EXPECT_FLOAT_EQ(s.Value(), 1.0f) << height;
        ASSERT_FALSE(seen.empty());
        EXPECT_FLOAT_EQ(seen.back(), 1.0f);
        world().Destroy(&s.Object());
        Frame();
    }
}

TEST_F(UiOperateTest, ClickingToggleFlipsItAndRaisesEvent) {
    auto& t = Place<UiToggle>("Effects", Vec2(100, 300), Vec2(400, 60));
    t.label = "Explosions";
    int events = 0;
    t.onValueChanged = [&] { ++events; };
    Frame();
    const SDL_Point p = PointIn(t, 0.1f);
    Click(p.x, p.y);
    EXPECT_TRUE(t.IsOn());
    EXPECT_EQ(events, 1);
    Click(p.x, p.y);
    EXPECT_FALSE(t.IsOn());
    EXPECT_EQ(events, 2);
}

TEST_F(UiOperateTest, DropdownOpensAndPicksOption) {
    auto& d = Place<UiDropdown>("Resolution", Vec2(100, 500), Vec2(400, 60));
    d.options = {"640 x 480", "1280 x 720", "1920 x 1080"};
    int events = 0;
    d.onValueChanged = [&] { ++events; };
    Frame();
    const SDL_Point p = PointIn(d);
    Click(p.x, p.y);
    // The list opens below the control, one row per option, each as tall as the control.
    const UiRect::Box box = d.Object().GetComponent<UiRect>()->ScreenBox();
    const int row = static_cast<int>(std::max(box.height, 44.0f * Screen::UiScale()));
    const int third = p.y + static_cast<int>(box.height * 0.5f) + row * 2 + row / 2 + 4;
    Click(p.x, third);
    EXPECT_EQ(d.Value(), 2);
    EXPECT_EQ(events, 1);
}

TEST_F(UiOperateTest, TypingIntoFieldSetsText) {
    auto& f = Place<UiInputField>("Cheat", Vec2(100, 300), Vec2(500, 60));
    f.placeholder = "Enter code";
    std::vector<std::string> seen;
    f.onValueChanged = [&] { seen.push_back(f.Text()); };
    Frame();
    const SDL_Point p = PointIn(f);
    Click(p.x, p.y);
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, "Ab c", sizeof e.text.text);
    SDL_PushEvent(&e);
    Frames(2);
    EXPECT_EQ(f.Text(), "Ab c");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "Ab c");
    // While a field is being edited the keys type; they do not fly the ship.
    PushKey(true, SDL_SCANCODE_D);
    Frame();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    PushKey(false, SDL_SCANCODE_D);
    Frame();
}

// On a phone's page the field is typed into through the page's own input: a tap opens it on the
// field (the GUI itself does not start editing, so SDL's text input stays out of it), the page's text
// reaches the field as typing does, Enter submits, and the input closes when the field goes away.
TEST_F(UiOperateTest, PageKeyboardEditsTheTappedField) {
    PageKeyboard::SetInUse(true);
    auto& f = Place<UiInputField>("Cheat", Vec2(100, 300), Vec2(500, 60));
    auto& other = Place<UiInputField>("Other", Vec2(100, 100), Vec2(500, 60));
    std::vector<std::string> seen;
    int submits = 0;
    f.onValueChanged = [&] { seen.push_back(f.Text()); };
    f.onSubmit = [&] { ++submits; };
    Frame();
    EXPECT_EQ(PageKeyboard::Editing(), nullptr);
    PageKeyboard::PageChanged("ignored");  // no field open: nothing to hand over
    Frame();
    EXPECT_TRUE(seen.empty());
    const SDL_Point p = PointIn(f);
    Click(p.x, p.y);
    Frame();
    EXPECT_EQ(PageKeyboard::Editing(), &f.Object());
    EXPECT_FALSE(ImGui::GetIO().WantTextInput);
    PageKeyboard::PageChanged("Ab c");
    Frame();
    EXPECT_EQ(f.Text(), "Ab c");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(other.Text(), "");
    PageKeyboard::PageChanged("Ab cd");
    PageKeyboard::PageSubmitted();
    PageKeyboard::PageClosed();  // Enter closes the page's input at once
    Frame();
    EXPECT_EQ(f.Text(), "Ab cd");
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(PageKeyboard::Editing(), nullptr);
    // Opened again, then the field is hidden: the input closes.
    Click(p.x, p.y);
    Frame();
    EXPECT_EQ(PageKeyboard::Editing(), &f.Object());
    f.Object().SetActive(false);
    Frame();
    EXPECT_EQ(PageKeyboard::Editing(), nullptr);
    PageKeyboard::PageSubmitted();
    Frame();
    EXPECT_EQ(submits, 1);
}

TEST_F(UiOperateTest, GamepadMovesBetweenButtonsAndPresses) {
    auto& first = Place<UiButton>("First", Vec2(100, 500), Vec2(300, 80));
    auto& second = Place<UiButton>("Second", Vec2(100, 300), Vec2(300, 80));
    int firstClicks = 0, secondClicks = 0;
    first.onClick = [&] { ++firstClicks; };
    second.onClick = [&] { ++secondClicks; };
    Frame();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Nav Pad";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(device);
    ASSERT_NE(pad, nullptr);
    auto press = [&](int button) {
        SDL_JoystickSetVirtualButton(pad, button, 1);
        Frames(2);
        SDL_JoystickSetVirtualButton(pad, button, 0);
        Frames(2);
    };
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // the first press lands on the first control
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(firstClicks + secondClicks, 1);
    EXPECT_EQ(secondClicks, 1);
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(device);
    Frames(1);
}

TEST_F(UiOperateTest, KeyboardMovesBetweenButtonsAndPresses) {
    auto& first = Place<UiButton>("First", Vec2(100, 500), Vec2(300, 80));
    auto& second = Place<UiButton>("Second", Vec2(100, 300), Vec2(300, 80));
    int firstClicks = 0, secondClicks = 0;
    first.onClick = [&] { ++firstClicks; };
    second.onClick = [&] { ++secondClicks; };
    Frame();
    auto press = [&](SDL_Scancode key) {
        PushKey(true, key);
        Frames(2);
        PushKey(false, key);
        Frames(2);
    };
    press(SDL_SCANCODE_DOWN);  // the first press lands on the first control
    press(SDL_SCANCODE_DOWN);
    press(SDL_SCANCODE_SPACE);
    EXPECT_EQ(firstClicks, 0);
    EXPECT_EQ(secondClicks, 1);
}

TEST_F(UiOperateTest, TouchModeMouseTapsButtonsLikeAFinger) {
    Window(true);
    auto& b = Place<UiButton>("Pause", Vec2(100, 100), Vec2(200, 90));
    int clicks = 0;
    b.onClick = [&] { ++clicks; };
    Frames(2);
    const SDL_Point p = PointIn(b);
    PushMouseButton(true, p.x, p.y);
    Frame();
    EXPECT_TRUE(b.held);
    PushMouseButton(false, p.x, p.y);
    Frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b.held);
}

TEST_F(UiOperateTest, FullScreenRequestKeepsTheWindowUsable) {
    auto& b = Place<UiButton>("Back", Vec2(100, 100), Vec2(200, 90));
    int clicks = 0;
    b.onClick = [&] { ++clicks; };
    Screen::SetResolution(kWidth, kHeight, true);
    Frame();
    Screen::SetResolution(kWidth, kHeight, false);
    Frame();
    EXPECT_FALSE(Screen::FullScreen());
    EXPECT_EQ(Screen::Width(), kWidth);
    const SDL_Point p = PointIn(b);
    Click(p.x, p.y);
    EXPECT_EQ(clicks, 1);
}

// A menu-like screen to look at: every control in its default look, written where
// QUADRANT_UI_SHOT names (nothing is written otherwise).
TEST_F(UiOperateTest, ABarScaledToNothingDrawsNothing) {
    // A health bar at 0: a rounded green rect scaled to no width. Its anti-aliased edge once left a
    // green hairline where the bar began.
    auto& bar = Place<UiImage>("HealthBar", Vec2(200, 150), Vec2(240, 24));
    bar.color = Vec4(0.2f, 1.0f, 0.3f, 1.0f);
    bar.rounding = 4.0f;
    UiRect& rect = *bar.Object().GetComponent<UiRect>();
    TempDir dir;
    std::string error;
    // The bar's unscaled box in window pixels from the top left.
    const float s = Screen::UiScale();
    const int left = static_cast<int>(200 * s), top = kHeight - static_cast<int>((150 + 24) * s);
    const int bottom = kHeight - static_cast<int>(150 * s), right = static_cast<int>((200 + 240) * s);
    auto greenAround = [&](int x0, int x1) {
        const Image img = ReadPng(dir.File("bar.png"));
        int green = 0;
        for (int y = top - 3; y < bottom + 3; ++y) {
            for (int x = std::max(0, x0); x < x1; ++x) {
                const auto p = img.At(x, y);
                if (p[1] > 120 && p[1] > p[0] + 60) ++green;
            }
        }
        return green;
    };
    rect.scale.x = 0.5f;
    Frames(2);
    ASSERT_TRUE(Window().Screenshot(dir.File("bar.png"), &error)) << error;
    EXPECT_GT(greenAround(left - 4, right), 100) << "half full shows";
    rect.scale.x = 0.0f;
    Frames(2);
    ASSERT_TRUE(Window().Screenshot(dir.File("bar.png"), &error)) << error;
    EXPECT_EQ(greenAround(left - 6, left + 6), 0) << "empty is empty";
    rect.scale.x = -0.1f;  // the bar's scale is not clamped: below nothing draws nothing too
    Frames(2);
    ASSERT_TRUE(Window().Screenshot(dir.File("bar.png"), &error)) << error;
    EXPECT_EQ(greenAround(left - 40, left + 6), 0);
}

TEST_F(UiOperateTest, ShowcaseRenders) {
    Screen::SetResolution(1280, 720, false);  // the reference layout at scale 1
    Frame();
    auto& panel = Place<UiPanel>("Panel", Vec2(60, 40), Vec2(1160, 640));
    GameObject* root = &panel.Object();
    auto& title = Place<UiLabel>("Title", Vec2(40, 540), Vec2(1080, 80), root);
    title.text = "QUADRANT";
    title.fontSize = 64;
    title.align = UiLabel::Align::Center;
    auto& play = Place<UiButton>("Play", Vec2(60, 400), Vec2(340, 96), root);
    play.label = "Main Game";
    auto& orbit = Place<UiButton>("Orbit", Vec2(60, 280), Vec2(340, 96), root);
    orbit.label = "Orbital Platform";
    auto& sensLabel = Place<UiLabel>("SensLabel", Vec2(460, 440), Vec2(300, 50), root);
    sensLabel.text = "Look sensitivity";
    auto& sens = Place<UiSlider>("Sens", Vec2(460, 390), Vec2(600, 56), root);
    sens.SetValue(0.6f);
    auto& toggle = Place<UiToggle>("Trails", Vec2(460, 300), Vec2(400, 60), root);
    toggle.label = "Shot trails";
    toggle.SetIsOn(true);
    auto& off = Place<UiToggle>("Hits", Vec2(460, 230), Vec2(400, 60), root);
    off.label = "Hit effects";
    auto& drop = Place<UiDropdown>("Res", Vec2(460, 140), Vec2(400, 64), root);
    drop.options = {"1280 x 720", "1920 x 1080"};
    auto& field = Place<UiInputField>("Cheat", Vec2(60, 140), Vec2(340, 64), root);
    field.placeholder = "Cheat code";
    auto& image = Place<UiImage>("Knob", Vec2(60, 40), Vec2(80, 80), root);
    image.round = true;
    image.color = Vec4(1, 1, 1, 0.5f);
    auto& note = Place<UiLabel>("Note", Vec2(160, 40), Vec2(900, 80), root);
    note.text = "A long line of text that wraps inside its rectangle\nand a second paragraph";
    note.fontSize = 22;
    Frames(3);
    TempDir dir;
    const char* out = std::getenv("QUADRANT_UI_SHOT");
    const std::string path = out ? std::string(out) : dir.File("showcase.png");
    std::string error;
    EXPECT_TRUE(Window().Screenshot(path, &error)) << error;
    Screen::SetResolution(kWidth, kHeight, false);
    Frame();
}

// --- the main menu on screen -----------------------------------------------------------------------

class MenuOnScreen : public UiOperateTest {
  protected:
    MainMenu& OpenMenu() {
        RegisterScenes();
        EXPECT_TRUE(world().LoadSceneNow(Scenes::MainMenu));
        Frames(2);
        MainMenu* menu = nullptr;
        for (GameObject* o : world().LiveObjects()) {
            if (MainMenu* m = o->IsPrototype() ? nullptr : o->GetComponent<MainMenu>()) menu = m;
        }
        EXPECT_NE(menu, nullptr);
        return *menu;
    }
};

TEST_F(MenuOnScreen, ResolutionListShowsItsFirstRowWhole) {
    Screen::SetResolution(1280, 720, false);
    Window().PumpEvents();
    MainMenu& menu = OpenMenu();
    menu.GraphicsMenuClick();
    Frames(2);
    ASSERT_TRUE(menu.resolutionDropDown);
    const SDL_Point p = PointIn(*menu.resolutionDropDown.Get());
    Click(p.x, p.y);
    // Opened on 1280 × 720 (the third row): the list is not scrolled, so its first row shows whole,
    // and it is cut after a whole row.
    ImGuiContext& g = *GImGui;
    ASSERT_FALSE(g.OpenPopupStack.empty()) << "the list is open";
    const ImGuiWindow* list = g.OpenPopupStack.back().Window;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Scroll.y, 0.0f);
    const float row = std::max(menu.resolutionDropDown->Object().GetComponent<UiRect>()->ScreenBox().height,
                               44.0f * Screen::UiScale());
    const float spacing = 4.0f * Screen::UiScale();  // between the rows, as the list is drawn
    const float inner = list->InnerRect.GetHeight() - 2.0f * list->WindowPadding.y;
    const float rows = (inner + spacing) / (row + spacing);
    EXPECT_NEAR(rows, std::round(rows), 0.02f) << "a whole number of rows shows: " << rows;
    std::string error;
    TempDir dir;
    ASSERT_TRUE(Window().Screenshot(dir.File("list.png"), &error)) << error;
}

}  // namespace
}  // namespace qd::test

namespace qd::test {
namespace {

TEST_F(UiCodeTest, ARectBroughtToTheFrontIsDrawnOverRectsFirstEnabledAfterIt) {
    GameObject* card = UiNode("Card", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    GameObject* bar = UiNode("Bar", card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 10});
    card->GetComponent<UiRect>()->BringToFront();
    bar->GetComponent<UiRect>()->BringToFront();
    // A mark that first shows up later, as the HUD's lock frame does.
    GameObject* mark = UiNode("Mark", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {20, 20});
    World::Get().Step(0.01f);  // every rect is enabled, the mark last
    const std::vector<UiRect*>& drawn = UiRect::Active();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0], mark->GetComponent<UiRect>());
    EXPECT_EQ(drawn[1], card->GetComponent<UiRect>());
    EXPECT_EQ(drawn[2], bar->GetComponent<UiRect>());
}

}  // namespace
}  // namespace qd::test
