/*
 * Keeps the dice bonus effects on creatures in step with their effective dice levels. Creation,
 * property updates and the end of a load lead to updateDiceEffects, which compares what a creature
 * carries with what its levels call for and changes only what differs. A creature's three effect
 * ids are reserved when first needed and forgotten at its destruction, so a later call finds the
 * effect an earlier one added. The loading flag holds back single updates until one pass over the
 * world's creatures makes up for them.
 */
#include "creatures/HexLevelDiceManager.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/SpriteManager.h"

#include <string>

HexLevelDiceManager::HexLevelDiceManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CREATED_EVENT, [this](HexEvent* event) { processCreatureCreatedEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_DESTROYED_EVENT, [this](HexEvent* event) { processCreatureDestroyedEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::WORLD_LOADING_START_EVENT, [this](HexEvent* event) { processWorldLoadingStartEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::WORLD_LOADING_COMPLETE_EVENT, [this](HexEvent* event) { processWorldLoadingCompleteEvent(event); },
        subscriptionLabel()));
    // Only effective levels matter: a base change arrives as the effective
    // change the statistics derive from it.
    for (const LevelDiceDef& row : levelDiceDefs) {
        // One subscription per row, filtered on both the property and the array, so the handler
        // does not run for other properties or for base values.
        subscriptions.push_back(EventHandler::getInstance()->getDoubleFilterHandler()->subscribe(
            HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_PROPERTY_TYPE,
            static_cast<uint32_t>(row.property), HexEvent::CREATURE_PROPERTY_TYPE_TYPE,
            static_cast<uint32_t>(HexCreature::EFFECTIVE_PROPERTIES),
            [this](HexEvent* event) { processPropertyUpdateEvent(event); }, subscriptionLabel()));
    }
}

HexLevelDiceManager::~HexLevelDiceManager() = default;

// A new entry takes three ids from HexIdMaker. The returned reference points into a std::map, so
// it stays valid while other creatures are added and ends when this creature's entry is erased.
const std::array<uint64_t, 3>& HexLevelDiceManager::getEffectIds(uint64_t creatureId) {
    auto found = effectIds.find(creatureId);
    if (found == effectIds.end()) {
        std::array<uint64_t, 3> ids{};
        for (uint64_t& id : ids) {
            id = HexIdMaker::getInstance()->getUniqueId();
        }
        found = effectIds.emplace(creatureId, ids).first;
    }
    return found->second;
}

void HexLevelDiceManager::updateDiceEffects(uint64_t creatureId) {
    HexCreature* creature = world->getCreature(creatureId);
    if (creature == HexCreature::getInvalidCreature()) {
        return; // the shared placeholder is never changed
    }
    for (size_t row = 0; row < levelDiceDefs.size(); ++row) {
        const LevelDiceDef& def = levelDiceDefs[row];
        const int32_t level = creature->getProperty(def.property, HexCreature::EFFECTIVE_PROPERTIES);
        if (level > 0) {
            const uint64_t id = getEffectIds(creatureId)[row];
            const uint64_t bonus = HexCreatureLibrary::getInstance()->getLevelDiceBonusId(def.diceType, level);
            const auto& effects = creature->getEffects();
            auto carried = effects.find(id);
            // An unchanged bonus is left alone. When a level goes from 2 to 3, the carried value
            // no longer matches the bonus id for level 3, and the code below adds the new effect
            // under the same effect id.
            if (carried != effects.end() && static_cast<uint64_t>(carried->second.value) == bonus) {
                continue;
            }
            HexCreature::StatEffect effect;
            effect.type = HexCreature::STAT_DICE_BONUS;
            effect.property = HexCreature::VALID;
            // The effect's value is the library's bonus id, which the comparison above casts back
            // to 64 bits, so the id has to fit in an int32_t.
            effect.value = static_cast<int32_t>(bonus);
            effect.iconId = SpriteManager::getInstance()->getImageId(std::string(LEVEL_DICE_ICON_NAME));
            if (HexStatusEffectDescriptionManager* texts = world->getStatusEffectDescriptionManager()) {
                texts->addDescription(id, texts->generateDescription(effect));
            }
            creature->addStatEffect(id, effect);
        } else if (auto reserved = effectIds.find(creatureId); reserved != effectIds.end()) {
            // The entry is looked up without getEffectIds, so a level of zero or less reserves no
            // ids; a creature without an entry has no effect from this manager to remove.
            const uint64_t id = reserved->second[row];
            if (creature->getEffects().count(id) != 0) {
                creature->removeStatEffect(id);
            }
        }
    }
}

void HexLevelDiceManager::processCreatureCreatedEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    if (!loading) {
        updateDiceEffects(creatureId);
    }
}

void HexLevelDiceManager::processCreatureDestroyedEvent(HexEvent* event) {
    effectIds.erase(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

void HexLevelDiceManager::processWorldLoadingStartEvent(HexEvent*) { loading = true; }

void HexLevelDiceManager::processWorldLoadingCompleteEvent(HexEvent*) {
    loading = false;
    // The ids are copied first so that the updates do not run while the world's own creature
    // collection is being iterated.
    std::vector<uint64_t> ids;
    ids.reserve(world->getAllCreatures().size());
    for (const auto& entry : world->getAllCreatures()) {
        ids.push_back(entry.first);
    }
    for (uint64_t creatureId : ids) {
        updateDiceEffects(creatureId);
    }
}

void HexLevelDiceManager::processPropertyUpdateEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    if (!loading) {
        updateDiceEffects(creatureId);
    }
}
