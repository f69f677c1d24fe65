/*
 * Lets a user take control of another creature, at a mana price that grows with the target. The
 * check tests the target, the reach and the mana in that order; the execution takes the variable
 * mana, plays the effect and hands the target to the master manager. Both get the price from
 * getVariableManaCostSplit, so what is tested and what is paid follow one rule. Creatures actually
 * taken are put in the enslaved list, which the carrier tracker's callback empties when the item
 * leaves its carrier.
 */
#include "abilities/ControlCreatureAbility.h"

#include "HexWorld.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "behavior/HexBrainLibrary.h"
#include "combat/HexCombatHandler.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureMasterManager.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"

#include <cmath>
#include <string>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// A creature the world still holds, valid and alive: the only kind a control
// may take. A creature that died or was destroyed since it was aimed at is
// left alone.
bool isLivingCreature(HexWorld* world, uint64_t creatureId) {
    // The world is asked whether the id is a creature before getCreature is called, so the
    // properties below are read from a creature it really holds.
    if (world == nullptr || !world->isCreature(creatureId)) {
        return false;
    }
    const HexCreature* creature = world->getCreature(creatureId);
    return creature->getProperty(HexCreature::VALID, EFFECTIVE) == 1 &&
           creature->getProperty(HexCreature::ALIVE, EFFECTIVE) == 1;
}

} // namespace

// The callback passes the old carrier's id on as the master whose slaves are released. The tracker
// is declared after the enslaved list, so the list is built before it and destroyed after it, and
// the callback cannot meet a list that is gone.
ControlCreatureAbility::ControlCreatureAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                               DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                               int32_t maxRange, double variableManaCostFactor, uint64_t brainId,
                                               uint64_t effectId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), maxRange(maxRange),
      variableManaCostFactor(variableManaCostFactor), brainId(brainId), effectId(effectId),
      carrier(
          *this, [this](uint64_t oldCarrier) { releaseEnslavedCreatures(oldCarrier); }, nullptr) {}

// Adds up maximum health, maximum stamina and the part of each colour's maximum above 10,
// multiplies by the factor, rounds, and divides the result among the colours that have a fixed
// cost. For example, health 100, stamina 50 and one colour at 30 with the rest at 10 make 170; a
// factor of 0.1 gives 17, and three paying colours are charged 6, 6 and 5.
std::array<int32_t, MANA_COLOR_COUNT> ControlCreatureAbility::getVariableManaCostSplit(uint64_t targetId) const {
    std::array<int32_t, MANA_COLOR_COUNT> shares{};
    if (targetId == 0 || getWorld() == nullptr) {
        return shares;
    }
    const HexCreature* target = getWorld()->getCreature(targetId);
    int64_t size = static_cast<int64_t>(target->getProperty(HexCreature::MAX_HEALTH, EFFECTIVE)) +
                   target->getProperty(HexCreature::MAX_STAMINA, EFFECTIVE);
    // Every creature has 10 of each mana colour to begin with; only what it
    // has beyond that makes it larger.
    for (int color = 0; color < MANA_COLOR_COUNT; ++color) {
        size += target->getProperty(HexCreature::getManaTickingProperties(static_cast<ManaColor>(color)).max,
                                    EFFECTIVE) -
                10;
    }
    const auto amount = static_cast<int32_t>(std::lround(static_cast<double>(size) * variableManaCostFactor));
    int32_t paying = 0;
    for (int color = 0; color < MANA_COLOR_COUNT; ++color) {
        paying += getManaCost(static_cast<ManaColor>(color)) > 0 ? 1 : 0;
    }
    // An ability without a fixed mana cost has no variable cost either, whatever the factor. The
    // return also keeps the divisions below from dividing by zero.
    if (paying == 0) {
        return shares;
    }
    int32_t remainder = amount % paying;
    for (int color = 0; color < MANA_COLOR_COUNT; ++color) {
        if (getManaCost(static_cast<ManaColor>(color)) <= 0) continue;
        shares[color] = amount / paying;
        // The points left over by the division go one each to the first paying colours, so the
        // shares add up to the exact amount.
        if (remainder > 0) {
            ++shares[color];
            --remainder;
        }
    }
    return shares;
}

HexAbility::ExecuteCheckResult ControlCreatureAbility::can_execute_custom(uint64_t executorId, HexCoord,
                                                                          HexFace::Face, uint64_t targetId) {
    HexWorld* world = getWorld();
    // The living test must stay first: it is also the test for a null world, and the rest of the
    // method uses the world without asking again.
    if (!isLivingCreature(world, targetId) || targetId == executorId || world->getMainCreatures().count(targetId)) {
        return INVALID_TARGET_CREATURE;
    }
    const HexCreature* executor = world->getCreature(executorId);
    const HexCreature* target = world->getCreature(targetId);
    if (!HexCombatHandler::isAttackReachable(world, executor, target, maxRange, HexCombatHandler::RANGED_ATTACK_TYPE)) {
        return CANNOT_REACH;
    }
    const std::array<int32_t, MANA_COLOR_COUNT> shares = getVariableManaCostSplit(targetId);
    for (int color = 0; color < MANA_COLOR_COUNT; ++color) {
        const auto mana = static_cast<ManaColor>(color);
        // Both costs come out of the same pool, so they are tested as a sum: a share of 6 and a
        // fixed cost of 5 need 11 current mana. Colours that cost nothing are skipped.
        const int32_t need = shares[color] + getManaCost(mana);
        if (need > 0 && executor->getProperty(HexCreature::getManaTickingProperties(mana).current, EFFECTIVE) < need) {
            return NOT_ENOUGH_MANA;
        }
    }
    return CAN_EXECUTE;
}

void ControlCreatureAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t targetId) {
    HexWorld* world = getWorld();
    // Tested again because the target may have died since the check; leaving here means that no
    // variable mana is taken.
    if (!isLivingCreature(world, targetId)) {
        return;
    }
    const std::array<int32_t, MANA_COLOR_COUNT> shares = getVariableManaCostSplit(targetId);
    HexCreatureMasterManager::ManaCosts controlCosts{};
    // The shared placeholder creature (an item firing on its own) pays nothing.
    HexCreature* executor = world->isCreature(executorId) ? world->getCreature(executorId) : nullptr;
    for (int color = 0; color < MANA_COLOR_COUNT; ++color) {
        const auto mana = static_cast<ManaColor>(color);
        // The manager is told the full price, while only the variable share is subtracted here.
        // With a share of 6 and a fixed cost of 5, 6 leaves the pool in this loop and 11 goes into
        // controlCosts.
        controlCosts[color] = shares[color] + getManaCost(mana);
        if (shares[color] > 0 && executor != nullptr) {
            const HexCreature::Property current = HexCreature::getManaTickingProperties(mana).current;
            executor->setProperty(current, executor->getProperty(current, EFFECTIVE) - shares[color], EFFECTIVE);
            EventHandler::addEvent(HexEvent::makeManaUseEvent(executorId, mana, shares[color]));
        }
    }
    const HexCreature* target = world->getCreature(targetId);
    triggerEffect(target->getPos(), targetId, effectId);
    HexCreatureMasterManager* masters = world->getControlCreatureManager();
    if (masters == nullptr) {
        return;
    }
    // The outcome is read back through getMaster, so a control that did not take hold leaves the
    // enslaved list as it was.
    masters->enslaveCreature(executorId, targetId, brainId, controlCosts, getIconId());
    // Only a creature the user now holds is its to release later.
    if (masters->getMaster(targetId) == executorId) {
        enslaved.add(targetId);
    }
}

void ControlCreatureAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_CREATURE);
    int32_t maxRange = 1;
    double factor = 0.0;
    std::string brain = "slave_brain";
    uint64_t effectId = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    HexAbilityLibrary::addMaxRangeHandler(handlers, maxRange);
    handlers["VARIABLE_MANA_COST_FACTOR"] = [&factor](const std::string& text) { factor = std::stod(text); };
    handlers["BRAIN"] = [&brain](const std::string& text) { brain = HexFileLoader::trim(text); };
    HexAbilityLibrary::addEffectHandler(handlers, "EFFECT", effectId);
    HexAbilityLibrary::readProperties(entries, handlers);

    // A factor of 0 makes all shares 0, so only definitions with a positive factor are reported to
    // the library.
    if (factor > 0) {
        library.addVariableManaCostAbility();
    }
    // Registration has to follow readProperties: the lambda copies the settings as they stand at
    // this point.
    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        // Brains load after abilities: the name is looked up for each instance.
        const uint64_t brainId = HexBrainLibrary::getInstance()->getBrainId(brain);
        return makeKind<ControlCreatureAbility>(common, world, typeId, instanceId, maxRange, factor, brainId, effectId);
    });
}
