/*
 * Stops natural regeneration while a creature's effective nutrition is 0 or less, and restores it
 * once nutrition is positive. A pass over a creature either adds negative regeneration deltas plus
 * a hunger icon, or takes them all off again. The ids of these effects are kept per creature in
 * hungerRecords, which lets a later pass reuse, replace or remove them without touching effects
 * from elsewhere.
 */
#include "creatures/HexCreatureNutritionManager.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "graphics/SpriteManager.h"

namespace {

using P = HexCreature::Property;
constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

const char* const HUNGER_TEXT = "You are hungry";
const char* const HUNGER_ICON = "hunger_icon.png";

HexCreature::StatEffect delta(P property, int32_t value) {
    HexCreature::StatEffect effect;
    effect.type = HexCreature::STAT_DELTA;
    effect.property = property;
    effect.value = value;
    return effect;
}

} // namespace

// Both callbacks capture this, so the manager must stay at the same address for as long as watch
// can call them.
HexCreatureNutritionManager::HexCreatureNutritionManager(HexWorld* world)
    : world(world),
      watch(world, P::CURRENT_NUTRITION, P::NUTRITION_REGEN,
            {P::CURRENT_NUTRITION, P::NUTRITION_REGEN, P::HEALTH_REGEN, P::STAMINA_REGEN, P::BLUE_MANA_REGEN,
             P::RED_MANA_REGEN, P::BROWN_MANA_REGEN, P::WHITE_MANA_REGEN, P::BLACK_MANA_REGEN},
            [this](HexCreature* creature) { processCreatureEffects(creature); },
            [this](uint64_t creatureId) { processCreatureDestroyed(creatureId); }) {}

HexCreatureNutritionManager::~HexCreatureNutritionManager() = default;

std::vector<uint64_t> HexCreatureNutritionManager::getHungerEffects(uint64_t creatureId) const {
    auto found = hungerRecords.find(creatureId);
    return found == hungerRecords.end() ? std::vector<uint64_t>{} : found->second;
}

void HexCreatureNutritionManager::processCreatureEffects(HexCreature* creature) {
    if (creature->getProperty(P::CURRENT_NUTRITION, EFFECTIVE) > 0) {
        removeAllEffects(creature);
        return;
    }
    // Each delta brings the rate derived from the maximum and full time to 0
    // and leaves other effects on the rate in force.
    addCreatureEffect(creature, delta(P::HEALTH_REGEN, -creature->calculateRegenProperty(P::CURRENT_HEALTH, EFFECTIVE)));
    addCreatureEffect(creature,
                      delta(P::STAMINA_REGEN, -creature->calculateRegenProperty(P::CURRENT_STAMINA, EFFECTIVE)));
    for (ManaColor colour : {BLUE, RED, BROWN, WHITE, BLACK}) {
        const HexCreature::TickingProperties& group = HexCreature::getManaTickingProperties(colour);
        const int32_t rate = creature->calculateRegenProperty(group.current, EFFECTIVE);
        // A colour with no regeneration gets no effect; a rate of 4 gets a delta of -4.
        if (rate > 0) {
            addCreatureEffect(creature, delta(group.regen, -rate));
        }
    }
    HexCreature::StatEffect icon;
    icon.type = HexCreature::STAT_ICON;
    // The property is the key addCreatureEffect matches on, so the icon needs one that the
    // regeneration deltas do not use.
    icon.property = P::VALID;
    icon.iconId = SpriteManager::getInstance()->getImageId(HUNGER_ICON);
    const uint64_t iconId = addCreatureEffect(creature, icon);
    if (HexStatusEffectDescriptionManager* descriptions = world->getStatusEffectDescriptionManager()) {
        descriptions->addDescription(iconId, HUNGER_TEXT);
    }
    EventHandler::addEvent(HexEvent::makeHungerUpdateEvent(creature->getId(), true));
}

// Keeps one carried effect per property: an equal value returns the existing id, so repeated
// passes add nothing. If the rate rises from 3 to 5, the -3 effect is removed and -5 is added
// under a new id.
uint64_t HexCreatureNutritionManager::addCreatureEffect(HexCreature* creature, const HexCreature::StatEffect& effect) {
    std::vector<uint64_t>& record = hungerRecords[creature->getId()];
    const std::map<uint64_t, HexCreature::StatEffect>& carried = creature->getEffects();
    for (auto id = record.begin(); id != record.end(); ++id) {
        auto found = carried.find(*id);
        // An id whose effect the creature no longer carries cannot match, so that effect is added
        // afresh.
        if (found == carried.end() || found->second.property != effect.property) continue;
        if (found->second.value == effect.value) {
            return *id;
        }
        // The id is copied first because erase invalidates the iterator, which is also why the
        // loop must end here.
        const uint64_t old = *id;
        record.erase(id);
        creature->removeStatEffect(old);
        break;
    }
    const uint64_t sourceId = HexIdMaker::getInstance()->getUniqueId();
    record.push_back(sourceId);
    creature->addStatEffect(sourceId, effect);
    return sourceId;
}

void HexCreatureNutritionManager::removeAllEffects(HexCreature* creature) {
    auto found = hungerRecords.find(creature->getId());
    // Without a record there is nothing to undo, and a fed creature sends no hunger update on each
    // pass.
    if (found == hungerRecords.end()) {
        return;
    }
    // The ids are moved out and the entry erased before the first removal, so the loop does not
    // depend on the map while the creature changes.
    const std::vector<uint64_t> record = std::move(found->second);
    hungerRecords.erase(found);
    for (uint64_t sourceId : record) {
        creature->removeStatEffect(sourceId);
    }
    EventHandler::addEvent(HexEvent::makeHungerUpdateEvent(creature->getId(), false));
}

void HexCreatureNutritionManager::processCreatureDestroyed(uint64_t creatureId) {
    HexCreature* creature = world->getCreature(creatureId);
    if (creature != HexCreature::getInvalidCreature()) {
        removeAllEffects(creature);
    } else {
        // With no creature left to change, only the record is dropped and no event is sent.
        hungerRecords.erase(creatureId);
    }
}
