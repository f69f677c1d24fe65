/*
 * Toggles a fixed set of stat effects on the creature that holds the ability. loadDefinition turns
 * definition entries into a list of effects and registers a factory; every instance it builds
 * gives those effects source ids of its own, and these ids are what later takes them off again.
 * processAbilityUpdateEvent must have set the owner before a use does anything. From then on
 * can_execute_custom checks the cost, execute_custom flips the state, and processDurationTickEvent
 * may end it early. All of them share owner, active and the effect map.
 */
#include "abilities/SwapPropertiesAbility.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/HexAbilityLibrary.h"
#include "combat/HexDiceBonusLibrary.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "random/HexDiceRoll.h"

#include <algorithm>
#include <optional>

namespace {

// Ties a BLOCKED_ property to the current value it is paid from and to the result given when that
// value is too low.
struct BlockedResource {
    HexCreature::Property blocked;
    HexCreature::Property paid;
    HexAbility::ExecuteCheckResult shortResult;
};

// Both the check and the payment read this table, so a blocked property without a row here would
// be neither tested nor charged. The five mana colours share one result, which means the caller
// can't tell from it which colour was short.
constexpr BlockedResource BLOCKED_RESOURCES[] = {
    {HexCreature::BLOCKED_STAMINA, HexCreature::CURRENT_STAMINA, HexAbility::NOT_ENOUGH_STAMINA},
    {HexCreature::BLOCKED_BLUE_MANA, HexCreature::CURRENT_BLUE_MANA, HexAbility::NOT_ENOUGH_MANA},
    {HexCreature::BLOCKED_RED_MANA, HexCreature::CURRENT_RED_MANA, HexAbility::NOT_ENOUGH_MANA},
    {HexCreature::BLOCKED_BROWN_MANA, HexCreature::CURRENT_BROWN_MANA, HexAbility::NOT_ENOUGH_MANA},
    {HexCreature::BLOCKED_WHITE_MANA, HexCreature::CURRENT_WHITE_MANA, HexAbility::NOT_ENOUGH_MANA},
    {HexCreature::BLOCKED_BLACK_MANA, HexCreature::CURRENT_BLACK_MANA, HexAbility::NOT_ENOUGH_MANA},
    {HexCreature::BLOCKED_NUTRITION, HexCreature::CURRENT_NUTRITION, HexAbility::NOT_ENOUGH_NUTRITION},
};

// The row of a blocked-resource effect; none for any other effect.
std::optional<BlockedResource> blockedResource(const HexCreature::StatEffect& effect) {
    // Only a delta costs anything: an override or an inverse percent on a BLOCKED_ property is
    // free, and so is the status mark, whose type is STAT_ICON.
    if (effect.type != HexCreature::STAT_DELTA) return std::nullopt;
    for (const BlockedResource& row : BLOCKED_RESOURCES) {
        if (row.blocked == effect.property) return row;
    }
    return std::nullopt;
}

} // namespace

SwapPropertiesAbility::SwapPropertiesAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                             DelayGroup delayGroup, uint64_t iconId, uint64_t statusIconId,
                                             uint64_t instanceId, std::vector<HexCreature::StatEffect> configured,
                                             uint32_t duration)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), duration(duration),
      statusIconId(statusIconId) {
    for (HexCreature::StatEffect effect : configured) {
        // The single effects carry no icon; when a status icon is configured, the mark added below
        // is the one entry that has it.
        effect.iconId = 0;
        // A fresh id per effect and instance keeps two abilities of the same type from sharing
        // source ids, so removing the effects of one leaves those of the other in place.
        effects[HexIdMaker::getInstance()->getUniqueId()] = effect;
    }
    if (statusIconId != 0) {
        HexStatusEffectDescriptionManager* descriptions =
            world != nullptr ? world->getStatusEffectDescriptionManager() : nullptr;
        // Runs before the mark is inserted, so the description holds one line per configured
        // effect and none for the mark. Without a description manager the lines are empty but the
        // line breaks remain.
        for (const auto& [sourceId, effect] : effects) {
            if (descriptions != nullptr) statusDescription += descriptions->generateDescription(effect);
            statusDescription += "\n";
        }
        HexCreature::StatEffect mark;
        mark.type = HexCreature::STAT_ICON;
        mark.iconId = statusIconId;
        // The instance id doubles as the mark's source id, and execute_custom files the
        // description text under the same id.
        effects[getId()] = mark;
    }
    // Filtered on this instance's id, so updates about other abilities don't reach the handler.
    ownershipSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_UPDATE_EVENT, HexEvent::ABILITY_ID, getId(),
        [this](HexEvent* event) { processAbilityUpdateEvent(event); }, subscriptionLabel());
}

SwapPropertiesAbility::~SwapPropertiesAbility() {
    // Both callbacks capture this, so they are dropped before the effects are taken off.
    ownershipSubscription.reset();
    durationSubscription.reset();
    if (owner != 0) {
        removeEffects(owner);
    }
}

// Takes off every entry of the map by source id, the mark included. It doesn't look at active, so
// the destructor and the loss of the ability can call it in either state. A creature that no
// longer exists is skipped.
void SwapPropertiesAbility::removeEffects(uint64_t creatureId) {
    HexCreature* creature = getWorld()->getCreature(creatureId);
    if (creature == HexCreature::getInvalidCreature()) return;
    for (const auto& [sourceId, effect] : effects) {
        creature->removeStatEffect(sourceId);
    }
}

HexAbility::ExecuteCheckResult SwapPropertiesAbility::can_execute_custom(uint64_t executorId, HexCoord,
                                                                         HexFace::Face, uint64_t) {
    // A use by someone else passes here and is then ignored by execute_custom; switching off costs
    // nothing, so it needs no check.
    if (executorId != owner || active) {
        return CAN_EXECUTE;
    }
    const HexCreature* creature = getWorld()->getCreature(owner);
    for (const auto& [sourceId, effect] : effects) {
        if (auto row = blockedResource(effect)) {
            // The comparison is strict, so an exact amount is enough: with 30 stamina blocked, a
            // current value of 30 passes and 29 gives NOT_ENOUGH_STAMINA. The first short resource
            // in source id order decides the result.
            if (creature->getProperty(row->paid, HexCreature::EFFECTIVE_PROPERTIES) < effect.value) {
                return row->shortResult;
            }
        }
    }
    return CAN_EXECUTE;
}

void SwapPropertiesAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t) {
    // The second test matters when no creature holds the ability: an executor id of 0 would
    // otherwise equal the owner.
    if (executorId != owner || owner == 0) {
        return;
    }
    if (active) {
        removeEffects(owner);
        // Cancels the timer of this activation; left pending, it would fire after the manual
        // switch-off and announce state 0 a second time.
        durationSubscription.reset();
    } else {
        if (statusIconId != 0) {
            getWorld()->getStatusEffectDescriptionManager()->addDescription(getId(), statusDescription);
        }
        HexCreature* creature = getWorld()->getCreature(owner);
        for (const auto& [sourceId, effect] : effects) {
            creature->addStatEffect(sourceId, effect);
        }
        // Comes after the effects are added, so the current values are read and reduced with those
        // effects already in place. Nothing is refunded when the switch goes off.
        payBlockedResourceCosts(owner);
        if (duration != 0) {
            // Counted from the tick of the use: switched on at tick 1000 with a duration of 200,
            // it ends at tick 1200.
            durationSubscription = EventHandler::subscribeToTickEvent(
                TickHandler::getInstance()->getTick() + duration,
                [this](HexEvent* event) { processDurationTickEvent(event); }, subscriptionLabel());
        }
    }
    active = !active;
    // Sent after the flip, so listeners get the new state: 1 for on, 0 for off.
    EventHandler::addEvent(HexEvent::makeAbilityStateEvent(getId(), active ? 1 : 0));
}

void SwapPropertiesAbility::payBlockedResourceCosts(uint64_t creatureId) {
    HexCreature* creature = getWorld()->getCreature(creatureId);
    for (const auto& [sourceId, effect] : effects) {
        if (auto row = blockedResource(effect)) {
            // Read anew for each effect, so two effects that block the same resource are both
            // charged: 50 less 20 leaves 30, and a further 10 leaves 20.
            const int32_t current = creature->getProperty(row->paid, HexCreature::EFFECTIVE_PROPERTIES);
            creature->setProperty(row->paid, current - effect.value, HexCreature::EFFECTIVE_PROPERTIES);
        }
    }
}

// Ends the activation without going through execute_custom, so no executor is involved. It sets
// active to false outright instead of flipping it, and announces 0 as a manual switch-off does.
void SwapPropertiesAbility::processDurationTickEvent(HexEvent*) {
    removeEffects(owner);
    active = false;
    EventHandler::addEvent(HexEvent::makeAbilityStateEvent(getId(), 0));
}

// The event names a creature but not whether it gained or lost the ability, so that is asked of
// the creature itself. An update about a creature that neither has the ability nor is the recorded
// owner changes nothing.
void SwapPropertiesAbility::processAbilityUpdateEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    if (getWorld()->getCreature(creatureId)->isAbility(getId())) {
        if (creatureId != owner) {
            // Effects left on an earlier owner and the active flag stay as they are.
            owner = creatureId;
            // The deadline belonged to the earlier owner's activation; kept, it would take the
            // effects off the new owner.
            durationSubscription.reset();
        }
    } else if (creatureId == owner) {
        // Must come before owner is cleared, since the id is needed to find the creature.
        removeEffects(owner);
        owner = 0;
        durationSubscription.reset();
    }
}

// The handlers write into these locals by reference, so readProperties has to finish before the
// effects are filed and the factory copies them.
void SwapPropertiesAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_TOGGLE);
    uint64_t statusIconId = 0;
    int32_t duration = 0;
    std::vector<HexCreature::StatEffect> effects;

    const auto add = [&effects](HexCreature::StatEffectType type, HexCreature::Property property, int32_t value) {
        HexCreature::StatEffect effect;
        effect.type = type;
        effect.property = property;
        effect.value = value;
        effects.push_back(effect);
    };
    // The first piece and the dice text (the second piece, "0" without one).
    const auto split = [](const std::string& value) {
        const std::vector<std::string> pieces = HexFileLoader::splitString(value, ',');
        return std::pair{pieces.empty() ? std::string() : pieces[0], pieces.size() >= 2 ? pieces[1] : std::string("0")};
    };

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    HexAbilityLibrary::addStatusIconHandler(handlers, statusIconId);
    handlers["PROPERTY_OVERRIDE"] = [&](const std::string& value) {
        const auto [word, dice] = split(value);
        if (word == "ATTACK_DAMAGE" || word == "DEFENSE") {
            const uint64_t rollId = library.addDiceRoll(HexDiceRoll::parse(dice));
            // For these two words the effect's value is the id of a roll stored in the library,
            // not an amount.
            add(HexCreature::STAT_OVERRIDE, word == "DEFENSE" ? HexCreature::DEFENSE_ID : HexCreature::ATTACK_ID,
                static_cast<int32_t>(rollId));
            return;
        }
        const auto [property, number] = HexFileLoader::readCreaturePropertyValue(value);
        add(HexCreature::STAT_OVERRIDE, property, number);
    };
    handlers["PROPERTY_DELTA"] = [&](const std::string& value) {
        const auto [word, dice] = split(value);
        if (word == "ATTACK_DAMAGE" || word == "DEFENSE") {
            HexDiceBonusLibrary* bonuses = HexDiceBonusLibrary::getInstance();
            const HexDiceRoll roll = HexDiceRoll::parse(dice);
            const uint64_t bonusId =
                word == "DEFENSE" ? bonuses->addDefenseDiceBonus(roll) : bonuses->addAttackDiceBonus(roll);
            // Attack and defence bonuses both get VALID as their property, so the property doesn't
            // tell them apart; that lies in which kind of bonus the id was created as.
            add(HexCreature::STAT_DICE_BONUS, HexCreature::VALID, static_cast<int32_t>(bonusId));
            return;
        }
        const auto [property, number] = HexFileLoader::readCreaturePropertyValue(value);
        add(HexCreature::STAT_DELTA, property, number);
    };
    handlers["PROPERTY_INVERSE_PERCENT"] = [&](const std::string& value) {
        const auto [property, number] = HexFileLoader::readCreaturePropertyValue(value);
        add(HexCreature::STAT_INVERSE_PERCENT, property, number);
    };
    HexAbilityLibrary::addDurationHandler(handlers, duration);
    HexAbilityLibrary::readProperties(entries, handlers);
    library.setAbilitySwapPropertyEffects(effects);

    // Captures by value because the factory is called after these locals are gone. Each instance
    // starts from the same effect list and gives it new source ids in the constructor.
    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        auto ability = std::make_unique<SwapPropertiesAbility>(world, typeId, common.targetType, common.delayGroup,
                                                               common.icon, statusIconId, instanceId, effects,
                                                               static_cast<uint32_t>(duration));
        HexAbilityLibrary::applyCommonProperties(*ability, common);
        return std::unique_ptr<HexAbility>(std::move(ability));
    });
}
