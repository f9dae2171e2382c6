/*
 * Runs a gun mounted on a carrier, from aiming to destruction. Start begins a fire cycle that
 * FireShot keeps going by scheduling itself again, while Setup assigns the team and starts the
 * repeating target search and aim refresh. The steps meet through target and targetPoint: the
 * search fills the first, the refresh derives the second from it, Update swings the mount toward
 * that point, and FireShot shoots along the muzzle or lets the target go. Contacts and direct
 * damage both end in TakeBlow, which removes the object on the killing blow.
 */
#include "ai/HardPoint.h"

#include <algorithm>

#include "ai/Death.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/Physics.h"
#include "projectiles/Shot.h"
#include "world/BattleRules.h"
#include "world/EventNames.h"
#include "world/Intercept.h"
#include "world/Shooters.h"
#include "world/TeamSearch.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

constexpr float kFirstBurst = 2.0f;  // the first attempt comes 2 s after creation
constexpr float kBurstRate = 0.2f;   // attempts within a burst
constexpr float kPauseMin = 1.0f;    // pause after a burst, 1..3 s
constexpr float kPauseMax = 3.0f;
constexpr float kFindTargetFirst = 2.0f;  // searches from 2 s after Setup, once a second
constexpr float kFindTargetPeriod = 1.0f;
constexpr float kInterceptPeriod = 0.2f;  // aim refresh, five times a second
constexpr float kHealthShowTime = 0.5f;   // the bar outlives the player's last look by this
constexpr int kRetargetChance = 30;       // percent

const Vec4 kBarGreen{0.0f, 1.0f, 0.0f, 1.0f};
const Vec4 kBarRed{1.0f, 0.0f, 0.0f, 1.0f};

}  // namespace

HardPoint::HardPoint() {
    SetDrawingGui(false);  // the health bar is drawn only while shown
}
HardPoint::~HardPoint() = default;

Vec3 HardPoint::AimOrigin() const {
    GameObject* muzzle = firePoint.Get();
    return muzzle ? muzzle->Position() : Object().Position();
}

// --- creation ------------------------------------------------------------------------------------

void HardPoint::Start() {
    // A broken template is skipped where it is used (nothing fires); say so once, here.
    if (!shot || !shot->Get<Shot>()) Log::Warning("Hard point " + Object().Name() + " has no shot template");
    if (!firePoint) Log::Warning("Hard point " + Object().Name() + " has no fire point");
    // Kept apart because health falls with each blow, while the bar's full value and the kill's
    // score need the starting figure.
    startHealth = static_cast<float>(health);
    healthBar = std::make_unique<StatusBar>(ObjectRef(&Object()), 0.0f, kBarGreen, kBarRed);
    World::Get().Invoke(this, &HardPoint::FireShot, kFirstBurst);
}

void HardPoint::Setup(ObjectRef inParent, int inTeam) {
    parent = inParent;
    myTeam = inTeam;
    // FindTarget picks enemies by this object's own tag, so the tag has to be in place before the
    // search first runs.
    Object().SetTag(TeamTag(inTeam));
    World& world = World::Get();
    world.InvokeRepeating(this, &HardPoint::FindTarget, kFindTargetFirst, kFindTargetPeriod);
    world.InvokeRepeating(this, &HardPoint::ComputeInterceptPoint, kInterceptPeriod, kInterceptPeriod);
}

// --- per frame -----------------------------------------------------------------------------------

void HardPoint::Update() {
    World& world = World::Get();
    if (target) {
        direction = NormalizedOrZero(targetPoint - AimOrigin());
        lookRotation = LookRotation(direction, kWorldUp);
        // A frame of 0.1 s at rotationSpeed 2 turns 0.2 of the remaining angle. A 1 s stall would
        // give 2, so the cap at 1 stops the turn at the wanted orientation instead of past it.
        const float fraction = std::min(world.DeltaTime() * rotationSpeed, 1.0f);
        Object().SetRotation(Slerp(Object().Rotation(), lookRotation, fraction));
    }
    if (showingHealth && stopHealthTime < world.Time()) {
        showingHealth = false;
        SetDrawingGui(false);
    }
}

void HardPoint::OnGui() {
    if (showingHealth && healthBar) healthBar->Display();
}

// --- targeting and fire control ------------------------------------------------------------------

void HardPoint::FindTarget() {
    // A live target is kept, even if a nearer one appears, until FireShot drops it or ShowHealth
    // replaces it.
    if (target) return;
    if (GameObject* picked = PickOtherTeamObjectWithin(Object().Tag(), Object().Position(), kRange)) {
        target = picked;
    }
}

void HardPoint::ComputeInterceptPoint() {
    GameObject* aim = target.Get();
    if (!aim) return;
    // The plain position stands as the aim point when the target has no body and so no velocity to
    // lead.
    targetPoint = aim->Position();
    Vec3 shooterVelocity(0.0f);
    // The mount rides on its carrier, so the carrier's velocity counts as the shooter's; without a
    // carrier or body it stays zero.
    if (GameObject* carrier = parent.Get()) {
        if (RigidBody* body = carrier->GetComponent<RigidBody>()) shooterVelocity = body->Velocity();
    }
    RigidBody* targetBody = aim->GetComponent<RigidBody>();
    if (!targetBody) return;
    const Shot* shotData = shot ? shot->Get<Shot>() : nullptr;
    const float shotSpeed = shotData ? shotData->shotSpeed : 0.0f;
    targetPoint = Helper::FirstOrderIntercept(AimOrigin(), shooterVelocity, shotSpeed, aim->Position(),
                                              targetBody->Velocity());
}

uint16_t HardPoint::ShooterId() {
    // Zero means no number has been taken yet; the first shot asks for one and later shots reuse
    // it.
    if (shooterId_ == 0) shooterId_ = Shooters::Id(Shooters::Kind::HardPoint, hardPointName);
    return shooterId_;
}

void HardPoint::FireShot() {
    GameObject& self = Object();
    // Tags can change after a target is picked, as when a drone builder is captured, so the side
    // is checked again at each attempt.
    if (target && BattleRules::SameSideTags(target->Tag(), self.Tag())) target.Reset();
    GameObject* aim = target.Get();
    if (aim && glm::length(self.Position() - aim->Position()) < kRange) {
        GameObject* muzzle = firePoint.Get();
        const Shot* shotData = shot ? shot->Get<Shot>() : nullptr;
        if (muzzle && shotData) {
            if (GameObject* clone = World::Get().Instantiate(shot, muzzle->Position(), muzzle->Rotation())) {
                if (RigidBody* body = clone->GetComponent<RigidBody>()) {
                    body->SetVelocity(clone->Forward() * shotData->shotSpeed);
                }
                if (Shot* fired = clone->GetComponent<Shot>()) {
                    fired->team = myTeam;
                    fired->shooter = ShooterId();
                    fired->shooterRef = &self;
                }
            }
        }
    } else {
        // Also reached when the target is at kRange or beyond; FindTarget skips its search while a
        // target is held, so clearing it allows a new pick.
        target.Reset();
    }

    float delay;
    // With numBursts at 3, attempts one to three raise the counter to 3 and wait 0.2 s each; the
    // fourth resets it and takes the long pause. Attempts count even when nothing is fired.
    if (burstNumber < numBursts) {
        ++burstNumber;
        delay = kBurstRate;
    } else {
        burstNumber = 0;
        delay = Random::Range(kPauseMin, kPauseMax);
    }
    // Every path must reach this call, since an early return above would silence the gun for good.
    World::Get().Invoke(this, &HardPoint::FireShot, delay);
}

// --- contacts and damage -------------------------------------------------------------------------

void HardPoint::OnTriggerEnter(GameObject& other) {
    TakeBlowFrom(*this, Hurtable::HardPoint, myTeam, other);
}
void HardPoint::OnCollisionEnter(GameObject& other) {
    TakeBlowFrom(*this, Hurtable::HardPoint, myTeam, other);
}

void HardPoint::TakeDamage(ObjectRef inParent, int damage) {
    TakeBlow(Blow{damage, std::nullopt, IsPlayerShip(inParent.Get())});
}

bool HardPoint::TakeBlow(const Blow& blow) {
    // The qualifier selects the shared damage function, which this member's name would otherwise
    // hide. Passing dead_ lets the steps below run for one killing blow only.
    if (!qd::TakeBlow(blow, health, dead_, healthBar.get(), startHealth, myTeam)) return false;

    GameObject& self = Object();
    CreditKill(
        blow,
        {EventNames::HardpointDestroyed, "hardpoint", hardPointName, myTeam, static_cast<int>(startHealth)},
        match.Get());
    SpawnDeathEffect(explosion, explosionFlash, self);
    World::Get().Destroy(&self);
    return true;
}

// --- the player's look ---------------------------------------------------------------------------

void HardPoint::ShowHealth(ObjectRef inPlayer) {
    // Draws 0 to 99, so 30 values in 100 pass. The test must precede setting showingHealth: it
    // limits the chance to the start of a look, where a roll on every frame would make the switch
    // nearly certain.
    if (Random::Range(0, 100) < kRetargetChance && !BattleRules::OnPlayerSide(myTeam) && !showingHealth)
        target = inPlayer;
    showingHealth = true;
    SetDrawingGui(true);
    stopHealthTime = World::Get().Time() + kHealthShowTime;
}

// Hides the bar without waiting for stopHealthTime; the next ShowHealth then counts as a new look
// and may retarget again.
void HardPoint::ClearHealth() {
    showingHealth = false;
    SetDrawingGui(false);
}

}  // namespace qd
