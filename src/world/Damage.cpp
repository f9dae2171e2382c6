/*
 * LandBlow changes the caller's health and dead flag and returns true on the killing blow, the
 * caller's cue to have CreditKill log, announce and score it.
 */
#include "world/Damage.h"

#include "platform/core/Component.h"
#include "platform/storage/Events.h"
#include "world/Feed.h"

namespace qd {

bool IsPlayerShip(const GameObject* source) {
    return source && source->GetComponent<PlayerShipMark>();
}

bool LandBlow(const Blow& blow, int& health, bool& dead) {
    // Dies once: a second blow in the frame of its death must not score or report again.
    if (dead) return false;
    // Not clamped: 10 health less a blow of 25 leaves -15, still a kill.
    health -= blow.amount;
    const bool killed = health <= 0;
    if (blow.isPlayerShot && blow.amount > 0) Feed::PlayerHit(killed);
    if (!killed) return false;
    dead = true;
    return true;
}

void CreditKill(const Blow& blow, const Victim& victim, ScoreKeeper* score) {
    const int points = blow.isPlayerShot ? victim.points : 0;
    // A blow without a team logs a null killer_team, so the field is always present.
    const Events::Field killer =
        blow.team ? Events::Field("killer_team", *blow.team) : Events::Field("killer_team", nullptr);
    Events::Emit(victim.event, {{victim.nameKey, victim.name},
                                {"team", victim.team},
                                killer,
                                {"by_player", blow.isPlayerShot},
                                {"points", points}});
    if (blow.isPlayerShot) {
        std::string line(victim.name);
        line += " destroyed +";
        line += std::to_string(points);
        Feed::Post(line);
    }
    // Match::UpdateScore emits score_changed when points are nonzero, so it must follow the kill's
    // own event.
    if (blow.isPlayerShot && score) score->UpdateScore(points);
}

}  // namespace qd
