/*
 * Turns ability request events into calls of HexAbility::execute. The constructor subscribes one
 * handler per kind of request, and both hold for the life of the manager. The handler for
 * creatures gathers what it needs from the world, then either sends the creature one coloured
 * message and stops, or executes the ability. The handler for self-use has no such checks and goes
 * straight to execute. The static peer questions need no manager: they judge a request by its
 * fields alone.
 */
#include "abilities/HexAbilityManager.h"

#include "Diagnostics.h"
#include "HexStackTracer.h"
#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemReachabilityCalculator.h"

#include <iostream>
#include <string>

HexAbilityManager::HexAbilityManager(HexWorld* world) : world(world) {
    // Both callbacks capture this, so the subscriptions must not outlive the manager; that is why
    // it keeps them in a member.
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::ABILITY_USE_REQUEST_EVENT, [this](HexEvent* event) { processAbilityUseEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::ABILITY_SELF_USE_REQUEST_EVENT, [this](HexEvent* event) { processAbilitySelfUseEvent(event); },
        subscriptionLabel()));
}

// The body runs before the members are destroyed, so both callbacks are dropped while the object
// they point to is still whole.
HexAbilityManager::~HexAbilityManager() { subscriptions.clear(); }

bool HexAbilityManager::mayPeerRequestAbilityUse(const HexEvent& request, uint64_t controlledCreatureId) {
    // Without this test, a connection controlling no creature would pass the comparison below with
    // a request whose CREATURE_ID is 0.
    if (controlledCreatureId == 0) {
        return false;
    }
    try {
        // Every field is read here, so a short or missing one refuses the
        // request before it reaches the handler.
        request.getValue<HexCoord>(HexEvent::TARGET_POS);
        request.getValue<uint64_t>(HexEvent::ABILITY_ID);
        request.getValue<HexFace::Face>(HexEvent::TILE_FACE);
        request.getValue<uint64_t>(HexEvent::TARGET_ID);
        // The values read above are thrown away, as only their presence counts; this one decides.
        // A connection controlling creature 7 gets true for a request naming 7 and false for one
        // naming 9.
        return request.getValue<uint64_t>(HexEvent::CREATURE_ID) == controlledCreatureId;
    } catch (const std::exception&) {
        return false;
    }
}

bool HexAbilityManager::mayPeerRequestAbilitySelfUse(const HexEvent&, uint64_t) {
    // It runs an ability with no user, no costs and no group: only the
    // server's own items may ask for that.
    return false;
}

void HexAbilityManager::refuse(uint64_t creatureId, const std::string& text) {
    EventHandler::addEvent(HexEvent::makeInfoMessageEvent(creatureId, text, HexAbility::MESSAGE_RED,
                                                          HexAbility::MESSAGE_GREEN, HexAbility::MESSAGE_BLUE));
}

void HexAbilityManager::processAbilityUseEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const uint64_t abilityId = event->getValue<uint64_t>(HexEvent::ABILITY_ID);
    const HexCoord targetPos = event->getValue<HexCoord>(HexEvent::TARGET_POS);
    const HexFace::Face face = event->getValue<HexFace::Face>(HexEvent::TILE_FACE);
    const uint64_t targetId = event->getValue<uint64_t>(HexEvent::TARGET_ID);

    // All state is read before the first refusal, so the order of the checks below alone decides
    // which message the player sees.
    HexCreature* creature = world->getCreature(creatureId);
    HexAbility* ability = world->getAbility(abilityId);
    const bool alive = creature->getProperty(HexCreature::ALIVE, HexCreature::EFFECTIVE_PROPERTIES) == 1;
    const bool owned = creature->isAbility(abilityId);
    const bool groupBusy = creature->isAbilityGroupOnCooldown(ability->getDelayGroup());

    uint64_t itemId = 0;
    bool reachable = false;
    bool allowed = owned;
    // Only an ability that is not the creature's own needs an item behind it. An item id of 0
    // means no item has the ability, and the && then skips the reachability query.
    if (!owned) {
        itemId = world->getItemFromAbility(abilityId);
        reachable = itemId != 0 && HexItemReachabilityCalculator::isItemReachable(world, creature, itemId);
        allowed = reachable && ability->isUsableFromInventory();
    }

    // Death is tested first: a dead creature whose delay group is also busy is told only that it
    // is dead.
    if (!alive) {
        refuse(creatureId, "You are dead");
        return;
    }
    if (!allowed) {
        // An item within reach can be disallowed only because its ability is not usable from the
        // inventory, so the player is told to equip it; otherwise reach was the obstacle.
        if (reachable) {
            const auto itemType = static_cast<uint64_t>(world->getItem(itemId)->getProperty(HexItem::TYPE));
            refuse(creatureId, HexItemLibrary::getInstance()->getItemName(itemType) + " is not equipped");
        } else {
            refuse(creatureId, "You can't reach there");
        }
        return;
    }
    if (groupBusy) {
        refuse(creatureId,
               HexAbilityLibrary::getInstance()->getAbilityName(ability->getTypeId()) + " is still on cooldown");
        return;
    }
    // This only reports: control goes on to execute afterwards.
    if (ability->getTypeId() == 0) {
        // The creature lists an ability the world no longer holds.
        DiagnosticLine("HexAbilityManager", "processAbilityUseEvent", __LINE__)
            .value("creature", creatureId)
            .value("ability", abilityId)
            << "Ability of no type requested";
        std::cout << std::flush;
        HexStackTracer::printStack(1);
    }
    ability->execute(creatureId, targetPos, face, targetId);
}

void HexAbilityManager::processAbilitySelfUseEvent(HexEvent* event) {
    const uint64_t abilityId = event->getValue<uint64_t>(HexEvent::ABILITY_ID);
    const HexCoord targetPos = event->getValue<HexCoord>(HexEvent::TARGET_POS);
    const HexFace::Face face = event->getValue<HexFace::Face>(HexEvent::TILE_FACE);
    const uint64_t targetId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    // CREATURE_ID is not read from this event; the executor id 0 stands for the absent user.
    world->getAbility(abilityId)->execute(0, targetPos, face, targetId);
}
