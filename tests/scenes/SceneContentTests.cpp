// What each scene is made of, as built: how many units, builders, hard points, rocks and mines it
// holds, the ship's visible parts with their scales, and the size of everything drawn. The numbers
// are read off the scenes as they are; a change to a scene builder or to the helpers they share (a
// part placed without its scale, a piece left out) shows here as a changed number.
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ai/AIUnit.h"
#include "ai/DroneBuilder.h"
#include "ai/HardPoint.h"
#include "platform/render/Render.h"
#include "player/Player3D.h"
#include "projectiles/Mine.h"
#include "scenes/Scenes.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

/// A part of the ship: its name and its scale in the world.
struct ShipPart {
    std::string name;
    Vec3 scale;
};

/// What a scene holds when it has just been built.
struct Content {
    int units = 0, builders = 0, hardPoints = 0, rocks = 0, mines = 0;
    int drawnParts = 0;          // objects that draw a mesh
    float drawnScale = 0.0f;     // their world scales' x, y and z added up
    float rockScale = 0.0f;      // the rocks' drawn sizes (world scale x) added up
    std::vector<ShipPart> ship;  // the ship's parts that draw a mesh, in creation order
};

Vec3 WorldScale(const GameObject& o) {
    const Mat4 m = o.WorldMatrix();
    return Vec3(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
}

/// The ship whose parts a scene is pinned by: the player's in a battle, the first patrol ship of the
/// menu's backdrop.
bool IsPinnedShip(const GameObject& o, std::string_view scene) {
    if (scene == Scenes::MainMenu) return o.Name() == "PatrolShip";
    return o.GetComponent<Player3D>() != nullptr;
}

Content Read(std::string_view scene) {
    Content c;
    const GameObject* ship = nullptr;
    for (GameObject* o : World::Get().LiveObjects()) {
        if (o->IsPrototype()) continue;
        if (o->GetComponent<AIUnit>()) ++c.units;
        if (o->GetComponent<DroneBuilder>()) ++c.builders;
        if (o->GetComponent<HardPoint>()) ++c.hardPoints;
        if (o->GetComponent<Mine>()) ++c.mines;
        if (o->Name() == "Asteroid") ++c.rocks;
        if (!ship && IsPinnedShip(*o, scene)) ship = o;
        if (!o->GetComponent<MeshRenderer>()) continue;
        const Vec3 s = WorldScale(*o);
        ++c.drawnParts;
        c.drawnScale += s.x + s.y + s.z;
        if (o->Name() == "Rock") c.rockScale += s.x;
    }
    if (ship) {
        for (const GameObject* part : ship->Children()) {
            if (part->GetComponent<MeshRenderer>()) c.ship.push_back({part->Name(), WorldScale(*part)});
        }
    }
    return c;
}

class SceneContent : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        RegisterScenes();
    }
};

TEST_F(SceneContent, EachSceneHoldsWhatItWasBuiltWith) {
    const Vec3 one(1.0f);
    const std::vector<ShipPart> playerShip = {
        {"Hull", one}, {"Paint", one}, {"Canopy", one}, {"Lights", one}};
    const std::vector<ShipPart> patrolShip = {{"Hull", one}, {"Paint", one}, {"Canopy", one}, {"Glow", one}};
    struct Case {
        std::string_view scene;
        Content expected;
    };
    const Case cases[] = {
        {Scenes::MainMenu, {0, 0, 0, 0, 0, 30, 24156.0f, 0.0f, patrolShip}},
        {Scenes::MainGame, {13, 8, 0, 139, 0, 241, 25840.801f, 4914.4028f, playerShip}},
        {Scenes::OrbitalPlatform, {17, 4, 24, 37, 10, 213, 27482.166f, 878.52057f, playerShip}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.scene));
        ASSERT_TRUE(world().LoadSceneNow(k.scene));
        const Content c = Read(k.scene);
        const Content& e = k.expected;
        EXPECT_EQ(c.units, e.units);
        EXPECT_EQ(c.builders, e.builders);
        EXPECT_EQ(c.hardPoints, e.hardPoints);
        EXPECT_EQ(c.rocks, e.rocks);
        EXPECT_EQ(c.mines, e.mines);
        EXPECT_EQ(c.drawnParts, e.drawnParts);
        EXPECT_NEAR(c.drawnScale, e.drawnScale, e.drawnScale * 1e-5f);
        EXPECT_NEAR(c.rockScale, e.rockScale, e.rockScale * 1e-5f);
        ASSERT_EQ(c.ship.size(), e.ship.size());
        for (size_t i = 0; i < c.ship.size(); ++i) {
            EXPECT_EQ(c.ship[i].name, e.ship[i].name) << i;
            ExpectNear(c.ship[i].scale, e.ship[i].scale, 1e-5f);
        }
    }
}

}  // namespace
}  // namespace qd::test
