// The window: an offscreen frame renders the GUI pass and the UI, screenshots are PNG files of the
// last frame, resolution requests resize the window, a size given on the command line wins over the
// stored one, a size past the GL context's limits is refused, and a run without a display (or with one
// that does not answer) fails plainly.

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/resource.h>

#include "OffscreenSupport.h"
#include "platform/gui/Gui.h"
#include "platform/gui/Ui.h"

namespace qd::test {
namespace {

// Draws one texture over a fixed GUI rectangle on every pass, as a status bar does.
class PatchDrawer : public Component {
  public:
    GuiRect rect{100, 50, 40, 20};
    std::unique_ptr<Texture2D> texture;
    // Creation: builds the 2 × 2 red texture once.
    void Start() override {
        texture = std::make_unique<Texture2D>(2, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                texture->SetPixel(x, y, Vec4(1, 0, 0, 1));
        texture->Apply();
    }
    // GUI pass: draws only.
    void OnGui() override { Gui::DrawTexture(rect, *texture); }
};

std::string RunCapture(const std::string& command, int* status) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (fgets(buf, sizeof buf, p))
        out += buf;
    const int rc = pclose(p);
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

using WindowTest = OffscreenTest;

TEST_F(WindowTest, FrameShowsGuiTexturesAndControlsInScreenshot) {
    world().Create("Patch")->AddComponent<PatchDrawer>();
    // A panel in the bottom-left corner: 200 × 100 reference pixels at (20, 20) from the bottom left,
    // half that at this window's UI scale of 0.5.
    GameObject* panelObj = world().Create("Panel");
    auto& rect = panelObj->AddComponent<UiRect>();
    rect.anchor = rect.pivot = Vec2(0.0f);
    rect.offset = Vec2(20.0f);
    rect.size = Vec2(200.0f, 100.0f);
    auto& panel = panelObj->AddComponent<UiPanel>();
    panel.color = Vec4(0, 1, 0, 1);
    panel.borderColor = Vec4(0.0f);
    Frames(2);

    TempDir dir;
    std::string error;
    ASSERT_TRUE(Window().Screenshot(dir.File("shot.png"), &error)) << error;
    const Image img = ReadPng(dir.File("shot.png"));
    ASSERT_EQ(img.width, kWidth);
    ASSERT_EQ(img.height, kHeight);
    // The texture covers GUI pixels x 100..140, y 50..70 (top-left origin).
    EXPECT_EQ(img.At(120, 60), (std::array<int, 3>{255, 0, 0}));
    // The panel covers x 10..110 and sits 10 pixels above the bottom edge: GUI rows 300..350.
    const auto green = img.At(60, kHeight - 35);
    EXPECT_LT(green[0], 40);
    EXPECT_GT(green[1], 200);
}

TEST_F(WindowTest, RootsDrawInCreationOrderAfterBeingHiddenAndShown) {
    // Two full-screen panels: red made first, green over it.
    auto panel = [&](const char* name, Vec4 color) {
        GameObject* o = world().Create(name);
        auto& r = o->AddComponent<UiRect>();
        r.size = Vec2(1280.0f, 720.0f);
        auto& p = o->AddComponent<UiPanel>();
        p.color = color;
        p.borderColor = Vec4(0.0f);
        return o;
    };
    GameObject* red = panel("Red", Vec4(1, 0, 0, 1));
    panel("Green", Vec4(0, 1, 0, 1));
    Frame();
    red->SetActive(false);
    Frame();
    red->SetActive(true);
    Frame();
    TempDir dir;
    std::string error;
    ASSERT_TRUE(Window().Screenshot(dir.File("order.png"), &error)) << error;
    const auto c = ReadPng(dir.File("order.png")).At(kWidth / 2, kHeight / 2);
    EXPECT_LT(c[0], 40);
    EXPECT_GT(c[1], 200);
    world().Reset();
    EXPECT_TRUE(UiRect::Active().empty());
}

TEST_F(WindowTest, ResolutionRequestResizesTheWindow) {
    // A green patch in the top-right corner, outside the first size's area.
    GameObject* corner = world().Create("Corner");
    auto& rect = corner->AddComponent<UiRect>();
    rect.anchor = rect.pivot = Vec2(1.0f);
    rect.size = Vec2(100.0f, 60.0f);
    auto& panel = corner->AddComponent<UiPanel>();
    panel.color = Vec4(0, 1, 0, 1);
    panel.rounding = 0.0f;
    Screen::SetResolution(800, 450, false);
    Frame();
    EXPECT_EQ(Screen::Width(), 800);
    EXPECT_EQ(Screen::Height(), 450);
    EXPECT_FALSE(Screen::LastRequest().pending);
    TempDir dir;
    std::string error;
    ASSERT_TRUE(Window().Screenshot(dir.File("big.png"), &error)) << error;
    const Image img = ReadPng(dir.File("big.png"));
    EXPECT_EQ(img.width, 800);
    ASSERT_EQ(img.height, 450);
    const auto green = img.At(795, 10);
    EXPECT_LT(green[0], 40);
    EXPECT_GT(green[1], 200);
    Screen::SetResolution(kWidth, kHeight, false);
    Frame();
    EXPECT_EQ(Screen::Width(), kWidth);
}

TEST_F(WindowTest, UiScaleFitsTheReferenceLayout) {
    // 640 × 360 is half the 1280 × 720 reference layout.
    EXPECT_FLOAT_EQ(Screen::UiScale(), 0.5f);
}

TEST(WindowRun, OffscreenRunWritesScreenshot) {
    TempDir dir;
    int status = -1;
    const std::string out =
        RunCapture(std::string(QUADRANT_BINARY) +
                       " --offscreen --frames 3 --fixed-dt 0.02 --width 320 --height 200 --data-dir " +
                       dir.Path() + " --screenshot " + dir.File("run.png"),
                   &status);
    EXPECT_EQ(status, 0) << out;
    const Image img = ReadPng(dir.File("run.png"));
    EXPECT_EQ(img.width, 320);
    EXPECT_EQ(img.height, 200);
}

TEST(WindowRun, NoDisplayFailsWithOneLineReason) {
    TempDir dir;
    int status = -1;
    const std::string out =
        RunCapture("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + std::string(QUADRANT_BINARY) +
                       " --frames 1 --data-dir " + dir.Path(),
                   &status);
    EXPECT_EQ(status, 1) << out;
    // One line of ours (system libraries may add their own complaints).
    const size_t at = out.find("quadrant: cannot open a window: no display");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find("quadrant:", at + 1), std::string::npos) << out;
}

TEST(WindowRun, SizeOnTheCommandLineWinsOverTheStoredResolution) {
    // The stored row 1 is 800 × 600; the menu still shows it, but this run keeps the size it was given.
    for (const std::string mode : {"", " --touch"}) {
        TempDir dir;
        int status = -1;
        const std::string out = RunCapture(
            std::string(QUADRANT_BINARY) +
                " --offscreen --scene MainMenu --frames 3 --fixed-dt 0.02 --width 1024 --height 576 "
                "--set Resolution=1 --data-dir " +
                dir.Path() + mode + " --screenshot " + dir.File("menu.png"),
            &status);
        EXPECT_EQ(status, 0) << mode << "\n" << out;
        const Image img = ReadPng(dir.File("menu.png"));
        EXPECT_EQ(img.width, 1024) << mode;
        EXPECT_EQ(img.height, 576) << mode;
    }
}

TEST(WindowRun, SizeBeyondTheGlContextIsRefusedBeforeItIsAllocated) {
    // The largest sizes the software renderer here draws are 16384 pixels a side; 32768 × 32768 would
    // take 4 GB for one colour buffer.
    for (const std::string size : {"--width 16385 --height 720", "--width 32768 --height 32768"}) {
        TempDir dir;
        int status = -1;
        const std::string out = RunCapture(
            std::string(QUADRANT_BINARY) + " --offscreen --frames 2 " + size + " --data-dir " + dir.Path(),
            &status);
        EXPECT_EQ(status, 2) << size << "\n" << out;
        const size_t at = out.find("quadrant: window size ");
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_NE(out.find("larger than this GL context can draw (at most "), std::string::npos) << out;
        EXPECT_NE(out.find("usage: quadrant"), std::string::npos) << out;
        EXPECT_EQ(out.find("scene="), std::string::npos) << "no frame runs: " << out;
    }
    // The largest of every child's resident sets so far (the sanitizers' own share included).
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    EXPECT_LT(children.ru_maxrss, 1500L * 1024) << "kB";
}

TEST(WindowRun, DisplayThatDoesNotAnswerIsNamed) {
    TempDir dir;
    int status = -1;
    const std::string out =
        RunCapture("env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:99 " + std::string(QUADRANT_BINARY) +
                       " --frames 1 --data-dir " + dir.Path(),
                   &status);
    EXPECT_EQ(status, 1) << out;
    const size_t at =
        out.find("quadrant: cannot open a window: the display DISPLAY=':99' could not be reached (SDL: ");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find("unset"), std::string::npos) << out;
    EXPECT_EQ(out.find("quadrant:", at + 1), std::string::npos) << out;
}

TEST(WindowRun, FrameTimeReadOutLeavesTheScoreLineClear) {
    // The read-out's green text sits at the top centre; the HUD's score lines are at the top left.
    TempDir dir;
    int status = -1;
    const std::string out =
        RunCapture(std::string(QUADRANT_BINARY) +
                       " --offscreen --scene MainGame --frames 3 --fixed-dt 0.02 --width 1280 --height 720 "
                       "--frame-time --data-dir " +
                       dir.Path() + " --screenshot " + dir.File("battle.png"),
                   &status);
    ASSERT_EQ(status, 0) << out;
    const Image img = ReadPng(dir.File("battle.png"));
    ASSERT_EQ(img.width, 1280);
    auto readOut = [&](int x0, int x1) {
        int count = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = x0; x < x1; ++x) {
                const auto c = img.At(x, y);
                if (c[0] > 110 && c[0] < 170 && c[1] > 230 && c[2] > 130 && c[2] < 190) ++count;
            }
        return count;
    };
    EXPECT_EQ(readOut(0, 420), 0) << "the score lines' corner holds none of the read-out's text";
    EXPECT_GT(readOut(420, 860), 20) << "the read-out shows at the top centre";
}

}  // namespace
}  // namespace qd::test
