/*
 * Chains attacks from one creature to the next by reacting to events rather than by being
 * executed. While an owner is known, its target choices are noted by base sprite, and an attack it
 * starts gets a one-shot for the tick its flight ends. When that fires, the stored start decides
 * whether another bounce is allowed, a search around the creature just aimed at picks the next
 * one, and a new attack request goes out. The bounce counter travels in the events, so no chain
 * state is kept here.
 */
#include "abilities/BounceAttackAbility.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureMasterManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/CustomizedSpriteHandler.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"

#include <algorithm>
#include <string>

namespace {

uint32_t currentTick() { return TickHandler::getInstance()->getTick(); }

} // namespace

BounceAttackAbility::BounceAttackAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                         DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                         int32_t maxBounces, HexCombatHandler::AttackType attackType)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), maxBounces(maxBounces),
      attackType(attackType),
      owner([this](uint64_t ownerId) { enterOwner(ownerId); }, [this](uint64_t) { leaveOwner(); }) {
    // Done in the body, once the subscriptions and recentTargets exist: they are declared after
    // owner, and the callbacks given to owner assign to them.
    owner.followHolder(world, getId());
}

BounceAttackAbility::~BounceAttackAbility() {
    // The callbacks capture this, so one-shots still waiting are dropped together with the owner's
    // subscriptions.
    pendingEndTicks.clear();
    recentTargets.clear();
    targetSetSubscription.reset();
    attackStartSubscription.reset();
}

HexAbility::ExecuteCheckResult BounceAttackAbility::can_execute_custom(uint64_t, HexCoord, HexFace::Face, uint64_t) {
    return ABILITY_PASSIVE;
}

// ---------------------------------------------------------------- owner

void BounceAttackAbility::enterOwner(uint64_t ownerId) {
    attackStartSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ATTACK_START_EVENT, HexEvent::CREATURE_ID, ownerId,
        [this](HexEvent* start) { processAttackStartEvent(start); }, subscriptionLabel());
    targetSetSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::TARGET_SET_EVENT, HexEvent::CREATURE_ID, ownerId,
        [this](HexEvent* target) { processTargetSetEvent(target); }, subscriptionLabel());
    // Sprites noted for an earlier holder must not make bounce targets for the new one.
    recentTargets.clear();
    // The holder was just looked up by the tracker: the quiet look-up finds it again.
    const HexCreature* creature = getWorld()->getCreatureThreadSafe(ownerId);
    // A target chosen before the subscription above existed sends it no event, so the standing one
    // is entered here.
    if (creature->getTarget() != 0) {
        recordTargetGraphics(creature->getTarget());
    }
}

void BounceAttackAbility::leaveOwner() {
    // Attacks already in flight keep their end-tick one-shots and may still bounce.
    attackStartSubscription.reset();
    targetSetSubscription.reset();
    recentTargets.clear();
}

void BounceAttackAbility::processTargetSetEvent(HexEvent* event) {
    recordTargetGraphics(event->getValue<uint64_t>(HexEvent::TARGET_ID));
}

// ---------------------------------------------------------------- bounces

void BounceAttackAbility::processAttackStartEvent(HexEvent* event) {
    const uint32_t endTick = event->getValue<uint32_t>(HexEvent::END_TICK);
    // The one-shot may run many ticks later, so it shares a copy and does not depend on how long
    // the event itself lives.
    auto start = std::make_shared<const HexEvent>(*event);
    // Runs at once when the flight ends in this very tick (a melee attack without delay).
    std::unique_ptr<EventSubscription> atEnd = EventHandler::subscribeToTickEvent(
        endTick, [this, start](HexEvent*) { processAttackEndTickEvent(*start); }, subscriptionLabel());
    // If the callback has already run at once, its spent entry is still appended here and goes in
    // a clean-up of a later tick.
    pendingEndTicks.emplace_back(endTick, std::move(atEnd));
}

void BounceAttackAbility::processAttackEndTickEvent(const HexEvent& start) {
    const uint64_t attackerId = start.getValue<uint64_t>(HexEvent::CREATURE_ID);
    const uint64_t previousTargetId = start.getValue<uint64_t>(HexEvent::TARGET_ID);
    const int32_t damage = start.getValue<int32_t>(HexEvent::ATTACK_DAMAGE);
    const int32_t range = start.getValue<int32_t>(HexEvent::ATTACK_RANGE);
    const int32_t projectileDelay = start.getValue<int32_t>(HexEvent::ATTACK_PROJECTILE_DELAY);
    const auto type = start.getValue<HexCombatHandler::AttackType>(HexEvent::ATTACK_TYPE);
    const auto diceType = start.getValue<HexCombatHandler::DiceType>(HexEvent::DICE_TYPE);
    const auto source = start.getValue<HexCombatHandler::AttackSource>(HexEvent::ATTACK_SOURCE);
    const int32_t bounceCount = start.getValue<int32_t>(HexEvent::ATTACK_BOUNCE_COUNT);
    const uint64_t effectId = start.getValue<uint64_t>(HexEvent::EFFECT_ID);
    const uint64_t trackId = start.getValue<uint64_t>(HexEvent::TRACK_ID);

    // With maxBounces 2, counts 0 and 1 ask for bounces 1 and 2, while count 2 gives 3 and ends
    // the chain. The sum is made in 64 bits so that the largest count cannot overflow.
    if (static_cast<int64_t>(bounceCount) + 1 <= maxBounces && type == attackType) {
        if (const uint64_t next = findBounceTarget(attackerId, previousTargetId, range, type); next != 0) {
            // The bounce flies from the creature just aimed at, on the same track.
            EventHandler::addEvent(HexEvent::makeCustomAttackRequestEvent(
                attackerId, next, previousTargetId, damage, range, projectileDelay, type, diceType, source,
                bounceCount + 1, effectId, trackId, 0));
        }
    }
    removeOldTickSubscriptions();
}

void BounceAttackAbility::removeOldTickSubscriptions() {
    // At tick 500 an entry for 499 goes and one for 500 stays, which also keeps the callback now
    // running from being destroyed under itself. Clean-up happens only when a flight ends, so
    // spent entries can linger until then.
    const uint32_t now = currentTick();
    // A one-shot of this tick may not have run yet: only earlier ones go.
    std::erase_if(pendingEndTicks, [now](const auto& pending) { return pending.first < now; });
}

// ---------------------------------------------------------------- target choice

uint64_t BounceAttackAbility::getBaseSprite(uint64_t creatureId) const {
    // The step through uint32_t prevents sign extension: a property of -1 becomes 4294967295, not
    // a 64-bit value with its upper half set.
    const auto graphics = static_cast<uint64_t>(static_cast<uint32_t>(
        getWorld()->getCreature(creatureId)->getProperty(HexCreature::GRAPHICS_ID, HexCreature::EFFECTIVE_PROPERTIES)));
    const CustomizedSpriteHandler* sprites = getWorld()->getCustomizedSpriteHandler();
    return sprites == nullptr ? graphics : sprites->resolveBaseSpriteId(graphics);
}

void BounceAttackAbility::recordTargetGraphics(uint64_t creatureId) {
    if (creatureId == 0) {
        return;
    }
    if (const uint64_t base = getBaseSprite(creatureId); base != 0) {
        // Noting the same sprite again renews its tick. The time counts from when the target was
        // set, not from when it was given up.
        recentTargets[base] = currentTick();
    }
}

bool BounceAttackAbility::isRecentTargetGraphics(uint64_t attackerId, uint64_t creatureId) const {
    // Must come first: the owner may itself look like its target, and its followers arrive here
    // under the owner's id.
    if (creatureId == attackerId) {
        return false;
    }
    const uint64_t base = getBaseSprite(creatureId);
    const uint64_t target = getWorld()->getCreature(attackerId)->getTarget();
    // The current target counts without an age limit, even if it was set longer ago than the map
    // lookup below would accept.
    if (target != 0 && getBaseSprite(target) == base) {
        return true;
    }
    auto found = recentTargets.find(base);
    // A sprite noted at tick 1000 still passes at 31000 and fails at 31001. The unsigned
    // difference stays right when the tick counter wraps.
    return found != recentTargets.end() && currentTick() - found->second <= RECENT_TARGET_TICKS;
}

bool BounceAttackAbility::isBounceableCreature(uint64_t attackerId, uint64_t creatureId) const {
    const HexCreatureMasterManager* masters = getWorld()->getControlCreatureManager();
    // A follower is thus matched by its top master's sprite, whatever it looks like itself.
    // Without a manager the candidate stands for itself.
    const uint64_t topMaster = masters == nullptr ? creatureId : masters->getTopMaster(creatureId);
    return topMaster != 0 && isRecentTargetGraphics(attackerId, topMaster);
}

uint64_t BounceAttackAbility::findBounceTarget(uint64_t attackerId, uint64_t previousTargetId, int32_t range,
                                               HexCombatHandler::AttackType type) const {
    HexWorld* world = getWorld();
    HexTerrain* terrain = world->getTerrain();
    if (terrain == nullptr) {
        return 0;
    }
    const HexCreature* previous = world->getCreature(previousTargetId);
    // Only the column is kept, so candidates are gathered at any height and the reach test below
    // has to judge the level.
    const HexCoord2d centre(previous->getPos());
    // Range 4 searches radii 1, 2 and 3; range 1 searches nothing. The centre column is left out,
    // and with it the previous target's own place.
    for (int32_t radius = 1; radius < range; ++radius) {
        std::vector<HexCoord2d> ring = HexCoord2d::generateRingCoords(radius, centre);
        const int32_t rotation = HexRandom::getUniformInt(0, 5);
        // The shift is capped at the ring's length because std::rotate needs a middle inside the
        // range. Together with the coin toss below it keeps equally near candidates from being
        // settled by a fixed ring order.
        std::rotate(ring.begin(), ring.begin() + std::min<std::ptrdiff_t>(rotation, std::ssize(ring)), ring.end());
        if (HexRandom::getUniformInt(0, 1) == 0) {
            std::reverse(ring.begin(), ring.end());
        }
        for (const HexCoord2d& column : ring) {
            for (uint64_t candidateId : terrain->getCreaturesOnColumn(column)) {
                if (candidateId == attackerId || !isBounceableCreature(attackerId, candidateId)) {
                    continue;
                }
                // Reach is measured from the previous target, where the bounce starts, and not
                // from the owner.
                if (HexCombatHandler::isAttackReachable(world, previous, world->getCreature(candidateId), range,
                                                        type)) {
                    return candidateId;
                }
            }
        }
    }
    return 0;
}

void BounceAttackAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common; // TARGET_NONE, NO_GROUP, no icon, cooldown 0, no costs
    HexCombatHandler::AttackType attackType = HexCombatHandler::NO_ATTACK_TYPE;
    // Holds when the definition has no MAX_BOUNCES line. A value of 0 or less turns bouncing off,
    // as the first bounce already counts as 1.
    int32_t maxBounces = 1;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    HexAbilityLibrary::addAttackTypeHandler(handlers, attackType);
    handlers["MAX_BOUNCES"] = [&maxBounces](const std::string& value) { maxBounces = std::stoi(value); };
    HexAbilityLibrary::readProperties(entries, handlers);

    registerKind<BounceAttackAbility>(library, common, maxBounces, attackType);
}
