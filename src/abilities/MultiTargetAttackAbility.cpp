/*
 * Remembers who attacked the ability's owner and answers a use with attacks on a random selection
 * of them. The owner tracker opens and closes the subscription to attacks aimed at the owner, and
 * each such attack puts the attacker into a map whose value is the timed subscription that will
 * forget it. A use draws living attackers from that map and schedules one launch each, which ends
 * in launchAttack. Timing rests on subscription handles: dropping a handle cancels what it was
 * waiting for.
 */
#include "abilities/MultiTargetAttackAbility.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "random/HexRandom.h"

#include <algorithm>
#include <string>

namespace {

// Reads the effective set, so stat effects on the creature count as well as its base value.
bool isAlive(const HexCreature* creature) {
    return creature->getProperty(HexCreature::ALIVE, HexCreature::EFFECTIVE_PROPERTIES) == 1;
}

} // namespace

MultiTargetAttackAbility::MultiTargetAttackAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                                   DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                                   const AbilityCreatureAttack::Settings& attack, int32_t targetCount,
                                                   int32_t targetDelay)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), attack(*this, attack),
      targetCount(targetCount), targetDelay(targetDelay),
      owner(
          [this](uint64_t ownerId) {
              attackStartSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
                  HexEvent::ATTACK_START_EVENT, HexEvent::TARGET_ID, ownerId,
                  [this](HexEvent* start) { processAttackStartEvent(start); }, subscriptionLabel());
          },
          // The attackers run out by themselves.
          [this](uint64_t) { attackStartSubscription.reset(); }) {
    // Called in the body, not in the initialiser list: the owner callback assigns
    // attackStartSubscription, which is declared after owner and would not yet be constructed
    // there.
    owner.followHolder(world, getId());
}

MultiTargetAttackAbility::~MultiTargetAttackAbility() {
    // The handles go first, while the other members that their callbacks reach still exist.
    attackers.clear();
    pendingLaunches.clear();
    attackStartSubscription.reset();
}

std::vector<uint64_t> MultiTargetAttackAbility::getAttackers() const {
    std::vector<uint64_t> ids;
    for (const auto& [id, forget] : attackers) ids.push_back(id);
    return ids;
}

void MultiTargetAttackAbility::processAttackStartEvent(HexEvent* event) {
    // The subscription filters on TARGET_ID being the owner, so CREATURE_ID here is the attacker.
    const uint64_t attackerId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // Replacing the handle cancels the earlier forgetting.
    attackers[attackerId] = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + ATTACKER_MEMORY_TICKS,
        [this, attackerId](HexEvent*) { attackers.erase(attackerId); }, subscriptionLabel());
}

// Reach is measured from the given creature with the range and attack type of this ability's own
// attack, not those of the creature's normal attack.
int MultiTargetAttackAbility::getReachableAttackerCount(uint64_t creatureId) const {
    const HexWorld* world = getWorld();
    const HexCreature* creature = world->getCreature(creatureId);
    const AbilityCreatureAttack::Settings& settings = attack.getSettings();
    int count = 0;
    for (const auto& [attackerId, forget] : attackers) {
        const HexCreature* attacker = world->getCreature(attackerId);
        if (isAlive(attacker) &&
            HexCombatHandler::isAttackReachable(world, creature, attacker, settings.range, settings.attackType)) {
            ++count;
        }
    }
    return count;
}

HexAbility::ExecuteCheckResult MultiTargetAttackAbility::can_execute_custom(uint64_t executorId, HexCoord,
                                                                            HexFace::Face, uint64_t) {
    return getReachableAttackerCount(executorId) >= 1 ? CAN_EXECUTE : INVALID_TARGET;
}

void MultiTargetAttackAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t) {
    // A new use cancels launches of the previous one that are still waiting.
    pendingLaunches.clear();
    std::vector<uint64_t> targets;
    for (const auto& [attackerId, forget] : attackers) {
        // Only life is asked here, not reach, so the draw can include a living attacker that
        // getReachableAttackerCount did not count.
        if (isAlive(getWorld()->getCreature(attackerId))) targets.push_back(attackerId);
    }
    // Shuffling before the cut makes both the choice and the order random; the map alone would
    // favour the lowest ids.
    HexRandom::shuffle(targets.begin(), targets.end());
    const int32_t count = std::min(static_cast<int32_t>(targets.size()), targetCount);
    const uint32_t now = TickHandler::getInstance()->getTick();
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t targetId = targets[static_cast<std::size_t>(i)];
        // The first launch is due now and so runs at once.
        pendingLaunches.push_back(EventHandler::subscribeToTickEvent(
            static_cast<uint32_t>(now + static_cast<int64_t>(i) * targetDelay),
            [this, executorId, targetId](HexEvent*) { launchAttack(executorId, targetId); }, subscriptionLabel()));
    }
}

void MultiTargetAttackAbility::launchAttack(uint64_t executorId, uint64_t targetId) {
    attack.launch(executorId, targetId, nullptr);
}

void MultiTargetAttackAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_SELF);
    AbilityCreatureAttack::Settings attack;
    // Set before the handlers run, so it is a default that the definition's own attack settings
    // can replace.
    attack.attackType = HexCombatHandler::RANGED_ATTACK_TYPE;
    int32_t targetCount = 1;
    // A delay of 0 makes all launches of a use due on the same tick.
    int32_t targetDelay = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    AbilityCreatureAttack::addSettingHandlers(library, handlers, attack);
    handlers["NUM_TARGETS"] = [&targetCount](const std::string& value) { targetCount = std::stoi(value); };
    handlers["TARGET_DELAY"] = [&targetDelay](const std::string& value) { targetDelay = std::stoi(value); };
    HexAbilityLibrary::readProperties(entries, handlers);

    registerKind<MultiTargetAttackAbility>(library, common, attack, targetCount, targetDelay);
}
