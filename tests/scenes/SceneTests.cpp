// The two battle scenes as a player meets them: every reference of every object and template is
// set, the lists that units index by team are long enough, the scene has one HUD and one camera,
// and a seeded match left to itself ends in victory or defeat within ten minutes of game time.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ai/AIUnit.h"
#include "ai/DroneBuilder.h"
#include "ai/HardPoint.h"
#include "controls/ConfiguredJoystick.h"
#include "controls/InstantJoystick.h"
#include "platform/physics/Physics.h"
#include "platform/render/Render.h"
#include "platform/storage/Storage.h"
#include "player/Pickup.h"
#include "player/Player3D.h"
#include "player/Weapon.h"
#include "projectiles/Mine.h"
#include "projectiles/Shot.h"
#include "scenes/Layers.h"
#include "scenes/Scenes.h"
#include "scenes/Templates.h"
#include "ui/BattleArea.h"
#include "ui/UserInterface.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

// Loads each battle scene by name and checks it first as built, then in motion. The scene name is
// the test parameter, and the list at the end of the code runs each case once for each battle.
// CheckUnit and CheckShot follow the references of a unit or shot, and serve scene objects and
// template prototypes alike. Difficulty and the random seed are global, so a case sets them before
// it loads the scene. This table turns a team tag into the index used for lists by team.
const TeamAssociation kTeams;

// Climbs from the parent of o, so an object does not count as its own descendant. A null o gives
// false, which lets callers pass an unset reference and get a failed check instead of a crash.
bool IsDescendant(const GameObject* o, const GameObject* ancestor) {
    for (const GameObject* p = o ? o->Parent() : nullptr; p; p = p->Parent()) {
        if (p == ancestor) return true;
    }
    return false;
}

// The check helpers return void because a failed ASSERT leaves by a plain return. It ends only the
// helper it stands in, so the calling test goes on to the next object.
class BattleScene : public test::WorldTest, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        test::WorldTest::SetUp();
        RegisterScenes();
        // Set before a scene is loaded, so whatever asks for a mouse while the scene starts finds
        // one.
        Input::Virtual().mousePresent = true;
    }

    /// Checks a shot template: a Shot with its effects and a body that the launchers can set.
    void CheckShot(TemplateRef t, const std::string& where) {
        ASSERT_NE(t, nullptr) << where;
        const Shot* shot = t->Get<Shot>();
        // Stops here when the template has no Shot, because the lines below read through the
        // pointer.
        ASSERT_NE(shot, nullptr) << where << ": " << t->Name();
        EXPECT_NE(shot->shotExplosion, nullptr) << t->Name();
        EXPECT_NE(t->Get<RigidBody>(), nullptr) << t->Name();
        EXPECT_NE(t->Get<Collider>(), nullptr) << t->Name();
        EXPECT_GT(shot->shotSpeed, 0.0f) << t->Name();
    }

    /// Checks an AI unit (a scene object or a template's prototype) against the invariants its
    /// component relies on.
    void CheckUnit(const GameObject& o, const std::string& where) {
        const AIUnit* unit = o.GetComponent<AIUnit>();
        ASSERT_NE(unit, nullptr) << where;
        const std::string name = where + " " + o.Name();
        EXPECT_NE(o.GetComponent<RigidBody>(), nullptr) << name;
        // The collider may sit on a child, since a unit can be put together from several parts.
        // The body must be on the unit itself.
        EXPECT_NE(o.GetComponentInChildren<Collider>(), nullptr) << name;
        EXPECT_FALSE(unit->unitName.empty()) << name;
        // The unit picks its shot by team index, so a shorter list would be read past its end. A
        // longer one does no harm, hence the lower bound.
        ASSERT_GE(unit->possibleShots.size(), static_cast<size_t>(kTeamCount)) << name;
        for (TemplateRef t : unit->possibleShots)
            CheckShot(t, name);
        ASSERT_GE(unit->teamMaterials.size(), static_cast<size_t>(kTeamCount)) << name;
        for (const MaterialPtr& m : unit->teamMaterials)
            EXPECT_NE(m, nullptr) << name;
        EXPECT_NE(unit->explosion, nullptr) << name;
        EXPECT_NE(unit->explosionFlash, nullptr) << name;
        EXPECT_TRUE(unit->firePoint) << name;
        EXPECT_FALSE(unit->teamMeshes.empty()) << name;
        // An empty list would let this loop pass without checking anything, so emptiness is
        // refused just before it.
        for (const ObjectRef& m : unit->teamMeshes) {
            ASSERT_TRUE(m) << name;
            EXPECT_NE(m->GetComponent<MeshRenderer>(), nullptr) << name;
        }
        for (const Ref<Turret>& t : unit->turrets) {
            ASSERT_TRUE(t) << name;
            EXPECT_FALSE(t->firePoints.empty()) << name;
            for (const ObjectRef& p : t->firePoints)
                EXPECT_TRUE(p) << name;
        }
        for (const ObjectRef& t : unit->turretObjects)
            EXPECT_TRUE(t) << name;
        for (const Ref<LimitedWeaponPoint>& p : unit->limitedPoints) {
            ASSERT_TRUE(p) << name;
            EXPECT_TRUE(p->weaponModel) << name;
            CheckShot(p->actualWeaponPrefab, name + " limited weapon");
        }
        for (TemplateRef d : unit->droppables) {
            ASSERT_NE(d, nullptr) << name;
            EXPECT_NE(d->Get<Pickup>(), nullptr) << name << ": " << d->Name();
        }
        // A unit may have no hard points at all; only those it lists are checked. Each must hang
        // under this unit and not under another one, which is what the walk up the parents
        // establishes.
        for (const ObjectRef& h : unit->hardPoints) {
            ASSERT_TRUE(h) << name;
            const HardPoint* hp = h->GetComponent<HardPoint>();
            ASSERT_NE(hp, nullptr) << name;
            EXPECT_TRUE(IsDescendant(h.Get(), &o)) << name << ": a hard point must ride on its carrier";
            RigidBody* body = h->GetComponent<RigidBody>();
            ASSERT_NE(body, nullptr) << name << ": a hard point needs a body of its own";
            // A kinematic body is not pushed by forces, so the battery keeps its place on the
            // carrier.
            EXPECT_TRUE(body->kinematic) << name;
            EXPECT_NE(h->GetComponent<Collider>(), nullptr) << name;
            EXPECT_TRUE(hp->firePoint) << name;
            EXPECT_TRUE(IsDescendant(hp->firePoint.Get(), h.Get()))
                << name << ": the muzzle turns with its battery";
            CheckShot(hp->shot, name + " hard point");
            EXPECT_NE(hp->explosion, nullptr) << name;
            EXPECT_FALSE(hp->hardPointName.empty()) << name;
        }
    }
};

TEST_P(BattleScene, EveryoneStartsInsideTheBattleArea) {
    ASSERT_TRUE(world().LoadSceneNow(GetParam()));
    const BattleArea* area = nullptr;
    for (GameObject* o : world().LiveObjects()) {
        // LiveObjects also yields template prototypes, which are not part of the battle, so they
        // are passed over before the component is looked up.
        if (const BattleArea* a = o->IsPrototype() ? nullptr : o->GetComponent<BattleArea>()) area = a;
    }
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(area->ship);
    // The ship gets a stricter limit than the rest: with a radius of 1000 it must start within 800
    // of the centre, while tagged objects need only be within 1000.
    EXPECT_LT(glm::length(area->ship->Position() - area->centre), area->radius * 0.8f);
    for (std::string_view tag : kTeamTags) {
        for (GameObject* o : world().FindAllWithTag(tag))
            EXPECT_LT(glm::length(o->Position() - area->centre), area->radius) << o->Name();
    }
    // Lets the area run before it is asked, so Outside is judged by a running battle and not by
    // the value it was built with.
    Frames(2);
    EXPECT_FALSE(area->Outside());
}

TEST_P(BattleScene, LoadsWithEveryReferenceSet) {
    ASSERT_TRUE(world().LoadSceneNow(GetParam()));
    EXPECT_EQ(world().FindAllWithTag(Tags::UserInterface).size(), 1u);
    EXPECT_EQ(world().FindAllWithTag(Tags::MainCamera).size(), 1u);
    EXPECT_NE(Camera::Main(), nullptr);
    ASSERT_NE(world().FindWithTag(Tags::UserInterface)->GetComponent<UserInterface>(), nullptr);

    int units = 0, builders = 0, players = 0, hardPoints = 0;
    std::set<int> teamsWithBuilders;
    // Builders may share templates. The set keeps each one once, so it is checked a single time
    // after the loop.
    std::set<const Template*> unitTemplates;
    for (GameObject* o : world().LiveObjects()) {
        if (o->GetComponent<AIUnit>()) {
            ++units;
            EXPECT_TRUE(kTeams.Contains(o->Tag())) << o->Name() << " has no team tag";
            CheckUnit(*o, GetParam());
        }
        if (const DroneBuilder* b = o->GetComponent<DroneBuilder>()) {
            ++builders;
            // Find gives an optional that is dereferenced on the next line, so an unknown tag has
            // to stop the test here.
            ASSERT_TRUE(kTeams.Contains(o->Tag())) << "a builder without a team tag";
            teamsWithBuilders.insert(*kTeams.Find(o->Tag()));
            EXPECT_FALSE(b->units.empty());
            EXPECT_TRUE(b->launchPoint);
            // Indexed by team like a unit's materials, so it needs an entry for each side.
            ASSERT_GE(b->teamMaterials.size(), static_cast<size_t>(kTeamCount));
            EXPECT_FALSE(b->myMaterials.empty());
            for (const Ref<MeshRenderer>& r : b->myMaterials)
                EXPECT_TRUE(r);
            EXPECT_NE(o->GetComponentInChildren<Collider>(), nullptr);
            for (TemplateRef t : b->units) {
                ASSERT_NE(t, nullptr);
                unitTemplates.insert(t);
            }
        }
        if (o->GetComponent<HardPoint>()) ++hardPoints;
        if (o->GetComponent<Mine>()) {
            EXPECT_FALSE(kTeams.Contains(o->Tag())) << "mines count for no side";
        }
        if (o->GetComponent<Player3D>()) ++players;
    }
    EXPECT_GE(units, kTeamCount) << "some units of every side are out at the start";
    // The set holds team indexes, so several builders of one side count once. The total of
    // builders alone could hide a side that has none.
    EXPECT_EQ(teamsWithBuilders.size(), static_cast<size_t>(kTeamCount));
    EXPECT_GE(builders, kTeamCount);
    // Hard points are demanded of this battle only; the other may have none.
    if (std::string(GetParam()) == Scenes::OrbitalPlatform) {
        EXPECT_GT(hardPoints, 0);
    }
    // Launched units are made from these prototypes, so they go through the same check as the
    // units already out.
    for (const Template* t : unitTemplates)
        CheckUnit(*t->Prototype(), std::string("template ") + t->Name());
    // Hard points hang under their carriers' lists, never loose in the scene.
    for (GameObject* o : world().LiveObjects()) {
        if (!o->GetComponent<HardPoint>()) continue;
        bool listed = false;
        // Climbs through all ancestors and not just the parent, since a hard point may sit deeper
        // in the carrier. The climb ends at the first unit that lists it.
        for (GameObject* a = o->Parent(); a && !listed; a = a->Parent()) {
            if (const AIUnit* u = a->GetComponent<AIUnit>()) {
                for (const ObjectRef& h : u->hardPoints)
                    listed = listed || h == o;
            }
        }
        EXPECT_TRUE(listed) << "a hard point outside its carrier's hardPoints";
    }

    // Exactly one player is required before the search below, so the ship it finds is neither null
    // nor one of several.
    ASSERT_EQ(players, 1);
    GameObject* ship = nullptr;
    for (GameObject* o : world().LiveObjects()) {
        if (o->GetComponent<Player3D>()) ship = o;
    }
    EXPECT_EQ(ship->Tag(), kTeamTags[0])
        << "the ship fights on the blue side: enemies pick it, the win check counts it";
    EXPECT_NE(ship->GetComponent<RigidBody>(), nullptr);
    EXPECT_NE(ship->GetComponent<Collider>(), nullptr);
    EXPECT_NE(ship->GetComponent<ConfiguredJoystick>(), nullptr);
    EXPECT_NE(ship->GetComponent<InstantJoystick>(), nullptr);
    const Player3D* player = ship->GetComponent<Player3D>();
    EXPECT_TRUE(player->rayPoint);
    EXPECT_TRUE(player->readAim) << "the aiming ray must be able to read what it strikes";
    ASSERT_GE(player->weapons.size(), 3u);
    // The weapons are judged by what they fire and not by their place in the list: one gun that
    // never runs dry and is not guided, one guided weapon with limited ammunition, and one that
    // lays mines.
    bool infiniteGun = false, guided = false, mine = false;
    std::set<std::string> names;
    for (const ObjectRef& w : player->weapons) {
        ASSERT_TRUE(w);
        const Weapon* weapon = w->GetComponent<Weapon>();
        ASSERT_NE(weapon, nullptr);
        EXPECT_TRUE(weapon->player == ship && weapon->parent == ship);
        EXPECT_FALSE(weapon->firePoints.empty());
        ASSERT_NE(weapon->shot, nullptr);
        names.insert(weapon->weaponName);
        // The shot template may lack a Shot component, so a null result is passed over here. The
        // mine check below looks at the template separately.
        if (const Shot* s = weapon->shot->Get<Shot>()) {
            infiniteGun = infiniteGun || (weapon->infiniteAmmo && !s->isGuided);
            guided = guided || (s->isGuided && !weapon->infiniteAmmo);
        }
        mine = mine || weapon->shot->Get<Mine>() != nullptr;
    }
    EXPECT_TRUE(infiniteGun && guided && mine);
    // Equal sizes mean that no name was dropped from the set as a duplicate.
    EXPECT_EQ(names.size(), player->weapons.size()) << "pickups refill by name: names must differ";
    // Every ammunition pickup that units drop refills a weapon the ship carries.
    for (const Template* t : unitTemplates) {
        for (TemplateRef d : t->Get<AIUnit>()->droppables) {
            const Pickup* p = d->Get<Pickup>();
            // Health pickups name no weapon to refill, so only the others are compared with the
            // ship's weapons.
            if (!p->isHealth) {
                EXPECT_TRUE(names.count(p->weaponAmmo)) << p->weaponAmmo;
            }
        }
    }
}

TEST_P(BattleScene, EveryoneWhoScoresEndsOrPausesTheMatchHoldsTheHudsMatch) {
    ASSERT_TRUE(world().LoadSceneNow(GetParam()));
    GameObject* hud = world().FindWithTag(Tags::UserInterface);
    ASSERT_NE(hud, nullptr);
    Match* match = hud->GetComponent<Match>();
    ASSERT_NE(match, nullptr);
    // Pointers are compared here and below, because a link that is set but leads to another Match
    // would still lose scores or pauses.
    EXPECT_EQ(hud->GetComponent<UserInterface>()->match.Get(), match);
    int units = 0, builders = 0;
    for (std::string_view tag : kTeamTags) {
        // This pass runs before any frame, so the links it sees come from building the scene. The
        // pass after the battle has run also meets units launched since.
        for (GameObject* o : world().FindAllWithTag(tag)) {
            if (const AIUnit* u = o->GetComponent<AIUnit>()) {
                EXPECT_EQ(u->match.Get(), match) << o->Name();
                ++units;
            }
            if (const DroneBuilder* b = o->GetComponent<DroneBuilder>()) {
                EXPECT_EQ(b->match.Get(), match) << o->Name();
                ++builders;
            }
        }
    }
    // Guards the loop above: had it met no units or builders, none of its comparisons would have
    // run.
    EXPECT_GT(units, 0);
    EXPECT_GT(builders, 0);
    GameObject* ship = nullptr;
    for (GameObject* o : world().LiveObjects()) {
        if (o->GetComponent<Player3D>()) ship = o;
    }
    ASSERT_NE(ship, nullptr);
    const Player3D& player = *ship->GetComponent<Player3D>();
    EXPECT_EQ(player.match.Get(), match);
    EXPECT_EQ(match->ship.Get(), ship) << "the replay's orbiting camera finds the ship through the match";
    EXPECT_EQ(player.userInterface.Get(), hud);
    for (const ObjectRef& w : player.weapons)
        EXPECT_EQ(w->GetComponent<Weapon>()->userInterface.Get(), hud) << w->Name();
    // Launched units and hard points get it from their builder and carrier once the battle runs.
    Frames(240);
    for (std::string_view tag : kTeamTags) {
        for (GameObject* o : world().FindAllWithTag(tag)) {
            if (const AIUnit* u = o->GetComponent<AIUnit>()) {
                EXPECT_EQ(u->match.Get(), match) << o->Name();
            }
            // Hard points are looked at only in this second pass, because they get their match
            // from the carrier once frames have run.
            if (const HardPoint* h = o->GetComponent<HardPoint>()) {
                EXPECT_EQ(h->match.Get(), match) << o->Name();
            }
        }
    }
}

TEST_P(BattleScene, ShotsNeverMeetShotsAndEffectsNeverMeetEffects) {
    ASSERT_TRUE(world().LoadSceneNow(GetParam()));
    // Asked after the load, so the answers are those that hold while the battle is played.
    EXPECT_FALSE(Physics::LayersCollide(Layers::kShots, Layers::kShots));
    EXPECT_FALSE(Physics::LayersCollide(Layers::kEffects, Layers::kEffects));
    EXPECT_FALSE(Physics::LayersCollide(Layers::kShots, Layers::kEffects));
    EXPECT_FALSE(Physics::LayersCollide(Layers::kShots, Layers::kPickups));
    // The exclusions must not go too far: shots, effects and pickups still have to meet ordinary
    // objects, or nothing could be hit or collected.
    for (int layer : {Layers::kShots, Layers::kEffects, Layers::kPickups})
        EXPECT_TRUE(Physics::LayersCollide(Layers::kDefault, layer)) << layer;

    // Every shot a unit, battery or the player fires flies on the shots' layer, and the player's
    // aiming ray looks through them.
    const Library lib = BuildLibrary();
    std::vector<TemplateRef> shots = {lib.playerLaser, lib.playerCannon, lib.playerMissile};
    // These lists hold one shot for each team. They are joined to the player's three, so a single
    // loop covers both.
    for (const auto* list : {&lib.laser, &lib.plasma, &lib.missile})
        shots.insert(shots.end(), list->begin(), list->end());
    for (TemplateRef t : shots) {
        ASSERT_NE(t->Get<RigidBody>(), nullptr) << t->Name();
        EXPECT_EQ(t->Get<RigidBody>()->layer, Layers::kShots) << t->Name();
    }
    // On the effects' layer, a laid mine and a mine's blast are not touched by shots, by the pairs
    // checked above.
    for (TemplateRef t : {lib.mineBlast, lib.playerMine})
        EXPECT_EQ(t->Get<RigidBody>()->layer, Layers::kEffects);
    EXPECT_TRUE(lib.mineBlast->Prototype()->CompareTag(Tags::Explosion));
    EXPECT_NE(lib.mineBlast->Get<Collider>(), nullptr);
    // A trigger reports the overlap without pushing units about.
    EXPECT_TRUE(lib.mineBlast->Get<Collider>()->isTrigger);
    for (GameObject* o : world().LiveObjects()) {
        if (const Player3D* p = o->GetComponent<Player3D>()) {
            // The mask has one bit for each layer, so a layer is looked through when its bit is
            // clear. The last two checks matter as much: a mask of zero would pass the first two
            // and strike nothing.
            EXPECT_EQ(p->rayLayerMask & (1u << Layers::kShots), 0u);
            EXPECT_EQ(p->rayLayerMask & (1u << Layers::kEffects), 0u);
            EXPECT_NE(p->rayLayerMask & (1u << Layers::kDefault), 0u);
            EXPECT_NE(p->rayLayerMask & (1u << Layers::kPickups), 0u);
        }
    }
}

/// Counts the active objects of each team tag.
std::string TeamCounts() {
    std::string s;
    for (std::string_view tag : kTeamTags) {
        // The leading space separates the counts and lets the text follow a label directly, as in
        // " 5 4 6 3".
        s += ' ';
        s += std::to_string(World::Get().FindAllWithTag(tag).size());
    }
    return s;
}

TEST_P(BattleScene, DifficultyWeighsTheOpeningByOneShip) {
    // The AI units of each team as the battle opens at a difficulty.
    auto opening = [&](Difficulty difficulty) {
        // Written before the load, because the opening is decided while the scene is being built.
        Settings::SetInt(Keys::Difficulty, static_cast<int>(difficulty));
        std::array<int, kTeamCount> units{};
        // EXPECT is used because the lambda returns a value: ASSERT leaves by a plain return,
        // which would not compile here.
        EXPECT_TRUE(world().LoadSceneNow(GetParam()));
        for (GameObject* o : world().LiveObjects()) {
            // Objects without a team tag give an empty optional and are left out, so the index
            // below is always a valid one.
            const std::optional<int> team = kTeams.Find(o->Tag());
            if (team && o->GetComponent<AIUnit>()) ++units[static_cast<size_t>(*team)];
        }
        return units;
    };
    const std::array<int, kTeamCount> normal = opening(Difficulty::Normal);
    const std::array<int, kTeamCount> easy = opening(Difficulty::Easy);
    const std::array<int, kTeamCount> hard = opening(Difficulty::Hard);
    // Suppose Normal opens with 3 units on each of four sides. Easy must then give 4, 3, 3, 3 and
    // Hard 3, 4, 4, 4.
    for (size_t t = 0; t < kTeamCount; ++t) {
        EXPECT_GT(normal[t], 0) << t;
        // On Easy the player's side has a ship more; on Hard every other side has.
        EXPECT_EQ(easy[t], normal[t] + (t == 0 ? 1 : 0)) << "team " << t;
        EXPECT_EQ(hard[t], normal[t] + (t == 0 ? 0 : 1)) << "team " << t;
    }
}

TEST_P(BattleScene, DifficultyScalesHowHardTheOtherSidesHit) {
    // The damage of a laser, a plasma bolt and a missile of each team as a battle opens, read from
    // the shots that the battle's units and batteries fire.
    auto damages = [&](Difficulty difficulty) {
        Settings::SetInt(Keys::Difficulty, static_cast<int>(difficulty));
        EXPECT_TRUE(world().LoadSceneNow(GetParam()));
        std::array<std::array<int, 3>, kTeamCount> byTeam{};
        // The difficulty is not passed in, so this must come after the setting is written.
        // Building the library with the scene's own enemy damage gives the shots to compare with
        // those of the units in the scene.
        const Library lib = BuildLibrary(BattleEnemyDamage(GetParam()));
        for (size_t team = 0; team < kTeamCount; ++team) {
            byTeam[team] = {lib.laser[team]->Get<Shot>()->damage, lib.plasma[team]->Get<Shot>()->damage,
                            lib.missile[team]->Get<Shot>()->damage};
        }
        // The units already out fire the same shots as the library's.
        for (GameObject* o : world().LiveObjects()) {
            const AIUnit* unit = o->GetComponent<AIUnit>();
            // The team indexes two lists below, so a unit without a valid one is skipped first.
            if (!unit || unit->myTeam < 0 || unit->myTeam >= kTeamCount) continue;
            const int fired = unit->possibleShots[static_cast<size_t>(unit->myTeam)]->Get<Shot>()->damage;
            const auto& own = byTeam[static_cast<size_t>(unit->myTeam)];
            // Either damage will do, since a unit's regular gun may be a laser or a plasma.
            // Missiles are not accepted here.
            EXPECT_TRUE(fired == own[0] || fired == own[1]) << o->Name() << " of team " << unit->myTeam;
        }
        return byTeam;
    };
    const auto easy = damages(Difficulty::Easy);
    const auto normal = damages(Difficulty::Normal);
    const auto hard = damages(Difficulty::Hard);
    // A stored setting can hold a number beyond the known levels. It must neither fail nor hit
    // harder than Hard.
    const auto beyond = damages(static_cast<Difficulty>(4));
    for (size_t kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        // The player's side hits the same at every level.
        EXPECT_EQ(easy[0][kind], normal[0][kind]);
        EXPECT_EQ(hard[0][kind], normal[0][kind]);
        // Starts at 1 because index 0 is the player's side, compared just above.
        for (size_t team = 1; team < kTeamCount; ++team) {
            SCOPED_TRACE(team);
            EXPECT_GE(normal[team][kind], normal[0][kind]) << "Normal never softens the other sides";
            EXPECT_GT(easy[team][kind], 0) << "Easy softens, never disarms";
            // Strict comparisons between whole numbers: a scale so slight that it rounds back to
            // the Normal damage fails here and on the next line.
            EXPECT_LT(easy[team][kind], normal[team][kind]);
            EXPECT_GT(hard[team][kind], normal[team][kind]);
            EXPECT_EQ(beyond[team][kind], hard[team][kind]) << "a level past Hard weighs as Hard";
        }
    }
}

TEST_P(BattleScene, ASeededMatchLeftToItselfEndsWithinTenMinutes) {
    // QUADRANT_TRACE_MATCH=seed prints the sides' object counts as the match goes, for tuning.
    const char* trace = std::getenv("QUADRANT_TRACE_MATCH");
    // The seed is planted before the load, so random choices made while building the scene repeat
    // as well. Without the variable it is 7; text that does not begin with a number gives 0.
    Random::Seed(trace ? std::strtoull(trace, nullptr, 10) : 7);
    ASSERT_TRUE(world().LoadSceneNow(GetParam()));
    const float dt = 1.0f / 30.0f;
    double nextTrace = 0.0;
    // The end of a match sets the time scale to zero, which also stops the game clock. Without the
    // first condition the loop would then run for ever, since 600 s would never be reached. At 30
    // steps a second, the limit allows about 18000 steps.
    while (world().TimeScale() > 0.0f && world().TimeExact() < 600.0) {
        world().Step(dt);
        if (trace && world().TimeExact() >= nextTrace) {
            std::printf("%6.0f s:%s (objects %zu)\n", world().TimeExact(), TeamCounts().c_str(),
                        world().ObjectCount());
            // Moves on by 20 s of game time, so the trace prints after the first step and then
            // about every 600 steps.
            nextTrace += 20.0;
        }
    }
    // Tells the two ways out of the loop apart: a scale still above zero means that time ran out
    // first.
    EXPECT_EQ(world().TimeScale(), 0.0f) << "still fighting at 10 minutes:" << TeamCounts();
    const UserInterface* hud = world().FindWithTag(Tags::UserInterface)->GetComponent<UserInterface>();
    ASSERT_TRUE(hud->pauseTitleText);
    const std::string title = hud->pauseTitleText->Text();
    // Either result is accepted. Nobody steers the ship, so the test asks only that the battle is
    // decided.
    EXPECT_TRUE(title == "Victory!" || title == "Game Over!") << title;
    if (trace) std::printf("ended at %.0f s: %s\n", world().TimeExact(), title.c_str());
}

// The names must match those that RegisterScenes knows, or each load fails. The lambda uses the
// scene name as the test's suffix in place of a number, which works because the names hold only
// letters.
INSTANTIATE_TEST_SUITE_P(Battles, BattleScene, ::testing::Values("MainGame", "OrbitalPlatform"),
                         [](const ::testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

}  // namespace
}  // namespace qd
