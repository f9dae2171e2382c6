// Sections: tuning | parts | shots | pickups and mines | AI units | placing
#include "scenes/Templates.h"

#include <cmath>
#include <string>

#include "ai/AIUnit.h"
#include "ai/DroneBuilder.h"
#include "ai/HardPoint.h"
#include "platform/physics/Physics.h"
#include "platform/render/Render.h"
#include "player/Pickup.h"
#include "projectiles/Mine.h"
#include "projectiles/Shot.h"
#include "projectiles/WorldEffects.h"
#include "scenes/Effects.h"
#include "scenes/Hulls.h"
#include "scenes/Layers.h"
#include "scenes/MeshPart.h"
#include "scenes/Palette.h"
#include "scenes/Props.h"
#include "scenes/SoundCues.h"
#include "world/BattleRules.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

// --- tuning ------------------------------------------------------------------------------------

struct UnitTuning {
    const char* name;
    int health;
    float speed;
    float rotationSpeed;
    float firingRange;
    float burstRate;
    float shotRate;
    int numBursts;
    // Zero means no sphere: UnitCore then adds no collider and the unit's builder has to supply
    // one.
    float radius;  // collision sphere
    float mass;
};

constexpr UnitTuning kFighter{"Dart fighter", 10, 30.0f, 2.4f, 220.0f, 0.15f, 1.6f, 3, 3.0f, 1.0f};
constexpr UnitTuning kGunship{"Warden gunship", 40, 16.0f, 1.4f, 260.0f, 0.2f, 2.2f, 4, 5.0f, 4.0f};
constexpr UnitTuning kBomber{"Hammer bomber", 25, 18.0f, 1.6f, 200.0f, 0.25f, 2.6f, 2, 5.0f, 3.0f};
// The radius is 0 because a sphere would fit the long hull badly; BuildCapital adds a box instead.
constexpr UnitTuning kCapital{"Bastion carrier", 600, 6.0f, 0.25f, 420.0f, 0.3f, 3.0f, 3, 0.0f, 200.0f};

struct ShotTuning {
    float speed;
    int damage;
    float life;
    float radius;  // trigger sphere
    // Its use depends on the ShotLook: it stretches a bolt along z only, scales a plasma ball
    // evenly, and is divided by 2.6 to scale a missile body.
    float length;  // of the visible bolt
    float trailWidth;
    float trailTime;
    // Also makes the shot explode when its life ends, as AddShot copies this flag into
    // explodeOnDestroy.
    bool guided;
};

// For teams off the player's side, the damage of these first three is a base that AddTeamShots
// multiplies by the difficulty factor. The kPlayer entries go straight to AddShot and keep their
// damage as written.
constexpr ShotTuning kLaser{110.0f, 5, 3.0f, 0.9f, 2.4f, 0.35f, 0.12f, false};
constexpr ShotTuning kPlasma{85.0f, 12, 4.5f, 1.6f, 2.0f, 1.0f, 0.25f, false};
constexpr ShotTuning kMissile{75.0f, 25, 10.0f, 1.2f, 2.6f, 0.6f, 0.6f, true};
constexpr ShotTuning kPlayerLaser{230.0f, 5, 2.5f, 1.0f, 3.2f, 0.35f, 0.10f, false};
constexpr ShotTuning kPlayerCannon{170.0f, 20, 3.0f, 1.2f, 2.0f, 0.9f, 0.2f, false};
constexpr ShotTuning kPlayerMissile{120.0f, 30, 8.0f, 1.2f, 2.6f, 0.7f, 0.7f, true};

// Holds only what AddHardPoint overrides; the other HardPoint settings keep the component's own
// defaults.
struct HardPointTuning {
    const char* name;
    int health;
    int numBursts;
    float rotationSpeed;
};
constexpr HardPointTuning kBattery{"Bastion battery", 60, 3, 3.0f};

// Feeds both Pickup and PickupSound. The two must agree, or the chime would sound for a pickup
// that merely expired, or stay silent for one collected late.
constexpr float kPickupLife = 30.0f;
constexpr float kMineTrigger = 18.0f;  // proximity radius
// Wider than the trigger radius, so whatever sets the mine off at 18 units is well inside the
// blast.
constexpr float kMineBlast = 30.0f;    // blast radius
constexpr float kPlayerMineLife = 120.0f;

// --- parts -------------------------------------------------------------------------------------

GameObject* Point(GameObject* parent, const char* name, Vec3 position) {
    GameObject* o = World::Get().Create(name, parent);
    o->SetLocalPosition(position);
    return o;
}

/// The hull's parts under `root`, scaled; returns the paint part (the team mesh).
GameObject* Dress(GameObject* root, const Hulls::Parts& parts, float scale) {
    const Vec3 s(scale);
    MeshPart(root, "Hull", parts.hull, Palette::Hull(), Vec3(0.0f), s);
    // Canopy and glow are optional and skipped when null; hull and paint are made for every ship
    // that comes through here.
    if (parts.canopy) MeshPart(root, "Canopy", parts.canopy, Palette::Canopy(), Vec3(0.0f), s);
    if (parts.glow) MeshPart(root, "Lights", parts.glow, Palette::EngineGlow(), Vec3(0.0f), s);
    return MeshPart(root, "Paint", parts.paint, Palette::TeamPaint()[0], Vec3(0.0f), s);
}

// T can be any collider type with radius and isTrigger fields that Layers::Set accepts. The layer
// is set on the collider here and separately on the rigid body in Body, so callers pass the same
// layer to both.
template <class T>
T& Sphere(GameObject* o, float radius, bool trigger, int layer) {
    auto& c = o->AddComponent<T>();
    c.radius = radius;
    c.isTrigger = trigger;
    Layers::Set(c, layer);
    return c;
}

RigidBody& Body(GameObject* o, float mass, int layer, bool kinematic = false, bool continuous = false) {
    auto& b = o->AddComponent<RigidBody>();
    b.mass = mass;
    b.kinematic = kinematic;
    b.continuous = continuous;
    Layers::Set(b, layer);
    return b;
}

// --- shots -------------------------------------------------------------------------------------

enum class ShotLook { Bolt, Plasma, Missile };

TemplateRef AddShot(const std::string& name, const ShotTuning& t, ShotLook look, int team, TemplateRef impact,
                    TemplateRef impactFlash, Sounds::Sound sound, float soundGain) {
    // The captures are copies, which matters because `name` and `t` are references: the tuned copy
    // that AddTeamShots passes in lives for one loop turn only, while the builder is stored with
    // the template.
    return World::Get().AddTemplate(name, [=] {
        GameObject* o = World::Get().Create(name);
        auto& shot = o->AddComponent<Shot>();
        shot.destroyTime = t.life;
        shot.shotSpeed = t.speed;
        shot.damage = t.damage;
        shot.shotExplosion = impact;
        shot.shotFlash = impactFlash;
        shot.isGuided = t.guided;
        shot.explodeOnDestroy = t.guided;  // a missile bursts where its fuel runs out
        // Marked continuous because shots are fast and small: at 230 units a second the player's
        // laser covers about 3.8 units in a sixtieth of a second, more than the 2.0 width of its
        // trigger sphere.
        Body(o, 0.05f, Layers::kShots, false, true);
        Sphere<SphereCollider>(o, t.radius, true, Layers::kShots);
        // `team` is a zero-based index into the glow list and is not range-checked, so it has to
        // be below the number of teams.
        const MaterialPtr glow = Palette::TeamGlow()[static_cast<size_t>(team)];
        switch (look) {
            case ShotLook::Bolt:
                MeshPart(o, "Bolt", Hulls::LaserBolt(), glow, Vec3(0.0f), Vec3(1.0f, 1.0f, t.length));
                break;
            case ShotLook::Plasma:
                MeshPart(o, "Ball", Hulls::PlasmaBall(), glow, Vec3(0.0f), Vec3(t.length));
                break;
            case ShotLook::Missile:
                // Both missile tunings have length 2.6, which gives a scale of 1. The band and the
                // engine glow below use fixed offsets and sizes, so another length would need them
                // moved as well.
                MeshPart(o, "Body", Hulls::MissileModel(), Palette::Hull(), Vec3(0.0f),
                         Vec3(t.length / 2.6f));
                MeshPart(o, "Band", Hulls::LaserBolt(), glow, Vec3(0, 0, 0.3f), Vec3(2.0f, 2.0f, 0.5f));
                Effects::AddEngineGlow(o, Vec3(0, 0, -1.3f), 0.9f, Vec4(1.0f, 0.75f, 0.4f, 0.9f));
                break;
        }
        shot.trailEffect = Effects::AddTrail(o, team, t.trailWidth, t.trailTime);
        // The interval counts per sound, not per template. AI lasers and plasma and the player's
        // laser and cannon all use Sound::Shot, so together they start it at most once every 0.05
        // seconds. farDistance stays at the component's default of 1500.
        auto& s = o->AddComponent<SoundOnStart>();
        s.sound = sound;
        s.gain = soundGain;
        s.nearDistance = 25.0f;
        s.minInterval = 0.05f;
        return o;
    });
}

std::vector<TemplateRef> AddTeamShots(const char* base, const ShotTuning& t, ShotLook look,
                                      const Library& lib, float enemyDamage, Sounds::Sound sound,
                                      float gain) {
    // Entry i belongs to team i, although the template names count from 1: "Laser1" is team 0. The
    // caller must have filled lib.impact and lib.impactFlash for every team beforehand, as both
    // are indexed here.
    std::vector<TemplateRef> list;
    for (int team = 0; team < kTeamCount; ++team) {
        const size_t i = static_cast<size_t>(team);
        // Scales a copy, so one team's factor does not carry over to the next. Damage is a whole
        // number, rounded to nearest with halves away from zero: a laser's 5 becomes 2 at a factor
        // of 0.4 and 8 at 1.5 (from 7.5).
        ShotTuning tuned = t;
        if (!BattleRules::OnPlayerSide(team))
            tuned.damage = static_cast<int>(std::lround(static_cast<float>(t.damage) * enemyDamage));
        list.push_back(AddShot(std::string(base) + std::to_string(team + 1), tuned, look, team, lib.impact[i],
                               lib.impactFlash[i], sound, gain));
    }
    return list;
}

// --- pickups and mines -------------------------------------------------------------------------

TemplateRef AddPickup(const char* name, const char* weaponAmmo, int amount, bool isHealth, MeshPtr icon,
                      MaterialPtr glow) {
    // Capturing `name` and `weaponAmmo` copies only the pointers, so callers must pass strings
    // that outlive the template, such as literals or the WeaponNames constants.
    return World::Get().AddTemplate(name, [=] {
        GameObject* o = World::Get().Create(name);
        o->SetTag(Tags::Pickup);
        auto& p = o->AddComponent<Pickup>();
        p.weaponAmmo = weaponAmmo;
        p.weaponAmount = amount;
        p.isHealth = isHealth;
        p.destroyTime = kPickupLife;
        o->AddComponent<PickupSound>().lifeTime = kPickupLife;
        Body(o, 0.1f, Layers::kPickups);
        Sphere<SphereCollider>(o, 3.5f, true, Layers::kPickups);
        o->AddComponent<Damping>().rate = 0.8f;
        GameObject* iconObject = MeshPart(o, "Icon", icon, glow, Vec3(0.0f), Vec3(1.4f));
        iconObject->AddComponent<Spin>().degreesPerSecond = 120.0f;
        GameObject* shell = MeshPart(o, "Shell", Hulls::PickupShell(), glow, Vec3(0.0f), Vec3(1.3f));
        auto& spin = shell->AddComponent<Spin>();
        spin.degreesPerSecond = -60.0f;
        spin.axis = Vec3(0.3f, 1.0f, 0.2f);
        // The halo takes the glow material's base colour at half opacity, so it matches the icon
        // without a colour of its own. The emitter is dereferenced directly, so the object
        // AddEngineGlow returns has to carry a ParticleEmitter.
        auto& halo = *Effects::AddEngineGlow(o, Vec3(0.0f), 2.2f, Vec4(Vec3(glow->baseColor), 0.5f))
                          ->GetComponent<ParticleEmitter>();
        halo.SetSpeed(0.5f);
        halo.SetRate(12.0f);
        halo.SetLife(0.8f);
        return o;
    });
}

TemplateRef AddMine(const char* name, TemplateRef blast, float life) {
    return World::Get().AddTemplate(name, [=] {
        GameObject* o = World::Get().Create(name);
        o->SetTag(Tags::Mine);
        // The Mine's team is not set here; PlaceMine fills it in on the copy it places.
        o->AddComponent<Mine>().explosion = blast;
        Body(o, 0.5f, Layers::kEffects);
        Sphere<SphereCollider>(o, kMineTrigger, true, Layers::kEffects);
        o->AddComponent<Damping>().rate = 1.5f;
        // Zero adds no timer at all, which is how field mines stay until something sets them off;
        // the player's mines pass 120 seconds.
        if (life > 0.0f) o->AddComponent<DestroyByTime>().destroyTime = life;
        GameObject* core = MeshPart(o, "Core", Hulls::Mine(), Palette::Warning(), Vec3(0.0f), Vec3(1.5f));
        // Parented to the core and not to the mine, so that the spikes turn with the core's spin.
        MeshPart(core, "Spikes", Hulls::MineSpikes(), Palette::DarkHull());
        core->AddComponent<Spin>().degreesPerSecond = 25.0f;
        auto& light = *Effects::AddEngineGlow(o, Vec3(0.0f), 3.0f, Vec4(1.0f, 0.25f, 0.1f, 0.7f))
                           ->GetComponent<ParticleEmitter>();
        light.SetSpeed(0.0f);
        light.SetRate(6.0f);
        light.SetLife(0.6f);
        auto& s = o->AddComponent<SoundOnStart>();
        s.sound = Sounds::Sound::MineDrop;
        s.gain = 0.7f;
        return o;
    });
}

// --- AI units ----------------------------------------------------------------------------------

/// The parts every AI unit shares: the AIUnit with its tuning, its body and collider, its team
/// lists and its death effects.
AIUnit& UnitCore(GameObject* o, const UnitTuning& t, const Library& lib,
                 const std::vector<TemplateRef>& shots, bool big) {
    o->SetTag(kTeamTags[1]);  // a placed or launched copy is given its real side at once
    auto& unit = o->AddComponent<AIUnit>();
    unit.unitName = t.name;
    unit.health = t.health;
    unit.speed = t.speed;
    unit.rotationSpeed = t.rotationSpeed;
    unit.firingRange = t.firingRange;
    unit.burstRate = t.burstRate;
    unit.shotRate = t.shotRate;
    unit.numBursts = t.numBursts;
    // `big` picks the explosion and its flash together, so the pair stays matched. BuildCapital is
    // the caller that passes true.
    unit.explosion = big ? lib.bigExplosion : lib.explosion;
    unit.explosionFlash = big ? lib.bigExplosionFlash : lib.explosionFlash;
    // Units get the whole per-team list and not a single shot, because the template is built
    // before its side is known. The list must keep team order.
    unit.possibleShots = shots;
    unit.teamMaterials = Palette::TeamPaint();
    Body(o, t.mass, Layers::kDefault);
    if (t.radius > 0.0f) Sphere<SphereCollider>(o, t.radius, false, Layers::kDefault);
    // The builders hold this reference while adding more components and child objects, so it
    // relies on a component keeping its address once created.
    return unit;
}

/// A turret model under `parent` that turns toward the aim, with its muzzles at the barrel tips.
Turret& AddTurret(AIUnit& unit, GameObject* parent, Vec3 position, float scale,
                  Vec3 eulerDegrees = Vec3(0.0f)) {
    GameObject* model =
        MeshPart(parent, "Turret", Hulls::Turret(), Palette::DarkHull(), position, Vec3(scale));
    model->SetLocalRotation(EulerDegrees(eulerDegrees));
    auto& turret = model->AddComponent<Turret>();
    // The muzzles are children of the model, so they follow the turret as it turns. The two points
    // differ only in the sign of x, one for each barrel.
    turret.firePoints.push_back(Point(model, "Muzzle", Vec3(-0.3f, 0.3f, 2.2f)));
    turret.firePoints.push_back(Point(model, "Muzzle", Vec3(0.3f, 0.3f, 2.2f)));
    // The component and its object go into parallel lists; push to both together so that the same
    // index means the same turret.
    unit.turrets.push_back(&turret);
    unit.turretObjects.push_back(model);
    return turret;
}

GameObject* BuildFighter(const Library& lib) {
    GameObject* o = World::Get().Create("Fighter");
    AIUnit& unit = UnitCore(o, kFighter, lib, lib.laser, false);
    unit.teamMeshes.push_back(Dress(o, Hulls::Fighter(), 1.0f));
    // Forward is +z. The point lies 4.0 ahead, outside the 3.0 collision sphere, so shots start
    // clear of the fighter's own collider; the other units keep the same relation (6.0 against 5.0
    // for the gunship).
    unit.firePoint = Point(o, "FirePoint", Vec3(0, 0, 4.0f));
    Effects::AddEngineGlow(o, Vec3(0, 0, -2.3f), 0.8f, Vec4(0.55f, 0.75f, 1.0f, 0.9f));
    return o;
}

GameObject* BuildGunship(const Library& lib) {
    GameObject* o = World::Get().Create("Gunship");
    AIUnit& unit = UnitCore(o, kGunship, lib, lib.laser, false);
    unit.teamMeshes.push_back(Dress(o, Hulls::Gunship(), 1.0f));
    unit.firePoint = Point(o, "FirePoint", Vec3(0, 0, 6.0f));
    AddTurret(unit, o, Vec3(0, 1.1f, 1.2f), 0.9f);
    // The belly turret is rolled half a turn about z, so its top points down while its barrels
    // still face forward.
    AddTurret(unit, o, Vec3(0, -1.05f, -1.0f), 0.9f, Vec3(0, 0, 180.0f));
    unit.droppables = {lib.cannonAmmoPickup, lib.healthPickup, lib.missileAmmoPickup};
    for (float s : {-1.0f, 1.0f})
        Effects::AddEngineGlow(o, Vec3(s * 2.0f, -0.1f, -3.6f), 1.1f, Vec4(1.0f, 0.6f, 0.3f, 0.9f));
    return o;
}

GameObject* BuildBomber(const Library& lib) {
    GameObject* o = World::Get().Create("Bomber");
    AIUnit& unit = UnitCore(o, kBomber, lib, lib.laser, false);
    GameObject* paint = Dress(o, Hulls::Bomber(), 1.0f);
    unit.teamMeshes.push_back(paint);
    unit.firePoint = Point(o, "FirePoint", Vec3(0, 0, 5.5f));
    unit.droppables = {lib.missileAmmoPickup, lib.healthPickup, lib.mineAmmoPickup};
    // UnitCore's team materials cover only the meshes in teamMeshes. The hanging missiles are
    // separate renderers and their launchers need a shot of the right side, so TeamDress is given
    // the renderers, the paints and the whole missile list.
    auto& dress = o->AddComponent<TeamDress>();
    dress.materials = Palette::TeamPaint();
    dress.limitedWeapons = lib.missile;
    // Four guided missiles hang under the wings; each launch leaves its pylon bare.
    const Vec3 pylons[] = {Vec3(-2.4f, -0.9f, 0.2f), Vec3(2.4f, -0.9f, 0.2f), Vec3(-3.6f, -0.6f, -1.0f),
                           Vec3(3.6f, -0.6f, -1.0f)};
    for (const Vec3& p : pylons) {
        // The launch point sits 1.2 ahead of the model it belongs to: the first pylon at z 0.2
        // launches from z 1.4. The model hangs from the bomber itself, not from this point.
        GameObject* point = Point(o, "Pylon", p + Vec3(0, 0, 1.2f));
        auto& launcher = point->AddComponent<LimitedWeaponPoint>();
        GameObject* model = MeshPart(o, "Missile", Hulls::MissileModel(), Palette::TeamPaint()[0], p);
        launcher.weaponModel = model;
        // Index 1 matches the provisional tag that UnitCore sets, so an undressed template is
        // consistent; the list handed to TeamDress covers the other sides.
        launcher.actualWeaponPrefab = lib.missile[1];
        unit.limitedPoints.push_back(&launcher);
        dress.renderers.push_back(model->GetComponent<MeshRenderer>());
    }
    for (float s : {-1.0f, 1.0f})
        Effects::AddEngineGlow(o, Vec3(s * 0.6f, 0, -3.5f), 0.9f, Vec4(1.0f, 0.6f, 0.3f, 0.9f));
    return o;
}

GameObject* AddHardPoint(const Library& lib, GameObject* carrier, Vec3 position, Vec3 eulerDegrees) {
    GameObject* o = World::Get().Create("HardPoint", carrier);
    o->SetLocalPosition(position);
    o->SetLocalRotation(EulerDegrees(eulerDegrees));
    auto& hp = o->AddComponent<HardPoint>();
    hp.hardPointName = kBattery.name;
    hp.health = kBattery.health;
    hp.numBursts = kBattery.numBursts;
    hp.rotationSpeed = kBattery.rotationSpeed;
    hp.explosion = lib.explosion;
    hp.explosionFlash = lib.explosionFlash;
    // A provisional choice for team index 1, like the carrier's provisional tag; the full list
    // goes to TeamDress below as hardPointShots.
    hp.shot = lib.plasma[1];
    hp.firePoint = Point(o, "Muzzle", Vec3(0, 0.6f, 6.5f));
    // Its own body, so that a shot striking it reports the battery and not the ship; a trigger, so
    // that it never shoves its own carrier.
    Body(o, 1.0f, Layers::kDefault, true);
    Sphere<SphereCollider>(o, 4.5f, true, Layers::kDefault);
    auto& model = o->AddComponent<MeshRenderer>();
    model.mesh = Hulls::HardPoint();
    model.material = Palette::DarkHull();
    GameObject* band = MeshPart(o, "Band", Meshes::Cylinder(), Palette::TeamPaint()[0], Vec3(0, -0.2f, 0),
                                Vec3(5.2f, 0.5f, 5.2f));
    // The battery has its own TeamDress because its band is not among the carrier's teamMeshes.
    // Only the band takes team paint; the gun model stays dark.
    auto& dress = o->AddComponent<TeamDress>();
    dress.renderers.push_back(band->GetComponent<MeshRenderer>());
    dress.materials = Palette::TeamPaint();
    dress.hardPointShots = lib.plasma;
    return o;
}

GameObject* BuildCapital(const Library& lib) {
    GameObject* o = World::Get().Create("Capital");
    AIUnit& unit = UnitCore(o, kCapital, lib, lib.plasma, true);
    unit.teamMeshes.push_back(Dress(o, Hulls::Capital(), 1.0f));
    unit.firePoint = Point(o, "FirePoint", Vec3(0, -1.0f, 48.0f));
    unit.droppables = {lib.healthPickup, lib.missileAmmoPickup, lib.cannonAmmoPickup};
    // Takes the place of the sphere that UnitCore left out for a zero radius. It is solid and
    // spans 7 units to each side, 4.5 up and down, and 40 fore and aft, so the fire point at z 48
    // lies ahead of it.
    auto& hull = o->AddComponent<BoxCollider>();
    hull.size = Vec3(14.0f, 9.0f, 80.0f);
    Layers::Set(hull, Layers::kDefault);
    AddTurret(unit, o, Vec3(0, 3.9f, 26.0f), 2.4f);
    AddTurret(unit, o, Vec3(0, -6.9f, 6.0f), 2.4f, Vec3(0, 0, 180.0f));
    // The rotation decides which way a battery's top and muzzle face. A half turn about y makes
    // the second one face aft; a roll of 90 about z turns +y to -x, so the battery at x -6.6
    // stands outward from the left flank, and -90 mirrors it on the right.
    const struct {
        Vec3 position, euler;
    } batteries[] = {
        {Vec3(0, 4.2f, 10.0f), Vec3(0)},
        {Vec3(0, 10.2f, -22.0f), Vec3(0, 180, 0)},
        {Vec3(-6.6f, 0.5f, 20.0f), Vec3(0, 0, 90)},
        {Vec3(6.6f, 0.5f, 20.0f), Vec3(0, 0, -90)},
        {Vec3(-11.5f, 2.5f, -22.0f), Vec3(0, 0, 0)},
        {Vec3(11.5f, 2.5f, -22.0f), Vec3(0, 0, 0)},
    };
    // Each battery is created as a child of the ship and also listed in hardPoints, in table
    // order, so the carrier can reach them.
    for (const auto& b : batteries)
        unit.hardPoints.push_back(AddHardPoint(lib, o, b.position, b.euler));
    for (float s : {-1.0f, 1.0f})
        Effects::AddEngineGlow(o, Vec3(s * 8.5f, -0.5f, -36.0f), 4.5f, Vec4(0.6f, 0.8f, 1.0f, 0.9f));
    return o;
}

}  // namespace

// --- the library ---------------------------------------------------------------------------------

Library BuildLibrary(const EnemyDamage& damage) {
    SoundCue::UseStoredVolume();
    Layers::Configure();
    Library lib;
    // Order matters from here on: shots copy the impact references, mines copy the blast, and
    // units copy shots and pickups. A reference read before it is registered would be copied as
    // null, or indexed in an empty list.
    lib.explosion = Effects::AddExplosion();
    lib.explosionFlash = Effects::AddExplosionFlash();
    lib.bigExplosion = Effects::AddBigExplosion();
    lib.bigExplosionFlash = Effects::AddBigExplosionFlash();
    lib.mineBlast = Effects::AddMineBlast(kMineBlast);
    for (int team = 0; team < kTeamCount; ++team) {
        // One push for each list per turn keeps index and team number equal; the flag selects the
        // flash variant.
        lib.impact.push_back(Effects::AddImpact(team, false));
        lib.impactFlash.push_back(Effects::AddImpact(team, true));
    }
    // The other sides hit as hard as the difficulty makes them; the player's side as tuned.
    const float enemyDamage = EnemyShotDamage(BattleRules::BattleDifficulty(), damage);
    // The factor is worked out once and baked into the templates, so a later change of difficulty
    // does not reach shots already registered. `lib` is only half filled at this point, but
    // AddTeamShots reads nothing from it except the impact lists.
    lib.laser = AddTeamShots("Laser", kLaser, ShotLook::Bolt, lib, enemyDamage, Sounds::Sound::Shot, 0.3f);
    lib.plasma =
        AddTeamShots("Plasma", kPlasma, ShotLook::Plasma, lib, enemyDamage, Sounds::Sound::Shot, 0.45f);
    lib.missile = AddTeamShots("GuidedMissile", kMissile, ShotLook::Missile, lib, enemyDamage,
                               Sounds::Sound::Missile, 0.6f);
    // Team index 0 supplies the glow, trail and impact effects. Calling AddShot directly skips the
    // difficulty factor.
    lib.playerLaser = AddShot("PlayerLaser", kPlayerLaser, ShotLook::Bolt, 0, lib.impact[0],
                              lib.impactFlash[0], Sounds::Sound::Shot, 0.5f);
    lib.playerCannon = AddShot("PlayerCannon", kPlayerCannon, ShotLook::Plasma, 0, lib.impact[0],
                               lib.impactFlash[0], Sounds::Sound::Shot, 0.7f);
    lib.playerMissile = AddShot("PlayerMissile", kPlayerMissile, ShotLook::Missile, 0, lib.impact[0],
                                lib.impactFlash[0], Sounds::Sound::Missile, 0.8f);
    lib.playerMine = AddMine("PlayerMine", lib.mineBlast, kPlayerMineLife);
    lib.fieldMine = AddMine("FieldMine", lib.mineBlast, 0.0f);

    // isHealth is true here alone. The ammunition pickups pass a WeaponNames constant, which has
    // to equal the name the player's weapon carries.
    lib.healthPickup =
        AddPickup("HealthPickup", "Health", 250, true, Hulls::HealthCross(), Palette::HealthGlow());
    lib.cannonAmmoPickup =
        AddPickup("CannonAmmo", WeaponNames::Cannon, 30, false, Hulls::AmmoShells(), Palette::GunAmmoGlow());
    lib.missileAmmoPickup = AddPickup("MissileAmmo", WeaponNames::Missile, 4, false, Hulls::MissileCrate(),
                                      Palette::MissileGlow());
    lib.mineAmmoPickup =
        AddPickup("MineAmmo", WeaponNames::Mine, 3, false, Hulls::Mine(), Palette::Warning());

    // Units last: their builders capture the references above by value.
    const Library snapshot = lib;
    // The snapshot was taken before these four references were set, so inside it fighter, gunship,
    // bomber and capital are null; a unit builder that needs another unit's template cannot get it
    // from there.
    lib.fighter = World::Get().AddTemplate("Fighter", [snapshot] { return BuildFighter(snapshot); });
    lib.gunship = World::Get().AddTemplate("Gunship", [snapshot] { return BuildGunship(snapshot); });
    lib.bomber = World::Get().AddTemplate("Bomber", [snapshot] { return BuildBomber(snapshot); });
    lib.capital = World::Get().AddTemplate("Capital", [snapshot] { return BuildCapital(snapshot); });
    return lib;
}

// --- placing -------------------------------------------------------------------------------------

GameObject* PlaceUnit(TemplateRef unit, int team, Vec3 position, Quat rotation) {
    GameObject* o = World::Get().Instantiate(unit, position, rotation);
    // Replaces the provisional tag from UnitCore. A null from Instantiate is passed on, so callers
    // should check the result.
    if (o) o->SetTag(TeamTag(team));
    return o;
}

GameObject* PlaceBuilder(const Library& lib, int team, Vec3 position, Quat rotation,
                         std::vector<TemplateRef> units, float generationRate, int maxHealth) {
    GameObject* o = World::Get().Create("DroneBuilder");
    o->SetLocalPosition(position);
    o->SetLocalRotation(rotation);
    // Set before CaptureSound first runs, so the builder's opening side is the one it notes and
    // placing it makes no capture call.
    o->SetTag(TeamTag(team));
    const Hulls::Parts parts = Hulls::Factory();
    MeshPart(o, "Hull", parts.hull, Palette::Hull());
    // The factory reuses the ship slots: canopy holds the windows and glow the beacon.
    MeshPart(o, "Windows", parts.canopy, Palette::Window());
    GameObject* paint = MeshPart(o, "Paint", parts.paint, Palette::TeamPaint()[static_cast<size_t>(team)]);
    GameObject* beacon = MeshPart(o, "Beacon", parts.glow, Palette::TeamGlow()[static_cast<size_t>(team)]);
    auto& builder = o->AddComponent<DroneBuilder>();
    builder.maxHealth = maxHealth;
    // Two parts change colour with the side by two routes: the paint through the builder's own
    // myMaterials and teamMaterials, the beacon through the TeamDress below, because it uses the
    // glow materials and not the paints.
    builder.myMaterials.push_back(paint->GetComponent<MeshRenderer>());
    builder.teamMaterials = Palette::TeamPaint();
    // `units` came in by value, so moving it empties only this function's copy.
    builder.units = std::move(units);
    // The box below reaches 13 units along z, so a launched unit appears 7 units clear of it.
    builder.launchPoint = Point(o, "LaunchPoint", Vec3(0, 6.0f, 20.0f));
    builder.generationRate = generationRate;
    auto& box = o->AddComponent<BoxCollider>();
    box.size = Vec3(26.0f, 30.0f, 26.0f);
    // Raised by 5, the box covers y from -10 to 20. No rigid body is added, so the factory has a
    // collider only.
    box.center = Vec3(0, 5.0f, 0);
    Layers::Set(box, Layers::kDefault);
    auto& dress = o->AddComponent<TeamDress>();
    dress.renderers.push_back(beacon->GetComponent<MeshRenderer>());
    dress.materials = Palette::TeamGlow();
    o->AddComponent<CaptureSound>();
    return o;
}

void HandOverMatch(const Ref<Match>& match) {
    for (std::string_view tag : kTeamTags) {
        for (GameObject* object : World::Get().FindAllWithTag(tag)) {
            // The two checks are independent, and an object with a team tag but neither component
            // is left alone. Call this after placing, since it reaches only what the scene holds
            // at that moment.
            if (AIUnit* unit = object->GetComponent<AIUnit>()) unit->match = match;
            if (DroneBuilder* builder = object->GetComponent<DroneBuilder>()) builder->match = match;
        }
    }
}

GameObject* PlaceMine(const Library& lib, int team, Vec3 position) {
    GameObject* o = World::Get().Instantiate(lib.fieldMine, position, kIdentity);
    // The side goes into the component because the object's tag is Tags::Mine, not a team tag.
    // AddMine puts a Mine on the template, so the lookup needs no check of its own.
    if (o) o->GetComponent<Mine>()->team = team;
    return o;
}

EnemyDamage BattleEnemyDamage(std::string_view scene) {
    // The values are in the order easy, normal, hard. On Normal a laser's 5 becomes 11 here and
    // stays 5 on the orbital platform.
    if (scene == Scenes::MainGame) return EnemyDamage{0.4f, 2.2f, 3.0f};
    if (scene == Scenes::OrbitalPlatform) return EnemyDamage{0.4f, 1.0f, 3.0f};
    return EnemyDamage{};
}

float EnemyShotDamage(Difficulty difficulty, const EnemyDamage& damage) {
    if (difficulty == Difficulty::Easy) return damage.easy;
    if (difficulty == Difficulty::Normal) return damage.normal;
    return damage.hard;
}

bool OpensWithExtraShip(int team, Difficulty difficulty) {
    if (difficulty == Difficulty::Normal) return false;
    // Compares two yes-or-no answers. On Easy the right side is true, so only team 0 matches; on
    // Hard it is false, so team 0 fails and team 2, also false on the left, matches.
    return (team == 0) == (difficulty == Difficulty::Easy);
}

}  // namespace qd
