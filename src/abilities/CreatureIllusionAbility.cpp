/*
 * Gives the user the look of a target creature for a limited time. Execution pays the variable
 * mana, takes off a disguise still worn through this ability, copies the target's graphics and
 * subscribes to the tick at which the look ends. A disguise ends by that tick, by a new use, or by
 * an ability update showing that its wearer no longer has the ability. These paths share
 * disguisedId and active, which tell who wears the look and whether it is still on, so they have
 * to be kept in step with the tick subscription.
 */
#include "abilities/CreatureIllusionAbility.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/HexAbilityLibrary.h"
#include "combat/HexCombatHandler.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// The order matters for the price: points that do not divide evenly go to the paying colours that
// come first here.
constexpr ManaColor MANA_ORDER[] = {BLUE, RED, BROWN, WHITE, BLACK};

// The mana a creature has of each colour without counting it as size.
constexpr int32_t MANA_SIZE_OFFSET = 10;

} // namespace

// The effects member is given this ability's id, which can be read here because the base class is
// built before the members.
CreatureIllusionAbility::CreatureIllusionAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                                 DelayGroup delayGroup, uint64_t iconId, uint64_t statusIconId,
                                                 uint64_t instanceId, int32_t range, uint32_t duration,
                                                 double variableManaCostFactor)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), range(range), duration(duration),
      variableManaCostFactor(variableManaCostFactor), effects(getId(), statusIconId) {
    updateSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_UPDATE_EVENT, HexEvent::ABILITY_ID, getId(),
        [this](HexEvent* event) { processAbilityUpdateEvent(event); }, subscriptionLabel());
}

CreatureIllusionAbility::~CreatureIllusionAbility() = default;

// The target's size is its maximum health and stamina plus what each colour's maximum has above
// the offset. Health 80, stamina 40 and a blue maximum of 35 with the others at 10 make 145; a
// factor of 0.2 gives 29, which two paying colours share as 15 and 14.
HexAbility::ManaCosts CreatureIllusionAbility::getVariableManaCostSplit(uint64_t targetId) const {
    ManaCosts split{};
    if (targetId == 0 || getWorld() == nullptr) {
        return split;
    }
    const HexCreature* target = getWorld()->getCreature(targetId);
    int64_t size = static_cast<int64_t>(target->getProperty(HexCreature::MAX_HEALTH, EFFECTIVE)) +
                   target->getProperty(HexCreature::MAX_STAMINA, EFFECTIVE);
    for (ManaColor color : MANA_ORDER) {
        size += target->getProperty(HexCreature::getManaTickingProperties(color).max, EFFECTIVE) - MANA_SIZE_OFFSET;
    }
    const auto total = static_cast<int64_t>(std::llround(static_cast<double>(size) * variableManaCostFactor));
    std::vector<ManaColor> paying;
    for (ManaColor color : MANA_ORDER) {
        if (getManaCost(color) > 0) {
            paying.push_back(color);
        }
    }
    // Only colours with a fixed cost can pay, so without one the variable cost is dropped. This
    // also keeps the count below from being a zero divisor.
    if (paying.empty()) {
        return split;
    }
    const auto count = static_cast<int64_t>(paying.size());
    for (int64_t i = 0; i < count; ++i) {
        // The first total % count colours pay one point more, which makes the shares add up to the
        // total.
        split[paying[static_cast<std::size_t>(i)]] = static_cast<int32_t>(total / count + (i < total % count ? 1 : 0));
    }
    return split;
}

HexAbility::ExecuteCheckResult CreatureIllusionAbility::can_execute_custom(uint64_t executorId, HexCoord,
                                                                           HexFace::Face, uint64_t targetId) {
    if (getWorld() == nullptr) {
        return CANNOT_REACH;
    }
    const HexCreature* user = getWorld()->getCreature(executorId);
    if (!HexCombatHandler::isAttackReachable(getWorld(), user, getWorld()->getCreature(targetId), range,
                                             HexCombatHandler::RANGED_ATTACK_TYPE)) {
        return CANNOT_REACH;
    }
    const ManaCosts split = getVariableManaCostSplit(targetId);
    for (ManaColor color : MANA_ORDER) {
        // The variable share and the fixed cost are drawn from the same pool, so the user must
        // have their sum.
        const int32_t needed = split[color] + getManaCost(color);
        if (needed > 0 && needed > user->getProperty(HexCreature::getManaTickingProperties(color).current, EFFECTIVE)) {
            return NOT_ENOUGH_MANA;
        }
    }
    return CAN_EXECUTE;
}

void CreatureIllusionAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t targetId) {
    HexCreature* user = getWorld()->getCreature(executorId);
    const ManaCosts split = getVariableManaCostSplit(targetId);
    for (ManaColor color : MANA_ORDER) {
        if (split[color] <= 0) {
            continue;
        }
        const HexCreature::Property current = HexCreature::getManaTickingProperties(color).current;
        // An executor the world does not hold may be the shared invalid creature, whose mana must
        // not be changed; the use event is posted in either case.
        if (user != HexCreature::getInvalidCreature()) {
            user->setProperty(current, user->getProperty(current, EFFECTIVE) - split[color], EFFECTIVE);
        }
        EventHandler::addEvent(HexEvent::makeManaUseEvent(executorId, color, split[color]));
    }
    // One instance keeps one disguise at a time. The old look is taken from disguisedId, who need
    // not be the present user. Its end tick must go too: with a duration of 100, a use at tick
    // 1000 and another at 1050, the old end at 1100 would cut short the look due to last until
    // 1150.
    if (active) {
        removeDisguise(disguisedId);
        durationSubscription.reset();
    }
    const uint32_t now = TickHandler::getInstance()->getTick();
    applyDisguise(executorId, targetId, now, now + duration);
    // Both fields must be set before the subscription below, since the end handler may run inside
    // that call. Setting them afterwards would mark a disguise as active that has already ended.
    disguisedId = executorId;
    active = true;
    // A duration of 0 ends the look inside this call.
    durationSubscription = EventHandler::subscribeToTickEvent(
        now + duration, [this](HexEvent*) { processDurationTickEvent(); }, subscriptionLabel());
}

// The graphics are read once, so later changes in the target's look are not followed. The two
// ticks go only to the status mark; the look itself is ended by the tick subscription.
void CreatureIllusionAbility::applyDisguise(uint64_t userId, uint64_t targetId, uint32_t startTick,
                                            uint32_t endTick) {
    HexCreature* user = getWorld()->getCreature(userId);
    const HexCreature* target = getWorld()->getCreature(targetId);
    effects.apply(user, static_cast<uint64_t>(target->getProperty(HexCreature::GRAPHICS_ID, EFFECTIVE)),
                  static_cast<uint64_t>(target->getProperty(HexCreature::EXTRA_GRAPHICS_ID, EFFECTIVE)));
    effects.applyStatusMark(getWorld(), user, "You are disguised as another creature.", startTick, endTick);
}

// Does nothing for id 0 or without a world. It leaves active, disguisedId and the subscription
// alone; bringing those up to date is the caller's part.
void CreatureIllusionAbility::removeDisguise(uint64_t creatureId) {
    if (getWorld() != nullptr && creatureId != 0) {
        effects.remove(getWorld()->getCreature(creatureId));
    }
}

// Runs from the tick subscription's own handler, so that subscription is not reset here; the next
// use replaces it. The id in disguisedId stays behind, but counts for nothing while active is
// false.
void CreatureIllusionAbility::processDurationTickEvent() {
    removeDisguise(disguisedId);
    active = false;
}

void CreatureIllusionAbility::processAbilityUpdateEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    if (getWorld() == nullptr) {
        return;
    }
    // The update also comes when the creature still has the ability, and then the disguise stays
    // on.
    if (getWorld()->getCreature(creatureId)->isAbility(getId())) {
        return;
    }
    // Only the loss by the present wearer matters. The tick subscription is dropped along with the
    // look, so the end handler does not run later for a disguise that is already off.
    if (active && creatureId == disguisedId) {
        removeDisguise(disguisedId);
        durationSubscription.reset();
        disguisedId = 0;
        active = false;
    }
}

void CreatureIllusionAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_CREATURE);
    uint64_t statusIcon = 0;
    int32_t range = 1;
    int32_t duration = 0;
    double factor = 0.0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    HexAbilityLibrary::addStatusIconHandler(handlers, statusIcon);
    HexAbilityLibrary::addMaxRangeHandler(handlers, range);
    HexAbilityLibrary::addDurationHandler(handlers, duration);
    handlers["VARIABLE_MANA_COST_FACTOR"] = [&](const std::string& value) { factor = std::stod(value); };
    HexAbilityLibrary::readProperties(entries, handlers);

    if (factor > 0) {
        library.addVariableManaCostAbility();
    }
    // The constructor takes the status icon between the icon and the instance id, so it is called
    // directly and not through makeKind.
    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        auto ability = std::make_unique<CreatureIllusionAbility>(world, typeId, common.targetType,
                                                                 common.delayGroup, common.icon, statusIcon,
                                                                 instanceId, range, static_cast<uint32_t>(duration),
                                                                 factor);
        // Needed for more than cooldown and dice: the fixed mana costs applied here also decide
        // which colours pay the variable mana.
        HexAbilityLibrary::applyCommonProperties(*ability, common);
        return std::unique_ptr<HexAbility>(std::move(ability));
    });
}
