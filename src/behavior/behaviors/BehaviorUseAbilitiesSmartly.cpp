/*
 * Offers the creature's abilities in random order to their smart handlers until one accepts.
 * Proximity events keep nearbyCreatures and nearbyItems current, and these sets form the context
 * each handler sees. useSmartAbility gathers the candidates from the creature and its inventory,
 * filters them by handler and cooldown, and records the accepted type for the debug text.
 */
#include "behavior/behaviors/BehaviorUseAbilitiesSmartly.h"

#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "behavior/smart_abilities/SmartAbilityContext.h"
#include "behavior/smart_abilities/SmartAbilityHandler.h"
#include "behavior/smart_abilities/SmartAbilityRegistry.h"
#include "creatures/HexCreature.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "items/HexItemReachabilityCalculator.h"
#include "proximity/HexProximityDetector.h"
#include "random/HexRandom.h"

#include <algorithm>

BehaviorUseAbilitiesSmartly::BehaviorUseAbilitiesSmartly(HexWorld* world, int maxDelay)
    : BehaviorUseRandomAbilities(world, maxDelay, subscriptionLabel()) {}

void BehaviorUseAbilitiesSmartly::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    BehaviorUseRandomAbilities::initialize(creatureId, std::move(scoreCallback));
    // Without a detector both nearby sets stay empty, and handlers are still asked, with an empty
    // context.
    if (HexProximityDetector* proximity = world->getProximityDetector()) {
        subscriptions.push_back(proximity->subscribeToCreatureProximityEvent(
            creatureId, NEARBY_RANGE, [this](HexEvent* event) { processCreatureProximityEvent(event); }));
        subscriptions.push_back(proximity->subscribeToItemProximityEvent(
            creatureId, NEARBY_RANGE, [this](HexEvent* event) { processItemProximityEvent(event); }));
    }
}

void BehaviorUseAbilitiesSmartly::processCreatureProximityEvent(HexEvent* event) {
    const HexEvent::EventType type = event->getType();
    const uint64_t other = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // The creature does not count as its own neighbour, so handlers do not find it among the
    // nearby creatures.
    if (other == creature) {
        return;
    }
    if (type == HexEvent::CREATURE_ENTER_PROXIMITY_EVENT) {
        nearbyCreatures.insert(other);
    } else if (type == HexEvent::CREATURE_LEFT_PROXIMITY_EVENT) {
        nearbyCreatures.erase(other);
    }
}

void BehaviorUseAbilitiesSmartly::processItemProximityEvent(HexEvent* event) {
    const HexEvent::EventType type = event->getType();
    const uint64_t item = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    if (type == HexEvent::ITEM_ENTER_PROXIMITY_EVENT) {
        nearbyItems.insert(item);
    } else if (type == HexEvent::ITEM_LEFT_PROXIMITY_EVENT) {
        nearbyItems.erase(item);
    }
}

std::vector<uint64_t> BehaviorUseAbilitiesSmartly::getAvailableAbilities() const {
    std::vector<uint64_t> abilities;
    collectAvailableAbilities(abilities);
    return abilities;
}

// Fills the caller's vector instead of returning a new one, so useSmartAbility can reuse the same
// storage for each offer.
void BehaviorUseAbilitiesSmartly::collectAvailableAbilities(std::vector<uint64_t>& abilities) const {
    HexCreature* self = world->getCreature(creature);
    // Replaces whatever the vector held, so entries left from an earlier offer do not survive.
    abilities.assign(self->getAbilities().begin(), self->getAbilities().end());
    const uint64_t inventory = static_cast<uint64_t>(
        static_cast<int64_t>(self->getProperty(HexCreature::INVENTORY_ID, HexCreature::EFFECTIVE_PROPERTIES)));
    // Inventory 0 means there is none to search; the creature's own abilities are then the whole
    // result.
    if (inventory == 0) {
        return;
    }
    HexItemReachabilityCalculator::iterateContainer(world, inventory, [this, &abilities](HexItem* item) {
        for (uint64_t abilityId : item->getAbilities()) {
            // Item abilities count only if they work from the inventory. The search for duplicates
            // keeps an ability already listed from being offered twice: own abilities 3 and 5 with
            // an item offering 5 and 8 give 3, 5, 8.
            if (world->getAbility(abilityId)->isUsableFromInventory() &&
                std::find(abilities.begin(), abilities.end(), abilityId) == abilities.end()) {
                abilities.push_back(abilityId);
            }
        }
        return false;
    });
}

void BehaviorUseAbilitiesSmartly::useSmartAbility() {
    // A handler's use request is only posted, so no offer of this behaviour
    // can start inside another: the list is the running offer's alone.
    std::vector<uint64_t>& abilities = offered;
    collectAvailableAbilities(abilities);
    // The first ability accepted ends the offer, so without the shuffle those early in the list
    // would be favoured every time.
    HexRandom::shuffle(abilities.begin(), abilities.end());
    HexCreature* self = world->getCreature(creature);
    const SmartAbilityContext context{nearbyCreatures, nearbyItems};
    for (uint64_t abilityId : abilities) {
        HexAbility* ability = world->getAbility(abilityId);
        SmartAbilityHandler* handler = SmartAbilityRegistry::getInstance()->getHandler(ability->getTypeId());
        // Abilities whose type has no handler are passed over, as are those whose delay group is
        // still cooling down, so a handler is not asked about an ability that has to wait.
        if (handler == nullptr || self->isAbilityGroupOnCooldown(ability->getDelayGroup())) {
            continue;
        }
        // In the order 7, 3, 9, where 7 has no handler and 3's handler declines, 9 is tried next;
        // if it is accepted, its type is remembered and the loop ends. If all decline, nothing is
        // used and lastUsedType keeps its earlier value.
        if (handler->tryUse(world, creature, ability, context)) {
            lastUsedType = ability->getTypeId();
            return;
        }
    }
}

// Shows the type accepted last, which may lie many offers back, beside the present sizes of the
// two nearby sets.
std::string BehaviorUseAbilitiesSmartly::getDebugDetail() const {
    return "last used: " + HexAbilityLibrary::getInstance()->getAbilityName(lastUsedType) +
           "\nnearby creatures: " + std::to_string(nearbyCreatures.size()) +
           "\nnearby items: " + std::to_string(nearbyItems.size()) + "\n";
}
