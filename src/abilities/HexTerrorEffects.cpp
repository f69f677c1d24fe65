/*
 * Runs each terror as a swap of brains with a timed end. terrify marks the creature, stops its own
 * brain, starts a temporary one and subscribes endTerror to the end tick; endTerror undoes these
 * steps and erases the entry. The map of terrors, keyed by creature id, decides whether a call
 * starts a new terror or renews one, and the destructor empties it through the same endTerror.
 */
#include "abilities/HexTerrorEffects.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "behavior/HexCreatureBrain.h"
#include "behavior/behaviors/BehaviorFleeFromFixedTarget.h"
#include "creatures/HexCreature.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"

#include <string>

namespace {

// The terror's status mark: changes no statistic, shows the icon and its ticks.
HexCreature::StatEffect terrorMark(uint64_t iconId, uint32_t start, uint32_t end) {
    HexCreature::StatEffect mark;
    mark.type = HexCreature::STAT_ICON;
    mark.property = HexCreature::VALID;
    mark.value = 0;
    mark.iconId = iconId;
    mark.startTick = start;
    mark.endTick = end;
    return mark;
}

// The creature's own brain; null for a creature without one (the world's
// shared placeholder brain is never started or stopped).
HexCreatureBrain* ownBrain(HexWorld* world, uint64_t creatureId) {
    HexCreatureBrain* brain = world->getBrain(creatureId);
    return brain->getWorld() != nullptr ? brain : nullptr;
}

} // namespace

HexTerrorEffects::HexTerrorEffects(HexWorld* world) : world(world) {}

HexTerrorEffects::~HexTerrorEffects() {
    // endTerror erases the entry it is given, so the loop starts from begin() each time instead of
    // advancing an iterator that the erase would invalidate.
    while (!terrors.empty()) {
        endTerror(terrors.begin()->first);
    }
}

void HexTerrorEffects::terrify(uint64_t sourceId, uint64_t creatureId, uint32_t duration, uint64_t statusIconId) {
    const uint32_t now = TickHandler::getInstance()->getTick();
    const uint32_t end = now + duration;
    HexCreature* creature = world->getCreature(creatureId);
    // The callback holds the creature id, not the map entry, and endTerror looks the entry up
    // again when the tick arrives.
    auto endCall = [this, creatureId](HexEvent*) { endTerror(creatureId); };

    // Assigning the new subscription destroys the old one, so the earlier end tick no longer
    // counts. A terror begun at tick 100 for 50 ticks and renewed at 120 for 50 ends at 170;
    // renewed at 120 for only 10, it ends at 130, sooner than before. The mark keeps its source
    // id, so one removal still suffices.
    if (auto found = terrors.find(creatureId); found != terrors.end()) {
        // The first terrifier stays the one fled from; only the end moves.
        found->second.endOfTerror = EventHandler::subscribeToTickEvent(end, endCall, subscriptionLabel());
        creature->addStatEffect(found->second.statEffectId, terrorMark(statusIconId, now, end));
        return;
    }

    TerrorEffect terror;
    terror.statEffectId = HexIdMaker::getInstance()->getUniqueId();
    creature->addStatEffect(terror.statEffectId, terrorMark(statusIconId, now, end));
    world->getStatusEffectDescriptionManager()->addDescription(terror.statEffectId, "You are terrified");
    // The creature's own brain is stopped before the flee brain starts, so that the two do not
    // steer it at once.
    if (HexCreatureBrain* brain = ownBrain(world, creatureId)) {
        brain->stopBrain();
    }
    terror.brain = std::make_unique<HexCreatureBrain>(world);
    terror.brain->setCreature(creatureId);
    terror.brain->addBehavior(std::make_unique<BehaviorFleeFromFixedTarget>(world, sourceId));
    terror.brain->startBrain();
    terror.endOfTerror = EventHandler::subscribeToTickEvent(end, endCall, subscriptionLabel());
    terrors[creatureId] = std::move(terror);
}

void HexTerrorEffects::endTerror(uint64_t creatureId) {
    auto found = terrors.find(creatureId);
    if (found == terrors.end()) {
        return;
    }
    TerrorEffect& terror = found->second;
    terror.brain->stopBrain();
    HexCreature* creature = world->getCreature(creatureId);
    // A creature that is no longer VALID keeps its mark and its own brain is not restarted; the
    // flee brain, the description and the entry are cleared in either case.
    if (creature->getProperty(HexCreature::VALID, HexCreature::EFFECTIVE_PROPERTIES) == 1) {
        creature->removeStatEffect(terror.statEffectId);
        if (HexCreatureBrain* brain = ownBrain(world, creatureId)) {
            brain->startBrain();
        }
    }
    world->getStatusEffectDescriptionManager()->removeDescription(terror.statEffectId);
    // The subscription goes before the brain; this call may run inside it.
    terror.endOfTerror.reset();
    terror.brain.reset();
    // The entry is erased last because terror is a reference into it.
    terrors.erase(found);
}
