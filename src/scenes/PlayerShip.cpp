#include "scenes/PlayerShip.h"

#include <array>
#include <initializer_list>
#include <vector>

#include "ai/AIUnit.h"
#include "ai/DroneBuilder.h"
#include "ai/HardPoint.h"
#include "controls/ConfiguredJoystick.h"
#include "controls/InstantJoystick.h"
#include "controls/TouchLayout.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "platform/render/Render.h"
#include "player/AimMarks.h"
#include "player/Pickup.h"
#include "player/Player3D.h"
#include "player/Weapon.h"
#include "scenes/ChaseCamera.h"
#include "scenes/Effects.h"
#include "scenes/Hulls.h"
#include "scenes/Layers.h"
#include "scenes/MeshPart.h"
#include "scenes/Palette.h"
#include "ui/BattleArea.h"
#include "ui/CrosshairTint.h"
#include "ui/DamageCue.h"
#include "ui/FlightHud.h"
#include "ui/HitFeed.h"
#include "ui/HudArrange.h"
#include "ui/HudBoxes.h"
#include "ui/HudLayout.h"
#include "ui/HudPalette.h"
#include "ui/ObjectiveStrip.h"
#include "ui/OffscreenArrows.h"
#include "ui/Radar.h"
#include "ui/TargetBrackets.h"
#include "ui/TargetPanel.h"
#include "ui/UserInterface.h"
#include "world/BattleRules.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

struct WeaponTuning {
    const char* name;
    int ammo;
    float rateOfFire;
    bool infinite;
};

constexpr WeaponTuning kLaser{WeaponNames::Laser, 1, 0.11f, true};
constexpr WeaponTuning kCannon{WeaponNames::Cannon, 60, 0.35f, false};
constexpr WeaponTuning kMissile{WeaponNames::Missile, 12, 0.6f, false};
constexpr WeaponTuning kMine{WeaponNames::Mine, 8, 1.0f, false};

// Every muzzle sits clear of the hull's sphere, so the ship never shoots itself, and off the ship's
// centre line, so the aiming ray ahead of the nose does not rest on the ship's own shots.
constexpr float kShipRadius = 2.2f;

GameObject* AddWeapon(GameObject* ship, const WeaponTuning& t, TemplateRef shot,
                      std::initializer_list<Vec3> muzzles) {
    GameObject* o = World::Get().Create(t.name, ship);
    auto& w = o->AddComponent<Weapon>();
    w.weaponName = t.name;
    w.player = ship;
    w.parent = ship;
    w.shot = shot;
    w.ammoLevel = t.ammo;
    w.rateOfFire = t.rateOfFire;
    w.infiniteAmmo = t.infinite;
    for (const Vec3& m : muzzles) {
        GameObject* p = World::Get().Create("Muzzle", o);
        p->SetLocalPosition(m);
        w.firePoints.push_back(p);
    }
    return o;
}

const char* SideText(int team) {
    return BattleRules::OnPlayerSide(team) ? "Allied\n" : "Enemy\n";
}

// What the selected weapon of the ship would home on: the last unit or hard point the crosshair rested
// on, or nullptr.
GameObject* SelectedTargetOf(const ObjectRef& shipRef) {
    const Player3D* p = shipRef ? shipRef->GetComponent<Player3D>() : nullptr;
    const Weapon* weapon = p ? p->SelectedWeaponComponent() : nullptr;
    return weapon ? weapon->SelectedTarget().Get() : nullptr;
}

// What the next-target cycle may pick: what the aiming ray makes a target of.
bool IsTarget(const GameObject& o) {
    return o.GetComponent<AIUnit>() || o.GetComponent<HardPoint>();
}

// The frame a collider gives an object, or a fighter's size.
float FramedRadius(const GameObject& o) {
    if (const auto* sphere = o.GetComponent<SphereCollider>()) return sphere->radius;
    if (const auto* box = o.GetComponent<BoxCollider>()) return glm::length(box->size) * 0.5f;
    if (const auto* capsule = o.GetComponent<CapsuleCollider>()) return capsule->radius * 2.0f;
    return 4.0f;
}

bool ReadBracketed(const GameObject& o, TargetBrackets::Reading* r) {
    r->radius = FramedRadius(o);
    if (const AIUnit* unit = o.GetComponent<AIUnit>()) {
        r->team = unit->myTeam;
        r->name = unit->unitName;
        if (unit->StartHealth() > 0.0f) r->health = static_cast<float>(unit->health) / unit->StartHealth();
        return true;
    }
    if (const HardPoint* point = o.GetComponent<HardPoint>()) {
        r->team = point->myTeam;
        r->name = point->hardPointName;
        if (point->StartHealth() > 0.0f) r->health = static_cast<float>(point->health) / point->StartHealth();
        return true;
    }
    if (const DroneBuilder* builder = o.GetComponent<DroneBuilder>()) {
        r->team = builder->myTeam;
        if (builder->maxHealth > 0)
            r->capture =
                1.0f - static_cast<float>(builder->Health()) / static_cast<float>(builder->maxHealth);
        return true;
    }
    return false;
}

// The builder the crosshair rests on, for as long as its read-out shows.
GameObject* LookedAtBuilder(const ObjectRef& shipRef) {
    const Player3D* p = shipRef ? shipRef->GetComponent<Player3D>() : nullptr;
    if (!p || World::Get().TimeExact() - p->LookedAtTime() > 0.5) return nullptr;
    GameObject* o = p->LookedAt().Get();
    return o && o->GetComponent<DroneBuilder>() ? o : nullptr;
}

// The side of what the crosshair rests on this frame (a unit, a hard point, a factory), or -1.
int RestingOn(const ObjectRef& shipRef) {
    const Player3D* p = shipRef ? shipRef->GetComponent<Player3D>() : nullptr;
    if (!p || World::Get().TimeExact() - p->LookedAtTime() > 0.1) return -1;
    const GameObject* o = p->LookedAt().Get();
    TargetBrackets::Reading reading;
    return o && ReadBracketed(*o, &reading) ? reading.team : -1;
}

StatusBar* StatusBarOf(GameObject& o) {
    if (AIUnit* unit = o.GetComponent<AIUnit>()) return unit->HealthBar();
    if (HardPoint* point = o.GetComponent<HardPoint>()) return point->HealthBar();
    return nullptr;
}

Radar::Kind RadarKind(const GameObject& o) {
    if (o.GetComponent<DroneBuilder>()) return Radar::Kind::Builder;
    if (o.GetComponent<AIUnit>()) return Radar::Kind::Unit;
    return Radar::Kind::Structure;  // hard points and the ships that carry them
}

}  // namespace

PlayerRig BuildPlayer(const Library& lib, Vec3 position, Quat rotation) {
    World& world = World::Get();
    PlayerRig rig;
    rig.hud = BuildHud();

    GameObject* ship = world.Create("PlayerShip");
    rig.ship = ship;
    // On the blue side's tag: every enemy's pick of a target may fall on the ship, and the blue
    // side is not beaten while it flies.
    ship->SetTag(kTeamTags[0]);
    ship->SetLocalPosition(position);
    ship->SetLocalRotation(rotation);
    auto& body = ship->AddComponent<RigidBody>();
    body.mass = 2.0f;
    body.continuous = true;
    Layers::Set(body, Layers::kDefault);
    auto& sphere = ship->AddComponent<SphereCollider>();
    sphere.radius = kShipRadius;
    Layers::Set(sphere, Layers::kDefault);
    auto& pad = ship->AddComponent<ConfiguredJoystick>();
    if (const UserInterface* ui = rig.hud->GetComponent<UserInterface>()) pad.joystickIcon = ui->gamepadIcon;
    ship->AddComponent<InstantJoystick>();

    const Hulls::Parts parts = Hulls::PlayerShip();
    const std::vector<ObjectRef> drawnParts = {MeshPart(ship, "Hull", parts.hull, Palette::Hull()),
                                               MeshPart(ship, "Paint", parts.paint, Palette::TeamPaint()[0]),
                                               MeshPart(ship, "Canopy", parts.canopy, Palette::Canopy()),
                                               MeshPart(ship, "Lights", parts.glow, Palette::EngineGlow())};
    for (float s : {-1.0f, 1.0f})
        Effects::AddEngineGlow(ship, Vec3(s * 0.5f, 0, -3.0f), 0.45f, Vec4(0.45f, 0.7f, 1.0f, 0.8f));

    auto& player = ship->AddComponent<Player3D>();
    player.maxHealth = 1000.0f;
    // The aiming ray sees ships, structures, scenery and pickups; it passes through shots and
    // mines, so the ship's own volleys and minefields never hide a target.
    player.rayLayerMask = (1u << Layers::kDefault) | (1u << Layers::kPickups);
    player.readAim = ReadAim;
    player.isTarget = IsTarget;
    GameObject* ray = world.Create("RayPoint", ship);
    ray->SetLocalPosition(Vec3(0, 0, kShipRadius + 2.5f));
    player.rayPoint = ray;
    player.weapons.push_back(
        AddWeapon(ship, kLaser, lib.playerLaser, {Vec3(-3.1f, 0, 2.9f), Vec3(3.1f, 0, 2.9f)}));
    player.weapons.push_back(AddWeapon(ship, kCannon, lib.playerCannon, {Vec3(0, -1.9f, 4.6f)}));
    player.weapons.push_back(
        AddWeapon(ship, kMissile, lib.playerMissile, {Vec3(-2.3f, -0.6f, 3.8f), Vec3(2.3f, -0.6f, 3.8f)}));
    player.weapons.push_back(AddWeapon(ship, kMine, lib.playerMine, {Vec3(0, 0, -6.0f)}));

    // The HUD and the match go to the ship and its weapons here, once.
    player.userInterface = rig.hud;
    player.match = rig.hud->GetComponent<Match>();
    if (Match* match = player.match.Get()) match->ship = ship;
    for (const ObjectRef& weapon : player.weapons) {
        if (Weapon* w = weapon->GetComponent<Weapon>()) w->userInterface = rig.hud;
    }

    GameObject* touchRoot = BuildTouchControls(ship, ShipTouchActions(ship, rig.hud));

    // Arrows at the screen's edge toward the target and the nearest enemies out of view.
    auto& arrows = rig.hud->AddComponent<OffscreenArrows>();
    arrows.ship = ship;
    for (int team = 0; team < kTeamCount; ++team)
        arrows.teamColors[static_cast<size_t>(team)] = HudPalette::TeamColor(team);
    arrows.currentTarget = [shipRef = ObjectRef(ship)] { return SelectedTargetOf(shipRef); };

    // The factories each side holds, under the score lines, and the scanner under them.
    ObjectiveStrip::Build(rig.hud, Vec2(24.0f, 104.0f), arrows.teamColors);
    auto& radar = rig.hud->AddComponent<Radar>();
    radar.topLeft.y += ObjectiveStrip::kHeight;
    radar.ship = ship;
    radar.teamColors = arrows.teamColors;
    radar.kindOf = RadarKind;
    radar.followFight = true;
    radar.currentTarget = arrows.currentTarget;
    radar.pick = [playerRef = Ref<Player3D>(&player)](GameObject& o) {
        Player3D* p = playerRef.Get();
        return p && p->SelectTarget(o);
    };

    // Brackets round the target and round a builder under the crosshair; a tap on them moves on.
    auto& brackets = rig.hud->AddComponent<TargetBrackets>();
    brackets.ship = ship;
    brackets.teamColors = arrows.teamColors;
    brackets.currentTarget = arrows.currentTarget;
    brackets.lookedAt = [shipRef = ObjectRef(ship)] { return LookedAtBuilder(shipRef); };
    brackets.read = ReadBracketed;
    brackets.onTap = [playerRef = Ref<Player3D>(&player)] {
        if (Player3D* p = playerRef.Get()) p->CycleTarget();
    };

    // The speed, the boost gauge and the aim assist's mark.
    FlightHud& flight = BuildFlightHud(rig.hud);
    flight.read = [playerRef = Ref<Player3D>(&player)](FlightHud::Reading* r) {
        const Player3D* p = playerRef.Get();
        if (!p) return;
        r->speed = p->Speed();
        r->boost = p->Boost().Charge();
        r->boosting = p->Boost().Boosting();
        r->assisting = p->AssistActing();
        r->assistPoint = p->AssistPoint();
    };
    // The crosshair takes the colour of what it rests on, and says "friendly" over an ally.
    auto& tint = rig.hud->AddComponent<CrosshairTint>();
    if (const UserInterface* ui = rig.hud->GetComponent<UserInterface>()) tint.crosshair = ui->crosshair;
    tint.teamColors = arrows.teamColors;
    tint.restingOn = [shipRef = ObjectRef(ship)] { return RestingOn(shipRef); };

    // The hit marker round the crosshair and the feed of kills and captures.
    auto& feed = rig.hud->AddComponent<HitFeed>();
    if (const UserInterface* ui = rig.hud->GetComponent<UserInterface>()) feed.crosshair = ui->crosshair;

    // The picked target's panel, on screen or not; the target's own floating bar hides meanwhile.
    auto& panel = rig.hud->AddComponent<TargetPanel>();
    panel.ship = ship;
    panel.teamColors = arrows.teamColors;
    panel.currentTarget = arrows.currentTarget;
    panel.read = ReadBracketed;
    panel.statusBarOf = StatusBarOf;
    ArrangeHud(rig.hud, radar, feed, panel, touchRoot);

    GameObject* camera = world.Create("MainCamera");
    rig.camera = camera;
    camera->SetTag(Tags::MainCamera);
    auto& cam = camera->AddComponent<Camera>();
    cam.fieldOfView = 62.0f;
    cam.nearClip = 0.5f;
    cam.farClip = 30000.0f;
    auto& chase = camera->AddComponent<ChaseCamera>();
    chase.target = ship;
    chase.hull = drawnParts;
    chase.pad = &pad;
    // The marks the hull must never hide: the target (its brackets and label) and the assist's point.
    chase.marks = [playerRef = Ref<Player3D>(&player)](std::array<Vec3, 4>& points) {
        const Player3D* p = playerRef.Get();
        if (!p) return 0;
        int count = 0;
        const Weapon* weapon = p->SelectedWeaponComponent();
        if (const GameObject* t = weapon ? weapon->SelectedTarget().Get() : nullptr; t && !t->IsDestroying())
            points[static_cast<size_t>(count++)] = t->Position();
        if (p->AssistActing()) points[static_cast<size_t>(count++)] = p->AssistPoint();
        return count;
    };
    // Where the blows on the ship come from; heavy ones shake the chase camera.
    auto& cue = rig.hud->AddComponent<DamageCue>();
    cue.shake = [chaseRef = Ref<ChaseCamera>(&chase)](float strength) {
        if (ChaseCamera* c = chaseRef.Get()) c->Shake(strength);
    };
    // After the chase camera, so the marks are placed from the view this frame is drawn with.
    auto& marks = camera->AddComponent<AimMarks>();
    marks.ship = &player;
    marks.userInterface = rig.hud;
    camera->SetPosition(position - rotation * kForward * chase.distance + rotation * kWorldUp * chase.height);
    camera->SetRotation(rotation);
    return rig;
}

void SetBattleArea(const PlayerRig& rig, Vec3 centre, float radius) {
    GameObject* node = UiNode("BattleAreaWarning", rig.hud, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, -64}, {820, 50});
    auto& label = node->AddComponent<UiLabel>();
    label.fontSize = 26.0f;
    label.color = HudPalette::kWarning;
    label.align = UiLabel::Align::Center;
    HudPalette::Rim(label);
    auto& area = rig.hud->AddComponent<BattleArea>();
    area.centre = centre;
    area.radius = radius;
    area.ship = rig.ship;
    area.warning = &label;
    // Below the read-out when both show, else (a phone at the largest HUD scale, its touch controls up
    // the right) over it, between the score and the pause button; ahead of the pickup messages, which
    // give way to it.
    if (HudBoxes* boxes = rig.hud->GetComponent<HudBoxes>())
        boxes->AddRectBefore("MessageText", "BattleAreaWarning", node->GetComponent<UiRect>(),
                             HudBoxes::Kind::Fixed,
                             {{Vec2(0.0f, 1.0f), Vec2(-1.0f, 0.0f), Vec2(1.0f, 0.0f)},
                              {{Vec2(0.5f, 1.0f), Vec2(0.5f, 1.0f), Vec2(0.0f, -12.0f)}},
                              false});
}

AimedAt ReadAim(GameObject& target, GameObject& ship, std::string& readout) {
    if (AIUnit* unit = target.GetComponent<AIUnit>()) {
        unit->ShowHealth(ObjectRef(&ship));
        readout = SideText(unit->myTeam);
        readout += unit->unitName;
        return AimedAt::Target;
    }
    if (HardPoint* point = target.GetComponent<HardPoint>()) {
        point->ShowHealth(ObjectRef(&ship));
        readout = SideText(point->myTeam);
        readout += point->hardPointName;
        return AimedAt::Target;
    }
    if (const Pickup* pickup = target.GetComponent<Pickup>()) {
        readout = pickup->weaponAmmo;
        readout += "\nPickup";
        return AimedAt::Readout;
    }
    if (const DroneBuilder* builder = target.GetComponent<DroneBuilder>()) {
        readout = SideText(builder->myTeam);
        readout += "Builder\n";
        return AimedAt::Readout;
    }
    return AimedAt::Nothing;
}

TouchActions ShipTouchActions(GameObject* ship, GameObject* hud) {
    TouchActions actions;
    Ref<Player3D> player(ship ? ship->GetComponent<Player3D>() : nullptr);
    actions.switchWeapon = [player] {
        if (Player3D* p = player.Get()) p->SwitchWeapon();
    };
    actions.setThrottle = [player](float value) {
        if (Player3D* p = player.Get()) p->AdjustThrottle(value);
    };
    Ref<UserInterface> ui(hud ? hud->GetComponent<UserInterface>() : nullptr);
    actions.pause = [ui] {
        UserInterface* u = ui.Get();
        if (!u) return;
        // The pause panel is up already (paused or the match is over): a second pause would turn
        // the end screen into a pause that resumes a finished match.
        if (GameObject* menu = u->pauseMenu.Get(); menu && menu->ActiveSelf()) return;
        u->PauseButtonClick();
    };
    if (hud) actions.hudPauseButton = hud->FindChild("PauseButton");
    return actions;
}

}  // namespace qd
