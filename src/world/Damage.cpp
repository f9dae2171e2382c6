#include "world/Damage.h"

#include <algorithm>

#include "platform/core/Component.h"
#include "platform/core/World.h"
#include "platform/storage/Events.h"
#include "world/Account.h"
#include "world/BattleRules.h"
#include "world/Feed.h"
#include "world/StatusBar.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

constexpr int kShotWear = 1;                    // what any shot takes from a drone builder
constexpr int kUnitExplosionDamage = 100;       // an "Explosion" object's cost to an AI unit
constexpr int kHardPointExplosionDamage = 500;  // an "Explosion" object's cost to a hard point

// The last blow TakeBlow was given found its target alive (contact handlers run one at a time).
bool blowLanded = false;

Contact ShotContact(Hurtable kind, int team, const Striker& shot) {
    Contact contact;
    const Blow blow = shot.StrikeBlow();
    switch (kind) {
        case Hurtable::Unit:
        case Hurtable::HardPoint:
            // Every shot shows its hit; only another side's is stopped and does harm.
            contact.hitEffect = shot.HitEffect();
            if (!blow.team || !BattleRules::SameSide(*blow.team, team)) {
                contact.blow = blow;
                contact.usesUpShot = true;
            }
            break;
        case Hurtable::Builder:
            // Worn down by every shot alike, its own team's too; the shot flies on.
            contact.blow = Blow{kShotWear, blow.team, blow.isPlayerShot};
            break;
        case Hurtable::Ship:
            // The ship compares no teams: its own shots hurt it as well.
            contact.blow = blow;
            contact.usesUpShot = true;
            break;
    }
    return contact;
}

}  // namespace

bool IsPlayerShip(const GameObject* source) {
    return source && source->GetComponent<PlayerShipMark>();
}

Contact ContactWith(Hurtable kind, int team, const GameObject& other) {
    if (const Striker* shot = other.GetComponent<Striker>()) return ShotContact(kind, team, *shot);
    Contact contact;
    if (other.CompareTag(Tags::Explosion)) {
        if (kind == Hurtable::Unit) contact.blow = UnownedBlow(kUnitExplosionDamage);
        if (kind == Hurtable::HardPoint) contact.blow = UnownedBlow(kHardPointExplosionDamage);
    } else if (kind == Hurtable::Ship && other.GetComponent<Wrecker>()) {
        contact.blow = WreckBlow();
    }
    return contact;
}

void TakeBlowFrom(Vulnerable& struck, Hurtable kind, int team, GameObject& other) {
    const Contact contact = ContactWith(kind, team, other);
    if (contact.hitEffect) World::Get().Instantiate(contact.hitEffect, other.Position(), other.Rotation());
    if (contact.blow) {
        blowLanded = false;
        struck.TakeBlow(*contact.blow);
        // The account counts shots that struck something alive, not blows: a shot that wears a
        // builder down flies on, and may strike again.
        if (blowLanded && contact.blow->isPlayerShot && contact.blow->amount > 0) {
            if (Striker* shot = other.GetComponent<Striker>(); shot && shot->MarkStruck())
                Account::ShotLanded();
        }
    }
    if (contact.usesUpShot) World::Get().Destroy(&other);
}

bool TakeBlow(const Blow& blow, int& health, bool& dead, StatusBar* bar, float startHealth, int struckTeam) {
    // Dies once: a second blow in the frame of its death must not score or report again.
    if (dead) return false;
    blowLanded = true;
    if (blow.isPlayerShot) Account::Dealt(std::min(blow.amount, std::max(health, 0)));
    health -= blow.amount;
    const bool killed = health <= 0;
    const bool ownSide = blow.team && *blow.team == struckTeam;
    if (blow.isPlayerShot && blow.amount > 0 && !ownSide) Feed::PlayerHit(killed);
    if (bar) bar->UpdateStatus(static_cast<float>(health) / startHealth * 100.0f);
    if (!killed) return false;
    dead = true;
    return true;
}

bool TakeBlow(float amount, float& health) {
    if (StoredInt(Keys::Invulnerability) == 0) health -= amount;
    return health <= 0.0f;
}

void CreditKill(const Blow& blow, const Victim& victim, ScoreKeeper* score) {
    const int points = blow.isPlayerShot ? victim.points : 0;
    const Events::Field killer =
        blow.team ? Events::Field("killer_team", *blow.team) : Events::Field("killer_team", nullptr);
    Events::Emit(victim.event, {{victim.nameKey, victim.name},
                                {"team", victim.team},
                                killer,
                                {"by_player", blow.isPlayerShot},
                                {"points", points}});
    if (blow.isPlayerShot) {
        Account::Killed(victim.name);
        std::string line(victim.name);
        line += " destroyed +";
        line += std::to_string(points);
        Feed::Post(line);
    }
    if (blow.isPlayerShot && score) score->UpdateScore(points);
}

}  // namespace qd
