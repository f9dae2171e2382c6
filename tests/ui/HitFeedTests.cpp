// The feed of the player's hits, kills and every capture: the damage rule reports only the player's
// own blows, kills write their line, the ring keeps the newest lines in order, and the HUD's marker and
// labels follow it in game time.
#include <string>

#include "TestSupport.h"
#include "platform/core/Screen.h"
#include "platform/gui/Gui.h"
#include "platform/gui/Ui.h"
#include "ui/HitFeed.h"
#include "world/Damage.h"
#include "world/Feed.h"

namespace qd::test {
namespace {

// The feed is shared by the whole process, so each test has to start with no lines and with its
// counts at zero.
class FeedTest : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        Feed::Clear();
    }
};

TEST_F(FeedTest, OnlyThePlayersOwnBlowsCountAndItsKillsWriteALine) {
    struct Case {
        const char* what;
        Blow blow;
        int health;
        uint64_t hits, kills;
        const char* line;     // "" for none
        int struckTeam = -1;  // the struck object's side
    };
    // In the first row 10 damage leaves 40 of 50 health, so there is a hit but no line; in the
    // second, 60 kills, which adds a kill and a line ending in the 50 given to CreditKill. The
    // last two rows differ only in the side struck: the player's side 0 earns nothing for hitting
    // side 0 and one hit for side 2.
    const Case cases[] = {
        {"a player's hit", Blow{10, 0, true}, 50, 1, 0, ""},
        {"a player's kill", Blow{60, 0, true}, 50, 1, 1, "Dart fighter destroyed +50"},
        {"another side's kill", Blow{60, 2, false}, 50, 0, 0, ""},
        {"an explosion", UnownedBlow(60), 50, 0, 0, ""},
        {"a player's shot that takes nothing", Blow{0, 0, true}, 50, 0, 0, ""},
        {"a player's shot on a factory its own side holds", Blow{1, 0, true}, 50, 0, 0, "", 0},
        {"a player's shot on another side's factory", Blow{1, 0, true}, 50, 1, 0, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Feed::Clear();
        int health = c.health;
        bool dead = false;
        // CreditKill runs only when TakeBlow returns true. The hit is counted in the first call
        // and the kill with its line in the second, so a kill by the player raises both counts.
        if (TakeBlow(c.blow, health, dead, nullptr, 0.0f, c.struckTeam))
            CreditKill(c.blow, {"unit_destroyed", "unit", "Dart fighter", 1, 50}, nullptr);
        EXPECT_EQ(Feed::Hits(), c.hits);
        EXPECT_EQ(Feed::Kills(), c.kills);
        // At(0) is read only when there is a line; an empty feed compares as "".
        EXPECT_EQ(Feed::Count() ? Feed::At(0).text : std::string(), c.line);
    }
    // A second blow on the dead is no hit.
    int health = 0;
    // The object is already dead before the blow, so 10 more damage must not count as a hit.
    bool dead = true;
    Feed::Clear();
    TakeBlow(Blow{10, 0, true}, health, dead);
    EXPECT_EQ(Feed::Hits(), 0u);
}

TEST_F(FeedTest, TheRingKeepsTheNewestLinesNewestFirst) {
    for (int i = 1; i <= 6; ++i)
        Feed::Post("line " + std::to_string(i));
    ASSERT_EQ(Feed::Count(), Feed::kLines);
    for (size_t i = 0; i < Feed::kLines; ++i)
        EXPECT_EQ(Feed::At(i).text, "line " + std::to_string(6 - i));
    EXPECT_EQ(Feed::TeamName(2), "Teal");
    Feed::Clear();
    EXPECT_EQ(Feed::Count(), 0u);
}

// The marker reads 0 for none, 1 for a hit and 2 for a kill. At 60 frames a second, 12 frames are
// 0.2 s: a hit's marker is gone by then, while a kill's is still up and goes by 0.4 s.
TEST_F(FeedTest, TheHudShowsTheMarkerBrieflyAndEachLineForAFewSeconds) {
    Screen::SetSize(1280, 720);
    Screen::SetUiScale(1.0f);
    GameObject* hud = world().Create("Hud");
    GameObject* crosshair = UiNode("Crosshair", hud, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {56, 56});
    auto& feed = hud->AddComponent<HitFeed>();
    feed.crosshair = crosshair->GetComponent<UiRect>();
    Frames(1);
    EXPECT_EQ(feed.Marker(), 0);

    Feed::PlayerHit(false);
    // No frame runs between the hit and this check, so Marker must reflect the feed at once.
    EXPECT_EQ(feed.Marker(), 1);
    Gui::BeginPass();
    world().GuiPass();
    // Four ticks of two rectangles each, at two triangles a rectangle, make 16. This also requires
    // that nothing else in the scene draws triangles.
    EXPECT_EQ(Gui::Triangles().size(), 16u) << "four ticks, each a bar over its outline";
    Frames(12);  // 0.2 s
    EXPECT_EQ(feed.Marker(), 0);
    Feed::PlayerHit(true);
    EXPECT_EQ(feed.Marker(), 2) << "a kill's marker";
    Frames(12);
    EXPECT_EQ(feed.Marker(), 2) << "a kill's marker stays longer";
    Frames(12);
    EXPECT_EQ(feed.Marker(), 0);

    Feed::Post("Teal captured a factory");
    // Unlike the marker, the labels are checked after a frame has run.
    Frames(1);
    ASSERT_NE(feed.LineLabel(0), nullptr);
    EXPECT_TRUE(feed.LineLabel(0)->Object().ActiveSelf());
    EXPECT_EQ(feed.LineLabel(0)->Text(), "Teal captured a factory");
    // The second label exists with only one line posted; it is inactive, not null.
    EXPECT_FALSE(feed.LineLabel(1)->Object().ActiveSelf());
    // Game time has to pass kLineShown from the post; the extra 0.1 s keeps the check clear of the
    // exact limit.
    RunUntil(world().TimeExact() + HitFeed::kLineShown + 0.1);
    EXPECT_FALSE(feed.LineLabel(0)->Object().ActiveSelf()) << "gone after a few seconds";
}

}  // namespace
}  // namespace qd::test
