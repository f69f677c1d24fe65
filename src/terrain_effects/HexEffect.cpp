/*
 * Draws an effect's id at construction and marks the effect ended before telling its callback.
 */
#include "terrain_effects/HexEffect.h"

#include "HexIdMaker.h"

HexEffect::HexEffect(HexWorld* world) : id(HexIdMaker::getInstance()->getUniqueId()), world(world) {}

HexEffect::~HexEffect() = default;

void HexEffect::end() {
    ended = true;
    if (endCallback) {
        endCallback(id);
    }
}
