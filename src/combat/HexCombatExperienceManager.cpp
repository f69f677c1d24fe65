/*
 * Keeps two mirrored maps of who fought whom, one keyed by victim and one by attacker, whose
 * entries are expiry timers. Attack and damage events renew a pair in both maps. A death reads the
 * dead creature's row in each map to post the rewards, then drops those two rows. Rows of other
 * creatures may still name the dead one until their timers run out, so isEligible checks that a
 * partner still exists before it is rewarded.
 */
#include "combat/HexCombatExperienceManager.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureMasterManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

} // namespace

HexCombatExperienceManager::HexCombatExperienceManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::ATTACK_START_EVENT, [this](HexEvent* event) { processAttackStartEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::DAMAGE_EVENT, [this](HexEvent* event) { processDamageEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::DEATH_EVENT, [this](HexEvent* event) { processDeathEvent(event); }, subscriptionLabel()));
}

// Dropping the records cancels every pending expiry.
HexCombatExperienceManager::~HexCombatExperienceManager() = default;

void HexCombatExperienceManager::registerAttack(uint64_t attackerId, uint64_t victimId) {
    // The sum wraps together with the 32-bit tick. A blow at tick 5000 is remembered until 25000,
    // and another at 12000 moves that to 32000.
    const uint32_t expiry = TickHandler::getInstance()->getTick() + MEMORY_TICKS;
    // Storing the new timer destroys the one it replaces, which cancels it.
    attackers[victimId][attackerId] = EventHandler::subscribeToTickEvent(
        expiry, [this, victimId, attackerId](HexEvent*) { removeAttacker(victimId, attackerId); }, subscriptionLabel());
    victims[attackerId][victimId] = EventHandler::subscribeToTickEvent(
        expiry, [this, victimId, attackerId](HexEvent*) { removeVictim(victimId, attackerId); }, subscriptionLabel());
}

// Takes out one partner and leaves the victim's row in place even when it is empty;
// processDeathEvent drops the row itself.
void HexCombatExperienceManager::removeAttacker(uint64_t victimId, uint64_t attackerId) {
    if (auto found = attackers.find(victimId); found != attackers.end()) {
        found->second.erase(attackerId);
    }
}

void HexCombatExperienceManager::removeVictim(uint64_t victimId, uint64_t attackerId) {
    if (auto found = victims.find(attackerId); found != victims.end()) {
        found->second.erase(victimId);
    }
}

// The pair is noted when the attack starts, so an attack that is later defended completely still
// makes its two creatures partners.
void HexCombatExperienceManager::processAttackStartEvent(HexEvent* event) {
    const uint64_t attackerId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const uint64_t targetId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    registerAttack(attackerId, targetId);
}

void HexCombatExperienceManager::processDamageEvent(HexEvent* event) {
    const uint64_t attackerId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const uint64_t targetId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    // Damage from no creature, or a creature hurting itself, makes no partners.
    if (attackerId != 0 && attackerId != targetId) {
        registerAttack(attackerId, targetId);
    }
}

bool HexCombatExperienceManager::isEligible(uint64_t creatureId, uint64_t deadMasterId) const {
    if (!world->isCreature(creatureId)) {
        return false;
    }
    // Killing someone's follower gives players nothing.
    return deadMasterId == 0 || !world->isPlayerCreature(creatureId);
}

void HexCombatExperienceManager::processDeathEvent(HexEvent* event) {
    const uint64_t deadId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const HexCreature* dead = world->getCreature(deadId);
    // The sum is made in 64 bits so that the clamp sees its true value. A reward property of 30
    // and 1000 experience give 30 + 5 = 35; the division drops the remainder, so 199 experience
    // adds nothing.
    const int64_t reward64 = static_cast<int64_t>(dead->getProperty(HexCreature::REWARD_EXPERIENCE, EFFECTIVE)) +
                             dead->getProperty(HexCreature::EXPERIENCE, EFFECTIVE) / 200;
    const int32_t reward = static_cast<int32_t>(
        std::clamp<int64_t>(reward64, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    const HexCreatureMasterManager* masters = world->getControlCreatureManager();
    // Without a master manager each creature counts as having no master, which also lifts the bar
    // on players in isEligible.
    auto masterOf = [masters](uint64_t creatureId) -> uint64_t {
        return masters != nullptr ? masters->getMaster(creatureId) : 0;
    };
    const uint64_t deadMaster = masterOf(deadId);

    // Looked up with find, since operator[] would add an empty row for a creature that died
    // without partners.
    auto ownAttackers = attackers.find(deadId);
    auto ownVictims = victims.find(deadId);
    if (reward > 0) {
        auto rewardIfEligible = [&](uint64_t creatureId) {
            if (isEligible(creatureId, deadMaster)) {
                EventHandler::addEvent(HexEvent::makeExperienceRewardEvent(creatureId, reward));
            }
        };
        std::set<uint64_t> attackerIds;
        if (ownAttackers != attackers.end()) {
            for (const auto& entry : ownAttackers->second) {
                attackerIds.insert(entry.first);
            }
        }
        // If attackers 7 and 8 both serve 3, the set holds 3 once; had 3 attacked as well, it is
        // left out here because the loop over the attackers handles it.
        std::set<uint64_t> attackerMasters;
        for (uint64_t attackerId : attackerIds) {
            rewardIfEligible(attackerId);
            const uint64_t master = masterOf(attackerId);
            if (master != 0 && attackerIds.count(master) == 0) {
                attackerMasters.insert(master);
            }
        }
        for (uint64_t master : attackerMasters) {
            rewardIfEligible(master);
        }
        if (ownVictims != victims.end()) {
            for (const auto& entry : ownVictims->second) {
                // A partner found in both maps was already handled as an attacker.
                if (attackerIds.count(entry.first) == 0) {
                    rewardIfEligible(entry.first);
                }
            }
        }
    }
    // The rows go even when there was nothing to pay, and their timers go with them.
    if (ownAttackers != attackers.end()) {
        attackers.erase(ownAttackers);
    }
    if (ownVictims != victims.end()) {
        victims.erase(ownVictims);
    }
}
