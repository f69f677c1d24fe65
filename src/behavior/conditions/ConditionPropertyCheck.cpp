/*
 * Evaluates whether a creature's property lies within the subclass's bounds and reports each
 * change of the answer. Property events and the tick re-check both lead to updateScore, which
 * reads the value, asks getBounds for the limits and stores the score. For a ticking property it
 * then lets scheduleRecheck work out when the next bound is crossed. Nothing is evaluated before
 * initialize, because getBounds is pure virtual and has no body to run during construction.
 */
#include "behavior/conditions/ConditionPropertyCheck.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

} // namespace

ConditionPropertyCheck::ConditionPropertyCheck(HexWorld* world, HexCreature::Property property)
    : HexBehavior(world), property(property),
      tickingGroup(HexCreature::isTickingProperty(property) ? &HexCreature::getTickingProperties(property) : nullptr) {}

// The waiting callback captures this, so its subscription must not outlive the condition.
ConditionPropertyCheck::~ConditionPropertyCheck() { pendingRecheck.reset(); }

void ConditionPropertyCheck::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    // The base receives the id and the callback first, since the evaluation at the end needs both.
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    std::vector<HexCreature::Property> watched{property};
    if (tickingGroup != nullptr) {
        watched.push_back(tickingGroup->regen);
        watched.push_back(tickingGroup->max);
        watched.push_back(tickingGroup->blocked);
    }
    // Base and effective changes both re-evaluate: the filter leaves out
    // which of the two arrays changed.
    for (HexCreature::Property watchedProperty : watched) {
        subscriptions.push_back(
            EventHandler::getInstance()->getDoubleFilterHandler()->subscribe<uint64_t, HexCreature::Property>(
                HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_ID, creatureId,
                HexEvent::CREATURE_PROPERTY_TYPE, watchedProperty,
                [this](HexEvent* event) { processUpdatePropertyEvent(event); }, subscriptionLabel()));
    }
    updateScore();
}

void ConditionPropertyCheck::processUpdatePropertyEvent(HexEvent*) { updateScore(); }

void ConditionPropertyCheck::processTickEvent(HexEvent*) { updateScore(); }

void ConditionPropertyCheck::updateScore() {
    const HexCreature& found = *world->getCreature(creature);
    const int32_t value = found.getProperty(property, EFFECTIVE);
    const auto [low, high] = getBounds(found);
    // With low above high no value fits, and the score is -1.
    const int next = low <= value && value <= high ? 1 : -1;
    // Runs even when the score stays the same, because a new rate or bound moves the crossing
    // tick.
    if (tickingGroup != nullptr) {
        scheduleRecheck(found, value, low, high);
    }
    // Only changes are reported; as score starts at -1, a first evaluation that is false stays
    // silent.
    if (next != score) {
        score = next;
        reportScore(score);
    }
}

void ConditionPropertyCheck::scheduleRecheck(const HexCreature& found, int32_t value, int32_t low, int32_t high) {
    const int64_t rate = found.getProperty(tickingGroup->regen, EFFECTIVE);
    const int64_t cap = found.getProperty(tickingGroup->max, EFFECTIVE);
    const int64_t v = value;
    // The first row that applies gives the bound the value crosses next.
    int64_t bound = 0;
    // A value at its cap rises no further and one at 0 or below falls no further, so such cases
    // schedule nothing.
    if (v < low && rate > 0 && v < cap) {
        bound = low;
    } else if (v > high && v > 0 && rate < 0) {
        bound = high;
    } else if (low <= v && v <= high && v > 0 && rate < 0) {
        bound = low;
    } else if (low <= v && v <= high && v > 0 && rate > 0 && v < cap) {
        bound = high;
    } else {
        return;
    }
    // Wide arithmetic: a difference of 32768 or more would overflow 32 bits
    // once scaled; the tick is the same wherever the product fits.
    const int64_t offset = 1 + (bound - v) * 65536 / rate;
    // A gap of 32768 at rate 1 gives 2147483649, above the limit, so no re-check is made.
    if (offset < 1 || offset > std::numeric_limits<int32_t>::max()) {
        return;
    }
    // The rate counts 65536ths of a point per tick: from 50 down to 20 at -32768 gives 1 + 60 = 61
    // ticks. A value already on the bound gives 1, the next tick.
    recheckTick = TickHandler::getInstance()->getTick() + static_cast<uint32_t>(offset);
    pendingRecheck = EventHandler::subscribeToTickEvent(
        recheckTick, [this](HexEvent* event) { processTickEvent(event); }, subscriptionLabel());
}
