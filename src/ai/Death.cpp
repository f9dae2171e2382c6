#include "ai/Death.h"

#include "player/Player3D.h"
#include "ui/UserInterface.h"
#include "world/Vocabulary.h"

namespace qd {

bool IsPlayerShip(const GameObject* source) {
    return source && source->GetComponent<Player3D>();
}

void CreditKill(ObjectRef source, int points) {
    if (!IsPlayerShip(source.Get())) return;
    if (GameObject* hud = World::Get().FindWithTag(Tags::UserInterface)) {
        if (UserInterface* ui = hud->GetComponent<UserInterface>()) ui->UpdateScore(points);
    }
}

void SpawnDeathEffect(TemplateRef explosion, TemplateRef flash, const GameObject& at) {
    if (StoredInt(Keys::UseExplosions) != 1) return;
    TemplateRef effect = StoredInt(Keys::LowQualityExplosions) == 1 ? flash : explosion;
    World::Get().Instantiate(effect, at.Position(), at.Rotation());
}

}  // namespace qd
