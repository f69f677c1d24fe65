/*
 * Keeps dice rolls by id and builds a creature's effective roll from them. The constructor fills
 * the map from the libraries, registerRoll adds or replaces entries later, and getRoll is the
 * lookup that roll and getRollWithBonuses share. Attack roll ids live in a second map, whose
 * entries go when the creature's destruction event arrives.
 */
#include "random/HexDiceRollManager.h"

#include "abilities/HexAbilityLibrary.h"
#include "combat/DiceRollContext.h"
#include "combat/HexDiceBonusLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItemLibrary.h"

HexDiceRollManager::HexDiceRollManager(HexWorld* world) : world(world) {
    // The handler captures this, so the manager must stay at one address while it is subscribed.
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_DESTROYED_EVENT, [this](HexEvent* event) { processCreatureDestroyedEvent(event); },
        subscriptionLabel()));
    for (const auto& [id, roll] : HexCreatureLibrary::getInstance()->getCreatureDiceRolls()) {
        rolls[id] = roll;
    }
    for (const auto& [id, roll] : HexItemLibrary::getInstance()->getItemDiceRolls()) {
        rolls[id] = roll;
    }
    for (const auto& [id, roll] : HexAbilityLibrary::getInstance()->getAbilityDiceRolls()) {
        rolls[id] = roll;
    }
}

HexDiceRollManager::~HexDiceRollManager() {
    creatureRolls.clear();
    rolls.clear();
    subscriptions.clear();
}

void HexDiceRollManager::registerRoll(uint64_t rollId, const HexDiceRoll& roll) { rolls[rollId] = roll; }

// The pointer leads into the map: it survives registrations of other ids, even when the map
// rehashes, while registering the same id changes the roll behind it.
const HexDiceRoll* HexDiceRollManager::getRoll(uint64_t rollId) const {
    auto found = rolls.find(rollId);
    return found != rolls.end() ? &found->second : nullptr;
}

int32_t HexDiceRollManager::roll(uint64_t rollId) const {
    const HexDiceRoll* stored = getRoll(rollId);
    return stored ? stored->roll() : 0;
}

HexDiceRoll HexDiceRollManager::getRollWithBonuses(const HexCreature* creature, uint64_t rollId,
                                                   const DiceRollContext& context) const {
    HexDiceRoll result;
    if (const HexDiceRoll* stored = getRoll(rollId)) {
        result = *stored;
    }
    const HexDiceBonusLibrary* bonuses = HexDiceBonusLibrary::getInstance();
    for (const auto& [sourceId, effect] : creature->getEffects()) {
        if (effect.type != HexCreature::STAT_DICE_BONUS) {
            continue;
        }
        // The effect value is a signed 32-bit number; widened with its sign.
        const uint64_t bonusId = static_cast<uint64_t>(static_cast<int64_t>(effect.value));
        if (!bonuses->appliesTo(bonusId, context)) {
            continue;
        }
        const HexDiceRoll* bonus = bonuses->getRoll(bonusId);
        // With a multiplier of 2, a stored 1d8 and a bonus of 1d6+1 become 1d8+2d6+2: the first
        // pass appends 1d6, the second merges into it. A multiplier of 0 or less, or a bonus id
        // without a roll, adds nothing.
        for (int32_t i = 0; bonus && i < context.diceMultiplier; ++i) {
            result.combine(*bonus);
        }
    }
    return result;
}

void HexDiceRollManager::setCreatureRoll(uint64_t creatureId, uint64_t rollId) { creatureRolls[creatureId] = rollId; }

void HexDiceRollManager::processCreatureDestroyedEvent(HexEvent* event) {
    creatureRolls.erase(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}
