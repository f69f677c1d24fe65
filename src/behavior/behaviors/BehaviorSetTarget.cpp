/*
 * Sorts listed creatures into reachableTargets and unreachableTargets and lets updateScore keep
 * the present target or pick another. Creatures join through insertTarget, change sets on height
 * changes, failed paths and attacks, and leave through forget, which also ends their move watch.
 * The creature's target is not written here: a choice goes out as a request event, and the target
 * in force is read back from the world. Code that changes the sets therefore has to allow for a
 * request that has not taken effect yet.
 */
#include "behavior/behaviors/BehaviorSetTarget.h"

#include "HexStringLibrary.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/CreatureLifeChanges.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureMasterManager.h"
#include "events/EventDoubleFilterHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "proximity/HexProximityDetector.h"
#include "random/HexRandom.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

} // namespace

BehaviorSetTarget::BehaviorSetTarget(HexWorld* world, unsigned long long creatureListId, int maxDistance)
    : HexBehavior(world), creatureListId(creatureListId), maxDistance(maxDistance) {}

BehaviorSetTarget::~BehaviorSetTarget() {
    // The callbacks capture this. subscriptions is inherited, so without this clearing it would
    // outlive the sets and maps that its callbacks use.
    retrySubscription.reset();
    positionWatches.clear();
    lookWatches.clear();
    subscriptions.clear();
}

void BehaviorSetTarget::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    if (HexProximityDetector* proximity = world->getProximityDetector()) {
        subscriptions.push_back(proximity->subscribeToCreatureProximityEvent(
            creatureId, maxDistance, [this](HexEvent* event) { processCreatureProximityEvent(event); }));
    }
    // This event reports successful paths too; noPathEvent tells them apart by VALID.
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::PATH_FOUND_EVENT, HexEvent::CREATURE_ID, creatureId, [this](HexEvent* event) { noPathEvent(event); },
        subscriptionLabel()));
    // Filtered on TARGET_ID, so these are attacks on this creature; the attacker is found in
    // CREATURE_ID.
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ATTACK_START_EVENT, HexEvent::TARGET_ID, creatureId,
        [this](HexEvent* event) { processAttackEvent(event); }, subscriptionLabel()));
    // Not filtered by creature, because a new master matters for whichever creature is in the
    // radius; the handler narrows it down through lookWatches.
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_MASTER_CHANGED_EVENT, [this](HexEvent* event) { processMasterChangedEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::TARGET_SET_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processTargetSetEvent(event); }, subscriptionLabel()));
}

void BehaviorSetTarget::start() {
    running = true;
    setTarget();
}

// The subscriptions stay, so both sets keep following events while stopped; a new choice then
// reports 1 instead of sending a request.
void BehaviorSetTarget::stop() { running = false; }

void BehaviorSetTarget::setTarget() {
    requestTarget(chosenTarget);
    report(-1);
}

void BehaviorSetTarget::requestTarget(uint64_t target) const {
    EventHandler::addEvent(HexEvent::makeTargetRequestEvent(creature, target));
}

void BehaviorSetTarget::report(int value) {
    // Stored before the callback runs, so a getScore call made from inside it sees the new value.
    score = value;
    reportScore(value);
}

uint64_t BehaviorSetTarget::currentTarget() const { return world->getCreature(creature)->getTarget(); }

bool BehaviorSetTarget::isLevel(const HexCoord& pos) const {
    // Widened to 64 bits so that the subtraction cannot overflow. With the creature at level 10,
    // levels 8 to 12 pass and 13 does not.
    return std::llabs(static_cast<int64_t>(pos.z) - world->getCreature(creature)->getPos().z) <= LEVEL_HEIGHT;
}

// ---------------------------------------------------------------- choosing

void BehaviorSetTarget::updateScore(bool retry, bool dropCurrent) {
    // Comes before any pick, so that a creature found dead can be neither drawn nor retried.
    removeDeadTargets();
    // A request is only an event, so just after asking for 0 the world may still name the old
    // target. dropCurrent makes the pick go ahead as if that target were gone.
    const uint64_t current = dropCurrent ? 0 : currentTarget();
    if (current != 0 && unreachableTargets.count(current) == 0) {
        return;
    }
    uint64_t choice = 0;
    if (!reachableTargets.empty()) {
        // The pick is uniform over the set's contents only; distance and health play no part in
        // it.
        choice = HexRandom::randFromSet(reachableTargets);
    } else if (!unreachableTargets.empty()) {
        if (retry) {
            // The drawn creature moves to reachableTargets, so later evaluations treat it as
            // usable until a failed path or a move sets it aside again. The others stay
            // unreachable.
            choice = HexRandom::randFromSet(unreachableTargets);
            unreachableTargets.erase(choice);
            reachableTargets.insert(choice);
        } else {
            // The choice stays 0 here, so an unreachable current target is given up below while
            // the timer runs.
            scheduleUnreachableRetry();
        }
    }
    // Covers two quiet cases: no target and nothing to pick, both 0, and a retry that drew the
    // creature already targeted, which is now reachable and simply stays.
    if (choice == current) {
        return;
    }
    chosenTarget = choice;
    if (running) {
        setTarget();
    } else {
        report(1);
    }
}

bool BehaviorSetTarget::insertTarget(uint64_t candidate) {
    if (candidate == creature) {
        return false;
    }
    HexCreatureMasterManager* masters = world->getControlCreatureManager();
    // Followers are refused at this point, which is why a change of master sends a creature
    // through this test again.
    if (masters != nullptr && masters->getTopMaster(candidate) == creature) {
        return false;
    }
    const HexCreature* other = world->getCreature(candidate);
    // A dead creature, or one already reachable, leaves the sets and watches as they are, and the
    // false result spares the caller an evaluation.
    if (other->getProperty(HexCreature::ALIVE, EFFECTIVE) == 0 || reachableTargets.count(candidate) != 0) {
        return false;
    }
    // Height alone decides the first set; whether a path exists only shows when a path report
    // arrives.
    if (isLevel(other->getPos())) {
        reachableTargets.insert(candidate);
    } else {
        unreachableTargets.insert(candidate);
    }
    // Needed for both sets, since a change of level can carry a creature either way.
    watchMoves(candidate);
    return true;
}

void BehaviorSetTarget::watchMoves(uint64_t candidate) {
    // Made once: a crowd's first tick watches hundreds of thousands of moves.
    static constexpr SubscriptionLabel LABEL = subscriptionLabel();
    positionWatches.prefetch(candidate);
    positionWatches.set(candidate, EventHandler::watchFilteredEvent<uint64_t>(
                                       HexEvent::CREATURE_UPDATE_POS_EVENT, HexEvent::CREATURE_ID, candidate,
                                       [this](HexEvent* event) { processTargetMoveEvent(event); }, LABEL));
}

// Leaves lookWatches alone: the creature may still be in the radius, and a later change of look or
// master can bring it back. Ids that are not held are ignored.
void BehaviorSetTarget::forget(uint64_t candidate) {
    reachableTargets.erase(candidate);
    unreachableTargets.erase(candidate);
    positionWatches.erase(candidate);
}

void BehaviorSetTarget::addCreatureToTargets(uint64_t candidate) {
    if (insertTarget(candidate)) {
        updateScore(false, false);
    }
}

void BehaviorSetTarget::removeCreatureFromTargets(uint64_t candidate) {
    // A current target that leaves the radius is not dropped by this: once forgotten it is not in
    // unreachableTargets, so updateScore keeps it.
    forget(candidate);
    updateScore(false, false);
}

void BehaviorSetTarget::removeDeadTargets() {
    // Every target was alive when it joined the sets; while no life changed
    // anywhere since the last sweep, none can have died or gone, and when the
    // record of changes reaches back to it, only the creatures changed since
    // can have. The look-ups keep the order of a walk through both sets, so
    // a creature gone from the world is reported invalid as that walk would.
    const uint64_t lifeChanges = getCreatureLifeChanges();
    if (swept && lifeChanges == sweptAtLifeChanges) {
        return;
    }
    std::vector<uint64_t> changed;
    // False on the first sweep and when the record does not reach back far enough; both sets are
    // then walked in full. The old sweptAtLifeChanges is needed here, so it is updated only
    // afterwards.
    const bool recorded = swept && getCreatureLifeChangesSince(sweptAtLifeChanges, changed);
    swept = true;
    sweptAtLifeChanges = lifeChanges;
    // Collected first and forgotten after the loops, because forget erases from the sets being
    // walked.
    std::vector<uint64_t> dead;
    const auto check = [this, &dead](uint64_t candidate) {
        if (world->getCreature(candidate)->getProperty(HexCreature::ALIVE, EFFECTIVE) == 0) {
            dead.push_back(candidate);
        }
    };
    if (recorded) {
        // Sorting gives the ascending order of the sets, and removing duplicates checks a creature
        // once per set however often its life changed: 9, 4, 9 becomes 4, 9.
        std::sort(changed.begin(), changed.end());
        changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    }
    for (const SortedIdSet* targets : {&reachableTargets, &unreachableTargets}) {
        if (!recorded) {
            for (uint64_t candidate : *targets) {
                check(candidate);
            }
            continue;
        }
        for (uint64_t candidate : changed) {
            if (targets->count(candidate) != 0) {
                check(candidate);
            }
        }
    }
    for (uint64_t candidate : dead) {
        forget(candidate);
    }
}

void BehaviorSetTarget::clearUnreachableTarget() {
    const uint64_t current = currentTarget();
    // Expired attacks go first, so that an old one does not keep an unreachable target.
    clearAttackersList();
    // An unreachable creature that still attacks is worth keeping in sight.
    if (attackers.count(current) != 0 || unreachableTargets.count(current) == 0) {
        return;
    }
    requestTarget(0);
}

void BehaviorSetTarget::scheduleUnreachableRetry() {
    // A pending retry keeps its tick, so repeated failures cannot push it further and further
    // back.
    if (retryScheduled) {
        return;
    }
    retryScheduled = true;
    const uint32_t delay = static_cast<uint32_t>(HexRandom::getUniformInt(RETRY_MIN_DELAY, RETRY_MAX_DELAY));
    retrySubscription = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + delay,
        [this](HexEvent*) {
            // If this stayed set, scheduleUnreachableRetry would return at once from then on and
            // no further retry would come.
            retryScheduled = false;
            updateScore(true, false);
        },
        subscriptionLabel());
}

void BehaviorSetTarget::reevaluateCreature(uint64_t candidate) {
    const uint64_t current = currentTarget();
    // Forgotten before the new test because insertTarget turns away an id that is already
    // reachable, and because the creature may no longer qualify.
    forget(candidate);
    if (isOnCreatureList(candidate, creatureListId)) {
        insertTarget(candidate);
    }
    if (candidate == current) {
        // The current target is released even if it was just readmitted; the draw that follows may
        // pick it again. The release is queued first, so a new request made while running comes
        // after it.
        requestTarget(0);
        updateScore(false, true);
    } else {
        updateScore(false, false);
    }
}

void BehaviorSetTarget::clearAttackersList() {
    // Every move of every target asks; most creatures were never attacked.
    if (attackers.empty()) {
        return;
    }
    // In a fight most creatures have attackers, and every move of a target
    // asks again: the map is walked only when its earliest attack may have
    // expired, or when the tick stands below its latest (the clock went back).
    const uint32_t now = TickHandler::getInstance()->getTick();
    // With attacks at ticks 100 and 900, tick 1100 gives 1100 - 100 = 1000 and no walk; tick 1101
    // walks the map, drops the first entry and leaves both bounds at 900.
    if (latestAttack <= now && now - earliestAttack <= ATTACKER_MEMORY) {
        return;
    }
    // The subtraction is unsigned, so an attack slightly ahead of the clock wraps to a huge age
    // and is dropped as well.
    std::erase_if(attackers, [now](const auto& entry) { return now - entry.second > ATTACKER_MEMORY; });
    // Starting values for the minimum and maximum. If the map ends up empty they remain, and the
    // next attack overwrites them.
    earliestAttack = UINT32_MAX;
    latestAttack = 0;
    for (const auto& [attacker, tick] : attackers) {
        earliestAttack = std::min(earliestAttack, tick);
        latestAttack = std::max(latestAttack, tick);
    }
}

// ---------------------------------------------------------------- events

void BehaviorSetTarget::processCreatureProximityEvent(HexEvent* event) {
    const HexEvent::EventType type = event->getType();
    const uint64_t other = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    if (type == HexEvent::CREATURE_ENTER_PROXIMITY_EVENT) {
        // Watched whether listed or not: a later change of GRAPHICS_ID repeats the list test, and
        // a creature that fails it now may join then.
        if (other != creature) {
            lookWatches.prefetch(other);
            lookWatches.set(
                other, EventHandler::getInstance()->getDoubleFilterHandler()->watch<uint64_t, HexCreature::Property>(
                           HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_ID, other,
                           HexEvent::CREATURE_PROPERTY_TYPE, HexCreature::GRAPHICS_ID,
                           [this](HexEvent* look) { processLookChangeEvent(look); }, subscriptionLabel()));
        }
        if (isOnCreatureList(other, creatureListId)) {
            addCreatureToTargets(other);
        }
    } else if (type == HexEvent::CREATURE_LEFT_PROXIMITY_EVENT) {
        // Besides ending look changes, this makes processMasterChangedEvent ignore the creature
        // from now on.
        lookWatches.erase(other);
        removeCreatureFromTargets(other);
    }
}

void BehaviorSetTarget::noPathEvent(HexEvent* event) {
    const uint64_t target = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    if (reachableTargets.count(target) == 0 && unreachableTargets.count(target) == 0) {
        return;
    }
    // A valid path moves nothing, so it does not bring an unreachable creature back.
    if (event->getValue<bool>(HexEvent::VALID)) {
        return;
    }
    reachableTargets.erase(target);
    unreachableTargets.insert(target);
    // With another creature reachable, a replacement can be drawn at once. Otherwise the target is
    // released, unless it attacked recently, and the timer takes over.
    if (!reachableTargets.empty()) {
        updateScore(false, false);
    } else {
        clearUnreachableTarget();
        scheduleUnreachableRetry();
    }
}

void BehaviorSetTarget::processTargetMoveEvent(HexEvent* event) {
    const uint64_t target = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const HexCoord pos = event->getValue<HexCoord>(HexEvent::POS);
    clearAttackersList();
    // The level comes from the event's position. With the creature at level 5, a target moving to
    // level 8 is 3 apart and becomes unreachable, unless it is a remembered attacker.
    const bool level = attackers.count(target) != 0 || isLevel(pos);
    // Only a change of side touches the sets, so ordinary steps on the same side cause no
    // evaluation.
    if (level && unreachableTargets.count(target) != 0) {
        unreachableTargets.erase(target);
        reachableTargets.insert(target);
        updateScore(false, false);
    } else if (!level && reachableTargets.count(target) != 0) {
        reachableTargets.erase(target);
        unreachableTargets.insert(target);
        updateScore(false, false);
    }
}

void BehaviorSetTarget::processAttackEvent(HexEvent* event) {
    const uint64_t attacker = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const uint32_t now = TickHandler::getInstance()->getTick();
    // A repeated attack may raise its attacker's tick above the earliest one
    // kept; the bound then only asks for a walk sooner than needed.
    earliestAttack = attackers.empty() ? now : std::min(earliestAttack, now);
    // Both bounds must be set before the attack is stored: the map would no longer be empty, and
    // bounds left from earlier attacks would be mixed in.
    latestAttack = attackers.empty() ? now : std::max(latestAttack, now);
    attackers[attacker] = now;
    // Only a creature already set aside is moved. An attacker in neither set is remembered but
    // does not become a target through its attack.
    if (unreachableTargets.count(attacker) != 0) {
        unreachableTargets.erase(attacker);
        reachableTargets.insert(attacker);
        updateScore(false, false);
    }
}

void BehaviorSetTarget::processTargetSetEvent(HexEvent* event) {
    // Only a cleared target calls for a new pick; a target set to some creature is left in place.
    if (event->getValue<uint64_t>(HexEvent::TARGET_ID) == 0) {
        updateScore(false, false);
    }
}

void BehaviorSetTarget::processLookChangeEvent(HexEvent* event) {
    // Changes to other property types are skipped, as only the effective value leads to a new list
    // test.
    if (event->getValue<HexCreature::PropertyType>(HexEvent::CREATURE_PROPERTY_TYPE_TYPE) !=
        HexCreature::EFFECTIVE_PROPERTIES) {
        return;
    }
    reevaluateCreature(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

void BehaviorSetTarget::processMasterChangedEvent(HexEvent* event) {
    const uint64_t changed = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // lookWatches doubles as the record of who is in the radius, so master changes elsewhere cost
    // one look-up.
    if (lookWatches.count(changed) != 0) {
        reevaluateCreature(changed);
    }
}

// ---------------------------------------------------------------- debug

std::string BehaviorSetTarget::getDebugDetail() const {
    const auto line = [this](uint64_t id) {
        // Id 0 means no target, so it is answered before the creature look-up.
        if (id == 0) {
            return std::string("none(0)\n");
        }
        const int32_t name = world->getCreature(id)->getProperty(HexCreature::NAME, EFFECTIVE);
        return HexStringLibrary::getInstance()->getString(static_cast<uint64_t>(static_cast<uint32_t>(name))) + "(" +
               std::to_string(id) + ")\n";
    };
    std::string detail = "targets:\n";
    for (uint64_t id : reachableTargets) {
        detail += line(id);
    }
    detail += "unreachable_targets:\n";
    for (uint64_t id : unreachableTargets) {
        detail += line(id);
    }
    detail += "current_target:\n" + line(currentTarget());
    return detail;
}
