/*
 * Carries an attack from request to damage over the event bus. Weapon and custom requests are
 * gathered into one set of parameters, tested for reach, and answered with an unreachable event or
 * an attack start event. The handler hears that start event itself and schedules the hit, where
 * the defence is rolled and a defence or damage event is posted. Direct damage skips reach, flight
 * and defence. A boomerang also schedules a check just after its arrival, which shows the way back
 * unless a later throw of the same track has taken over.
 */
#include "combat/HexCombatHandler.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "combat/DiceRollContext.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "geometry/HexCoord.h"
#include "geometry/HexProjectileTravel.h"
#include "network/PeerRequestCheck.h"
#include "random/HexDiceRoll.h"
#include "random/HexDiceRollManager.h"
#include "terrain/HexTerrainReachabilityCalculator.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

uint32_t currentTick() { return TickHandler::getInstance()->getTick(); }

int32_t effective(const HexCreature* creature, HexCreature::Property property) {
    return creature->getProperty(property, EFFECTIVE);
}

// Ids kept in 32-bit property slots are widened with their sign, as every
// other reader of such slots does.
uint64_t idProperty(const HexCreature* creature, HexCreature::Property property) {
    return static_cast<uint64_t>(static_cast<int64_t>(effective(creature, property)));
}

// The roll of a creature's dice under the id, with the bonuses of the context.
HexDiceRoll combinedRoll(const HexWorld* world, const HexCreature* creature, uint64_t rollId,
                         const DiceRollContext& context) {
    // Without a world or a roll manager the result is a default-built roll, so the static roll
    // queries accept a null world.
    const HexDiceRollManager* rolls = world ? world->getDiceRollManager() : nullptr;
    return rolls ? rolls->getRollWithBonuses(creature, rollId, context) : HexDiceRoll();
}

} // namespace

HexCombatHandler::HexCombatHandler(HexWorld* world)
    : world(world), lifetime(std::make_shared<HexCombatHandler*>(this)) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TARGET_REQUEST_EVENT, [this](HexEvent* event) { processTargetRequestEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::ATTACK_REQUEST_EVENT, [this](HexEvent* event) { processAttackRequestEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CUSTOM_ATTACK_REQUEST_EVENT, [this](HexEvent* event) { processCustomAttackRequestEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::DIRECT_DAMAGE_REQUEST_EVENT, [this](HexEvent* event) { processDirectDamageRequestEvent(event); },
        subscriptionLabel()));
    // processAttackRequest posts this event, but hearing it over the bus means that a start event
    // posted by other code schedules a hit as well.
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::ATTACK_START_EVENT, [this](HexEvent* event) { processAttackStartEvent(event); },
        subscriptionLabel()));
}

// The lifetime member is released after this body, and from then on the tick callbacks still
// pending find nothing to lock and do nothing.
HexCombatHandler::~HexCombatHandler() {
    subscriptions.clear();
    boomerangReturns.clear();
}

template <typename Callback>
void HexCombatHandler::callAtTick(uint32_t tick, Callback callback, std::string_view label) {
    // No subscription is kept, so a scheduled call cannot be cancelled. The callbacks passed in
    // capture the handler's bare pointer, and this weak pointer is what stops them from using it
    // after the handler is gone.
    std::weak_ptr<HexCombatHandler*> alive = lifetime;
    EventHandler::subscribeToTickEvent_nr(
        tick,
        [alive, callback](HexEvent*) {
            if (alive.lock()) {
                callback();
            }
        },
        label);
}

// ---------------------------------------------------------------- peers

bool HexCombatHandler::mayPeerRequestTarget(const HexEvent& request, uint64_t controlledCreatureId) {
    // processTargetRequestEvent reads TARGET_ID without looking whether it is there, so a peer's
    // request that lacks the field is refused here.
    return request.hasField(HexEvent::TARGET_ID) &&
           PeerRequestCheck::speaksForOwnCreature(request, controlledCreatureId);
}

bool HexCombatHandler::mayPeerRequestAttack(const HexEvent&, uint64_t) {
    // The server's own creature posts its weapon attacks on its attack delay;
    // a peer's copy would strike without waiting for it.
    return false;
}

bool HexCombatHandler::mayPeerRequestCustomAttack(const HexEvent&, uint64_t) {
    // Its damage is rolled by the requester: a peer could name any amount.
    return false;
}

bool HexCombatHandler::mayPeerRequestDirectDamage(const HexEvent&, uint64_t) {
    // No reach test and no defence: a peer could damage anyone anywhere.
    return false;
}

bool HexCombatHandler::mayPeerAnnounceAttackStart(const HexEvent&, uint64_t) {
    // It schedules a hit with the damage it carries.
    return false;
}

// ---------------------------------------------------------------- reach and rolls

bool HexCombatHandler::isAttackReachable(const HexWorld* world, const HexCoord& start, const HexCoord& target,
                                         int32_t startRaise, int32_t targetRaise, int32_t range, AttackType type) {
    const int64_t heightDifference = std::llabs(static_cast<int64_t>(start.z) - target.z);
    // The larger of the two counts, not their sum: 3 cells across and 5 up make a distance of 5,
    // which range 5 reaches and range 4 does not.
    const int64_t distance = std::max<int64_t>(start.getDistance2d(target), heightDifference);
    if (distance > range) {
        return false;
    }
    // Melee needs the range alone; no line through the terrain is tested, so it also works without
    // a world.
    if (type == MEELE_ATTACK_TYPE) {
        return true;
    }
    if (world == nullptr || world->getTerrain() == nullptr) {
        return false;
    }
    // The range was measured between the cells themselves, but the line is tested between raised
    // points: a start at height 4 with a raise of 2 looks from height 6. For creatures the raise
    // is their clearance height.
    return HexTerrainReachabilityCalculator::isReachable(start + HexCoord(0, 0, startRaise),
                                                         target + HexCoord(0, 0, targetRaise), world->getTerrain(), {});
}

bool HexCombatHandler::isAttackReachable(const HexWorld* world, const HexCreature* attacker, const HexCreature* target,
                                         int32_t range, AttackType type) {
    return isAttackReachable(world, attacker->getPos(), target->getPos(),
                             effective(attacker, HexCreature::CLEARANCE_HEIGHT),
                             effective(target, HexCreature::CLEARANCE_HEIGHT), range, type);
}

bool HexCombatHandler::isAttackReachable(const HexCoord& start, const HexCoord& target, int32_t startRaise,
                                         int32_t targetRaise, int32_t range, AttackType type) const {
    return isAttackReachable(world, start, target, startRaise, targetRaise, range, type);
}

bool HexCombatHandler::isAttackReachable(const HexCreature* attacker, const HexCreature* target, int32_t range,
                                         AttackType type) const {
    return isAttackReachable(world, attacker, target, range, type);
}

HexCombatHandler::WeaponAttack HexCombatHandler::readWeaponAttack(const HexCreature* creature) {
    WeaponAttack attack;
    // The attack id doubles as the id of the dice roll, which is why combinedRoll receives it.
    attack.rollId = idProperty(creature, HexCreature::ATTACK_ID);
    attack.range = effective(creature, HexCreature::ATTACK_RANGE);
    attack.attackType = static_cast<AttackType>(effective(creature, HexCreature::ATTACK_TYPE));
    attack.diceType = static_cast<DiceType>(effective(creature, HexCreature::ATTACK_DICE_TYPE));
    attack.projectileDelay = effective(creature, HexCreature::ATTACK_PROJECTILE_DELAY);
    attack.effectId = idProperty(creature, HexCreature::ATTACK_EFFECT_ID);
    return attack;
}

// Builds the roll in the same way as processAttackRequestEvent does; change both together, or the
// roll reported here will differ from the one that is thrown.
HexDiceRoll HexCombatHandler::getCombinedAttackRoll(const HexWorld* world, const HexCreature* creature) {
    const WeaponAttack attack = readWeaponAttack(creature);
    return combinedRoll(world, creature, attack.rollId, DiceRollContext::weaponAttack(attack.diceType));
}

HexDiceRoll HexCombatHandler::getCombinedDefenseRoll(const HexWorld* world, const HexCreature* creature) {
    return combinedRoll(world, creature, idProperty(creature, HexCreature::DEFENSE_ID), DiceRollContext::defenseRoll());
}

// The world answers an unknown id with a shared placeholder and not with null. Code that deals
// damage goes through here so that it never changes that placeholder.
HexCreature* HexCombatHandler::findCreature(uint64_t creatureId) const {
    HexCreature* creature = world->getCreature(creatureId);
    return creature == HexCreature::getInvalidCreature() ? nullptr : creature;
}

// ---------------------------------------------------------------- requests

void HexCombatHandler::processTargetRequestEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const uint64_t targetId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    // Target 0 is passed on untested, as no creature stands behind it. A dead target is refused
    // and leaves the present target as it was.
    if (targetId != 0 && effective(world->getCreature(targetId), HexCreature::ALIVE) == 0) {
        return;
    }
    world->setCreatureTarget(creatureId, targetId);
}

void HexCombatHandler::processAttackRequestEvent(HexEvent* event) {
    const uint64_t attackerId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const uint64_t targetId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    const HexCreature* attacker = world->getCreature(attackerId);
    const WeaponAttack weapon = readWeaponAttack(attacker);

    // The attack is rolled now; the defence only when it hits.
    const HexDiceRoll roll =
        combinedRoll(world, attacker, weapon.rollId, DiceRollContext::weaponAttack(weapon.diceType));

    AttackParameters attack;
    attack.attackerId = attackerId;
    attack.targetId = targetId;
    // A weapon attack sets out from the attacker itself, whereas a custom request names its own
    // starting creature.
    attack.startId = attackerId;
    // A negative roll counts as 0. Such an attack is still sent, and if it arrives it ends as a
    // defence event, because nothing is left after the defence.
    attack.damage = std::max(0, roll.roll());
    attack.range = weapon.range;
    attack.projectileDelay = weapon.projectileDelay;
    attack.attackType = weapon.attackType;
    attack.diceType = weapon.diceType;
    attack.source = WEAPON_ATTACK_SOURCE;
    attack.bounceCount = 0;
    attack.effectId = weapon.effectId;
    // Each weapon attack gets a track id of its own, which the unreachable, start, defence and
    // damage events repeat, so that listeners can tie them to one attack.
    attack.trackId = HexIdMaker::getInstance()->getUniqueId(TRACK_ID_CLASS);
    attack.hitDelay = 0;
    processAttackRequest(attack);
}

// The damage arrives already rolled and nothing is read from the attacker's weapon, but the
// target's defence is still rolled at the hit.
void HexCombatHandler::processCustomAttackRequestEvent(HexEvent* event) {
    AttackParameters attack;
    attack.attackerId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    attack.targetId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    attack.startId = event->getValue<uint64_t>(HexEvent::ATTACK_START_ID);
    attack.damage = event->getValue<int32_t>(HexEvent::ATTACK_DAMAGE);
    attack.range = event->getValue<int32_t>(HexEvent::ATTACK_RANGE);
    attack.projectileDelay = event->getValue<int32_t>(HexEvent::ATTACK_PROJECTILE_DELAY);
    attack.attackType = event->getValue<AttackType>(HexEvent::ATTACK_TYPE);
    attack.diceType = event->getValue<DiceType>(HexEvent::DICE_TYPE);
    attack.source = event->getValue<AttackSource>(HexEvent::ATTACK_SOURCE);
    attack.bounceCount = event->getValue<int32_t>(HexEvent::ATTACK_BOUNCE_COUNT);
    attack.effectId = event->getValue<uint64_t>(HexEvent::EFFECT_ID);
    attack.trackId = event->getValue<uint64_t>(HexEvent::TRACK_ID);
    attack.hitDelay = event->getValue<uint32_t>(HexEvent::HIT_DELAY);
    processAttackRequest(attack);
}

void HexCombatHandler::processAttackRequest(const AttackParameters& attack) {
    const HexCreature* start = world->getCreature(attack.startId);
    const HexCreature* target = world->getCreature(attack.targetId);
    // Reach is measured from the starting creature, which need not be the attacker, and only at
    // this moment. The hit does not test it again, so a target that walks out of range during the
    // flight is still struck.
    if (!isAttackReachable(start, target, attack.range, attack.attackType)) {
        // A request with track 0 fails silently, as there is no id by which a listener could
        // recognise it.
        if (attack.trackId != 0) {
            EventHandler::addEvent(HexEvent::makeAttackUnreachableEvent(attack.trackId));
        }
        return;
    }
    const uint32_t now = currentTick();
    // Melee takes the delay as a whole, while the other types take it per unit of travel distance.
    // At tick 1000 with delay 3, melee ends at 1003, and a projectile over distance 7 flies 21
    // ticks and ends at 1021.
    int64_t flight = attack.projectileDelay;
    if (attack.attackType != MEELE_ATTACK_TYPE) {
        flight *= HexProjectileTravel::getTravelDistance(start->getPos(), target->getPos());
    }
    // Game ticks are 32-bit and wrap.
    const auto endTick = static_cast<uint32_t>(now + flight);
    EventHandler::addEvent(HexEvent::makeAttackStartEvent(
        attack.attackerId, attack.targetId, attack.startId, attack.damage, attack.range, attack.projectileDelay,
        attack.attackType, attack.diceType, attack.source, attack.bounceCount, attack.effectId, attack.trackId, now,
        endTick, attack.hitDelay));
}

void HexCombatHandler::processDirectDamageRequestEvent(HexEvent* event) {
    const uint64_t attackerId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const uint64_t targetId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    const int32_t damage = event->getValue<int32_t>(HexEvent::ATTACK_DAMAGE);
    const auto diceType = event->getValue<DiceType>(HexEvent::DICE_TYPE);
    const auto source = event->getValue<AttackSource>(HexEvent::ATTACK_SOURCE);
    const bool causesBlood = event->getValue<bool>(HexEvent::CAUSES_BLOOD);
    if (damage <= 0) {
        return;
    }
    HexCreature* target = findCreature(targetId);
    if (target == nullptr) {
        // Damage to a creature the world no longer holds has nowhere to land.
        return;
    }
    // Capped at the health left, so the event reports what was really taken: 50 damage to a
    // creature with 12 health is reported as 12.
    const int32_t dealt = std::min(damage, effective(target, HexCreature::CURRENT_HEALTH));
    // The 0 is the track id, since direct damage has no flight to follow. The event is posted
    // before the health changes, which puts it ahead of anything applyDamage may post in turn.
    EventHandler::addEvent(HexEvent::makeDamageEvent(attackerId, targetId, dealt, 0, diceType, source, causesBlood));
    target->applyDamage(dealt);
}

// ---------------------------------------------------------------- start and hit

void HexCombatHandler::processAttackStartEvent(HexEvent* event) {
    const uint64_t attackerId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const uint64_t targetId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    const uint64_t trackId = event->getValue<uint64_t>(HexEvent::TRACK_ID);
    const uint32_t endTick = event->getValue<uint32_t>(HexEvent::END_TICK);
    // This delay holds back the damage only; a boomerang's return is timed from the arrival. With
    // end tick 1021 and a delay of 5, the hit comes at 1026 and the return check at 1022.
    const uint32_t hitDelay = event->getValue<uint32_t>(HexEvent::HIT_DELAY);
    const int32_t damage = event->getValue<int32_t>(HexEvent::ATTACK_DAMAGE);
    const auto diceType = event->getValue<DiceType>(HexEvent::DICE_TYPE);
    const auto source = event->getValue<AttackSource>(HexEvent::ATTACK_SOURCE);

    // Only ids travel to the hit: either creature may be gone by then.
    callAtTick(
        endTick + hitDelay,
        [this, attackerId, targetId, trackId, diceType, source, damage] {
            executeAttack(attackerId, targetId, trackId, diceType, source, damage);
        },
        subscriptionLabel());

    if (event->getValue<AttackType>(HexEvent::ATTACK_TYPE) != BOOMERANG_ATTACK_TYPE) {
        return;
    }
    const uint64_t effectId = event->getValue<uint64_t>(HexEvent::EFFECT_ID);
    const int32_t projectileDelay = event->getValue<int32_t>(HexEvent::ATTACK_PROJECTILE_DELAY);
    if (trackId != 0) {
        // A later throw of the same track overwrites the entry, which tells the earlier throw's
        // check to give up. If a throw ending at 1021 is followed by one ending at 1060, the check
        // at 1022 finds 1060 and shows no return.
        boomerangReturns[trackId] = endTick;
    }
    // The extra tick lets a start event heard at the arrival tick record its own end tick before
    // this check reads the map.
    callAtTick(
        endTick + 1,
        [this, attackerId, targetId, trackId, effectId, endTick, projectileDelay] {
            checkBoomerangReturn(attackerId, targetId, trackId, effectId, endTick, projectileDelay);
        },
        subscriptionLabel());
}

void HexCombatHandler::executeAttack(uint64_t attackerId, uint64_t targetId, uint64_t trackId, DiceType diceType,
                                     AttackSource source, int32_t damage) {
    HexCreature* target = findCreature(targetId);
    if (target == nullptr) {
        // The target left the world during the flight: the blow meets nobody.
        return;
    }
    // The effect is read from the attacker at the hit and not at the throw, and it is shown before
    // the defence is rolled, so a blow that is fully defended shows it too.
    if (source == WEAPON_ATTACK_SOURCE) {
        // An attacker that left the world reads as the placeholder, which has no hit effect.
        const uint64_t hitEffect = idProperty(world->getCreature(attackerId), HexCreature::ATTACK_HIT_EFFECT_ID);
        if (hitEffect != 0) {
            EventHandler::addEvent(HexEvent::makeTriggerEffectEvent(target->getPos(), targetId, hitEffect));
        }
    }
    // Rolled with the target's properties and bonuses at the moment of the hit. A negative defence
    // counts as 0, so that it cannot add to the damage.
    const int32_t defense = std::max(0, getCombinedDefenseRoll(world, target).roll());
    const int64_t net = static_cast<int64_t>(damage) - defense;
    if (net <= 0) {
        EventHandler::addEvent(
            HexEvent::makeDefenseEvent(attackerId, targetId, trackId, diceType, source, damage, defense));
        return;
    }
    // Damage 9 against defence 4 leaves 5, and a target with 3 health loses 3. Damage 4 against
    // defence 4 leaves 0 and has already ended as a defence event.
    const auto dealt = static_cast<int32_t>(std::min<int64_t>(net, effective(target, HexCreature::CURRENT_HEALTH)));
    EventHandler::addEvent(HexEvent::makeDamageEvent(attackerId, targetId, dealt, trackId, diceType, source, true));
    target->applyDamage(dealt);
}

void HexCombatHandler::checkBoomerangReturn(uint64_t attackerId, uint64_t targetId, uint64_t trackId, uint64_t effectId,
                                            uint32_t throwEndTick, int32_t projectileDelay) {
    // Throws with track 0 have no entry to compare, so each of them goes on to show its own
    // return.
    if (trackId != 0) {
        auto found = boomerangReturns.find(trackId);
        if (found == boomerangReturns.end() || found->second != throwEndTick) {
            return; // a later throw of the same track owns the return
        }
        // Removed before the effect is tested, so that a throw without an effect leaves no entry
        // behind either.
        boomerangReturns.erase(found);
    }
    if (effectId == 0) {
        return;
    }
    // The return is only shown: it deals nothing and needs no clear line.
    const HexCoord from = world->getCreature(targetId)->getPos();
    const HexCoord to = world->getCreature(attackerId)->getPos();
    // Distance 7 at delay 3 makes 21 ticks, so after a throw that ended at 1021 the return is
    // shown from 1021 to 1043, with the extra tick counted in. The product is made in 64 bits so
    // that it cannot overflow.
    const int64_t flight = static_cast<int64_t>(HexProjectileTravel::getTravelDistance(from, to)) * projectileDelay;
    EventHandler::addEvent(HexEvent::makeVisualEffectProjectileEvent(
        targetId, attackerId, from, to, throwEndTick, static_cast<uint32_t>(throwEndTick + flight + 1), effectId));
}
