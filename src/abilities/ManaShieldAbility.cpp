/*
 * Raises a timed shield on the user and turns stopped attacks into mana loss. A use puts stat
 * effects on the creature and subscribes to its defence events, to updates of this ability and to
 * an end tick. Each defence event is recalculated without the bonus constant, split by absorb into
 * mana paid and damage passed on, and ends the shield if no mana is left. All the ways of ending
 * go through removeEffect, which undoes what the use set up. A non-zero shieldedCreatureId is the
 * shared sign that the shield is up.
 */
#include "abilities/ManaShieldAbility.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/HexAbilityLibrary.h"
#include "combat/HexDiceBonusLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "random/HexDiceRoll.h"

#include <stdexcept>
#include <string>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

} // namespace

// Constructing raises nothing. The ability draws a unique id for the defence-effect override, so
// that this stat effect has a source separate from the shield's own, which uses getId().
ManaShieldAbility::ManaShieldAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                                     uint64_t iconId, uint64_t statusIconId, uint64_t instanceId, ManaColor manaColor,
                                     uint32_t duration, uint64_t startEffectId, uint64_t defenseBonusId,
                                     uint64_t defenseEffectId, uint64_t textEffectId, uint64_t endEffectId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), manaColor(manaColor),
      defenseBonusId(defenseBonusId), defenseEffectId(defenseEffectId), textEffectId(textEffectId),
      endEffectId(endEffectId), overrideSourceId(HexIdMaker::getInstance()->getUniqueId()), duration(duration),
      startEffectId(startEffectId), statusIconId(statusIconId) {}

// The stat effects sit on the creature and the callbacks capture this, so both have to be gone
// before the ability is.
ManaShieldAbility::~ManaShieldAbility() { removeEffect(); }

HexAbility::ExecuteCheckResult ManaShieldAbility::can_execute_custom(uint64_t, HexCoord, HexFace::Face, uint64_t) {
    // Refusing a second use while the shield is up keeps execute_custom from overwriting the
    // creature id and subscriptions of a running shield.
    return shieldedCreatureId != 0 ? ALREADY_ACTIVE : CAN_EXECUTE;
}

void ManaShieldAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t) {
    HexCreature* creature = getWorld()->getCreature(executorId);
    // No one to shield (an item firing on its own); the placeholder creature is never changed.
    if (creature == HexCreature::getInvalidCreature()) {
        return;
    }
    // Set before anything else, because endEffect and removeEffect do nothing while it is 0, and
    // the shield may already end within this call.
    shieldedCreatureId = executorId;
    const uint32_t now = TickHandler::getInstance()->getTick();
    // The end is an absolute tick: raised at tick 1000 with a duration of 50, the shield ends at
    // tick 1050.
    const uint32_t end = now + duration;

    HexCreature::StatEffect shield;
    // With a defence bonus the effect is a dice bonus whose value is the bonus id; without one it
    // is an icon effect with value 0, so the status is still shown.
    shield.type = defenseBonusId != 0 ? HexCreature::STAT_DICE_BONUS : HexCreature::STAT_ICON;
    shield.property = HexCreature::VALID;
    shield.value = defenseBonusId != 0 ? static_cast<int32_t>(defenseBonusId) : 0;
    shield.iconId = statusIconId;
    shield.startTick = now;
    shield.endTick = end;
    creature->addStatEffect(getId(), shield);
    if (HexStatusEffectDescriptionManager* descriptions = getWorld()->getStatusEffectDescriptionManager()) {
        descriptions->addDescription(getId(), std::string(STATUS_DESCRIPTION));
    }
    // Gets no end tick here, unlike the shield effect; it is taken off by removeEffect under its
    // own source id.
    if (defenseEffectId != 0) {
        HexCreature::StatEffect look;
        look.type = HexCreature::STAT_OVERRIDE;
        look.property = HexCreature::DEFENSE_EFFECT_ID;
        look.value = static_cast<int32_t>(defenseEffectId);
        creature->addStatEffect(overrideSourceId, look);
    }

    // Filtered by target, so only defence events of the shielded creature reach this ability.
    defenseSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::DEFENSE_EVENT, HexEvent::TARGET_ID, executorId,
        [this](HexEvent* event) { processDefenseEvent(event); }, subscriptionLabel());
    updateSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_UPDATE_EVENT, HexEvent::ABILITY_ID, getId(),
        [this](HexEvent* event) { processAbilityUpdateEvent(event); }, subscriptionLabel());
    triggerEffect(creature->getPos(), executorId, startEffectId);

    // A shield of duration 0 ends inside this call; its spent timer is not kept.
    std::unique_ptr<EventSubscription> timer =
        EventHandler::subscribeToTickEvent(end, [this](HexEvent*) { endEffect(); }, subscriptionLabel());
    // If the timer callback has already run, removeEffect has set the id back to 0, and the local
    // subscription is dropped on return instead of being stored for a shield that is down.
    if (shieldedCreatureId != 0) {
        endTimer = std::move(timer);
    }
}

// Splits an attack between mana and damage. For an attack of 12, mana 30 gives 12 absorbed, 18
// left and 0 damage; mana 5 gives 5, 0 and 7; mana -3 gives 0, 0 and 12. Mana of exactly 12 takes
// the second path and gives 12, 0 and 0, so the attack is fully paid but nothing is left.
ManaShieldAbility::Absorption ManaShieldAbility::absorb(int32_t mana, int32_t attack) {
    if (mana > attack) {
        return {attack, mana - attack, 0};
    }
    // Mana at 0 or below is not counted as a negative absorption that would
    // add to the damage.
    const int32_t absorbed = mana > 0 ? mana : 0;
    return {absorbed, 0, attack - absorbed};
}

// Works out what the attack would have done without the bonus constant, then charges that to mana.
// With attack 10, defence roll 14 and a bonus constant of 8, the defence falls to 6 and 4 points
// remain to be paid.
void ManaShieldAbility::processDefenseEvent(HexEvent* event) {
    int32_t attack = event->getValue<int32_t>(HexEvent::ATTACK_DAMAGE);
    if (attack < 1) {
        return;
    }
    int32_t defense = event->getValue<int32_t>(HexEvent::DEFENSE_ROLL);
    if (defenseBonusId != 0) {
        // Only the constant: the bonus's dice stay in the defence. An unknown
        // bonus takes nothing off.
        if (const HexDiceRoll* bonus = HexDiceBonusLibrary::getInstance()->getRoll(defenseBonusId)) {
            defense -= bonus->constant;
        }
    }
    // A defence that drops to 0 or below is ignored, not subtracted: a roll of 3 less a constant
    // of 8 is -5, and the attack keeps its value instead of growing by 5.
    if (defense > 0) {
        attack -= defense;
        // The defence would have held without the constant, so the attack costs no mana.
        if (attack < 1) {
            return;
        }
    }
    const uint64_t attackerId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto diceType = event->getValue<HexCombatHandler::DiceType>(HexEvent::DICE_TYPE);
    const auto attackSource = event->getValue<HexCombatHandler::AttackSource>(HexEvent::ATTACK_SOURCE);

    HexCreature* creature = getWorld()->getCreature(shieldedCreatureId);
    // The shield's colour decides which mana pool is read and reduced.
    const HexCreature::Property manaProperty = HexCreature::getManaTickingProperties(manaColor).current;
    const auto [absorbed, left, damage] = absorb(creature->getProperty(manaProperty, EFFECTIVE), attack);
    // With nothing absorbed, the mana value is left as it is, even when it is negative, and no
    // mana use or text is shown.
    if (absorbed > 0) {
        creature->setProperty(manaProperty, left, EFFECTIVE);
        EventHandler::addEvent(HexEvent::makeManaUseEvent(shieldedCreatureId, manaColor, absorbed));
        triggerTextEffect(creature->getPos(), shieldedCreatureId, textEffectId, std::to_string(absorbed));
    }
    if (damage >= 1) {
        // The remainder keeps the attacker, dice type and attack source of the original attack.
        EventHandler::addEvent(HexEvent::makeDirectDamageRequestEvent(attackerId, shieldedCreatureId, damage, diceType,
                                                                      attackSource, true));
    }
    // Comes last because ending the shield resets shieldedCreatureId, which the events above still
    // need. It also applies when mana covered the attack exactly or was already spent.
    if (left == 0) {
        endEffect();
    }
}

void ManaShieldAbility::processAbilityUpdateEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // The event is filtered by ability, not by creature, so the creature is compared here. The
    // shield stays up as long as that creature still has the ability.
    if (creatureId != 0 && creatureId == shieldedCreatureId && !getWorld()->getCreature(creatureId)->isAbility(getId())) {
        endEffect();
    }
}

void ManaShieldAbility::endEffect() {
    // The timer, spent mana and loss of the ability can each end the shield; whichever comes first
    // does the work, and a later call returns here, so the end effect plays once per shield.
    if (shieldedCreatureId == 0) {
        return;
    }
    // Played before removeEffect, which clears the creature id needed for the position and target.
    triggerEffect(getWorld()->getCreature(shieldedCreatureId)->getPos(), shieldedCreatureId, endEffectId);
    removeEffect();
}

void ManaShieldAbility::removeEffect() {
    if (shieldedCreatureId == 0) {
        return;
    }
    // The creature may be gone already; the shared placeholder is never changed.
    HexCreature* creature = getWorld()->getCreatureThreadSafe(shieldedCreatureId);
    if (creature != HexCreature::getInvalidCreature()) {
        // The two effects were added under different source ids, so each needs its own removal.
        creature->removeStatEffect(getId());
        creature->removeStatEffect(overrideSourceId);
    }
    if (HexStatusEffectDescriptionManager* descriptions = getWorld()->getStatusEffectDescriptionManager()) {
        descriptions->removeDescription(getId());
    }
    // Dropping the timer keeps the end tick of this shield from cutting short one raised later.
    endTimer.reset();
    defenseSubscription.reset();
    updateSubscription.reset();
    // Marks the shield as down, which lets can_execute_custom accept a new use.
    shieldedCreatureId = 0;
}

void ManaShieldAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_SELF);
    // BLUE is only an initial value; hasManaColor records whether the definition really named a
    // colour, since BLUE is also a valid choice.
    ManaColor manaColor = BLUE;
    bool hasManaColor = false;
    uint64_t defenseBonusId = 0;
    // Without a duration entry this stays 0, and such a shield ends within the call that raises
    // it.
    int32_t duration = 0;
    uint64_t startEffectId = 0;
    uint64_t textEffectId = 0;
    uint64_t endEffectId = 0;
    uint64_t defenseEffectId = 0;
    uint64_t statusIcon = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    handlers["MANA_COLOR"] = [&](const std::string& text) {
        manaColor = HexFileLoader::readManaColor(text);
        hasManaColor = true;
    };
    // The parsed roll is stored in the bonus library and only its id is kept; processDefenseEvent
    // uses that id to look the constant up again.
    handlers["DEFENSE_BONUS"] = [&defenseBonusId](const std::string& text) {
        defenseBonusId = HexDiceBonusLibrary::getInstance()->addDefenseDiceBonus(HexDiceRoll::parse(text));
    };
    HexAbilityLibrary::addDurationHandler(handlers, duration);
    HexAbilityLibrary::addEffectHandler(handlers, "EFFECT", startEffectId);
    HexAbilityLibrary::addEffectHandler(handlers, "TEXT_EFFECT", textEffectId);
    HexAbilityLibrary::addEffectHandler(handlers, "END_EFFECT", endEffectId);
    HexAbilityLibrary::addEffectHandler(handlers, "DEFENSE_EFFECT", defenseEffectId);
    HexAbilityLibrary::addStatusIconHandler(handlers, statusIcon);
    HexAbilityLibrary::readProperties(entries, handlers);
    // Can only be tested once all entries are read. Throwing here leaves the factory unregistered.
    if (!hasManaColor) {
        throw std::runtime_error("MANA_SHIELD ability missing MANA_COLOR");
    }

    // Captures by value, because the factory outlives these locals; each ability it makes gets the
    // same settings but its own instance id.
    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        auto ability = std::make_unique<ManaShieldAbility>(
            world, typeId, common.targetType, common.delayGroup, common.icon, statusIcon, instanceId, manaColor,
            static_cast<uint32_t>(duration), startEffectId, defenseBonusId, defenseEffectId, textEffectId,
            endEffectId);
        HexAbilityLibrary::applyCommonProperties(*ability, common);
        return std::unique_ptr<HexAbility>(std::move(ability));
    });
}
