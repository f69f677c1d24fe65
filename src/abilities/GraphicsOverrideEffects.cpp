/*
 * Changes a creature's look by adding stat effects under fixed source ids and undoes it by
 * removing the effects under those same ids. The object keeps no record of which creatures it
 * changed, so the caller must pass the same creature to remove, on the object that applied the
 * effects. The overrides and the status mark are added by separate calls but taken off together.
 */
#include "abilities/GraphicsOverrideEffects.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "creatures/HexStatusEffectDescriptionManager.h"

namespace {

// The id is narrowed to 32 bits; sprite ids up to 2147483647 keep their value.
HexCreature::StatEffect graphicsOverride(HexCreature::Property property, uint64_t spriteId) {
    HexCreature::StatEffect effect;
    effect.type = HexCreature::STAT_OVERRIDE;
    effect.property = property;
    effect.value = static_cast<int32_t>(spriteId);
    return effect;
}

} // namespace

// Two ids are drawn so that the two overrides stay separate entries, distinct from those of other
// abilities on the same creature.
GraphicsOverrideEffects::GraphicsOverrideEffects(uint64_t markSourceId, uint64_t statusIconId)
    : markSourceId(markSourceId), statusIconId(statusIconId),
      graphicsSourceId(HexIdMaker::getInstance()->getUniqueId()),
      extraGraphicsSourceId(HexIdMaker::getInstance()->getUniqueId()) {}

void GraphicsOverrideEffects::apply(HexCreature* creature, uint64_t graphicsId, uint64_t extraGraphicsId) const {
    if (creature == HexCreature::getInvalidCreature()) {
        return; // the shared placeholder is never changed
    }
    creature->addStatEffect(graphicsSourceId, graphicsOverride(HexCreature::GRAPHICS_ID, graphicsId));
    creature->addStatEffect(extraGraphicsSourceId, graphicsOverride(HexCreature::EXTRA_GRAPHICS_ID, extraGraphicsId));
}

void GraphicsOverrideEffects::applyStatusMark(HexWorld* world, HexCreature* creature, const std::string& description,
                                              uint32_t startTick, uint32_t endTick) const {
    if (statusIconId == 0 || creature == HexCreature::getInvalidCreature()) {
        return;
    }
    // Without a description manager the mark is still added, just without its text. Both use the
    // same source id, which ties the text to the icon.
    if (HexStatusEffectDescriptionManager* descriptions = world->getStatusEffectDescriptionManager()) {
        descriptions->addDescription(markSourceId, description);
    }
    HexCreature::StatEffect mark;
    mark.type = HexCreature::STAT_ICON;
    mark.property = static_cast<HexCreature::Property>(0);
    mark.iconId = statusIconId;
    mark.startTick = startTick;
    mark.endTick = endTick;
    creature->addStatEffect(markSourceId, mark);
}

void GraphicsOverrideEffects::remove(HexCreature* creature) const {
    if (creature == HexCreature::getInvalidCreature()) {
        return;
    }
    creature->removeStatEffect(graphicsSourceId);
    creature->removeStatEffect(extraGraphicsSourceId);
    // Mirrors applyStatusMark, which adds nothing without an icon.
    if (statusIconId != 0) {
        creature->removeStatEffect(markSourceId);
    }
}
