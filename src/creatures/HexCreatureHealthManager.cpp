/*
 * Ties a zero watch on health to the creature's death, reading the health afresh before killing.
 */
#include "creatures/HexCreatureHealthManager.h"

#include "creatures/HexCreature.h"

HexCreatureHealthManager::HexCreatureHealthManager(HexWorld* world)
    : watch(world, HexCreature::CURRENT_HEALTH, HexCreature::HEALTH_REGEN,
            {HexCreature::CURRENT_HEALTH, HexCreature::HEALTH_REGEN},
            [this](HexCreature* creature) { processCreatureHealth(creature); }, nullptr) {}

HexCreatureHealthManager::~HexCreatureHealthManager() = default;

void HexCreatureHealthManager::processCreatureHealth(HexCreature* creature) {
    // The shared invalid creature stands for every unknown id and must never be changed, so it is
    // ruled out first.
    if (creature != HexCreature::getInvalidCreature() &&
        creature->getProperty(HexCreature::CURRENT_HEALTH, HexCreature::EFFECTIVE_PROPERTIES) <= 0) {
        creature->kill();
    }
}
