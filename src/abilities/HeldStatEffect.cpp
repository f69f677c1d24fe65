#include "abilities/HeldStatEffect.h"

#include "HexWorld.h"

HeldStatEffect::HeldStatEffect(HexWorld* world, uint64_t abilityId, const HexCreature::StatEffect& effect)
    : world(world), abilityId(abilityId), effect(effect),
      // The tracker has just looked the creature up (and announced an unknown
      // one): the quiet look-up finds the same creature without a second notice.
      owner(
          [this](uint64_t ownerId) {
              this->world->getCreatureThreadSafe(ownerId)->addStatEffect(this->abilityId, this->effect);
          },
          [this](uint64_t ownerId) {
              this->world->getCreatureThreadSafe(ownerId)->removeStatEffect(this->abilityId);
          }) {
    owner.followHolder(world, abilityId);
}

HeldStatEffect::~HeldStatEffect() {
    if (getOwnerId() == 0 || world == nullptr) {
        return;
    }
    // The owner may be gone already; the shared placeholder is never changed.
    HexCreature* creature = world->getCreatureThreadSafe(getOwnerId());
    if (creature != HexCreature::getInvalidCreature()) {
        creature->removeStatEffect(abilityId);
    }
}
