#include "abilities/PassiveStatAbility.h"

#include "HexWorld.h"
#include "abilities/HexAbilityLibrary.h"
#include "combat/HexDiceBonusLibrary.h"
#include "creatures/HexMoveProfileLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "random/HexDiceRoll.h"

#include <algorithm>
#include <string>

namespace {

std::string label(int line) { return "PassiveStatAbility:" + std::to_string(line); }

} // namespace

PassiveStatAbility::PassiveStatAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                                       uint64_t iconId, uint64_t statusIconId, uint64_t instanceId,
                                       HexCreature::Property property, HexCreature::StatEffectType effectType,
                                       int32_t value)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), property(property),
      effectType(effectType), value(value), statusIconId(statusIconId) {
    updateSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_UPDATE_EVENT, HexEvent::ABILITY_ID, getId(),
        [this](HexEvent* event) { processAbilityUpdateEvent(event); }, label(__LINE__));
}

PassiveStatAbility::~PassiveStatAbility() {
    if (ownerId == 0 || getWorld() == nullptr) {
        return;
    }
    // The owner may be gone already; the shared placeholder is never changed.
    HexCreature* owner = getWorld()->getCreatureThreadSafe(ownerId);
    if (owner != HexCreature::getInvalidCreature()) {
        owner->removeStatEffect(getId());
    }
}

HexCreature::StatEffect PassiveStatAbility::getStatEffect() const {
    HexCreature::StatEffect effect;
    effect.type = effectType;
    effect.property = property;
    effect.value = value;
    effect.iconId = statusIconId;
    return effect;
}

HexAbility::ExecuteCheckResult PassiveStatAbility::can_execute_custom(uint64_t, HexCoord, HexFace::Face, uint64_t) {
    return ABILITY_PASSIVE;
}

void PassiveStatAbility::processAbilityUpdateEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    if (getWorld() == nullptr) {
        return;
    }
    HexCreature* creature = getWorld()->getCreature(creatureId);
    const std::vector<uint64_t>& abilities = creature->getAbilities();
    const bool has = std::find(abilities.begin(), abilities.end(), getId()) != abilities.end();
    if (has && creatureId != ownerId) {
        // An effect an earlier owner received stays with it.
        creature->addStatEffect(getId(), getStatEffect());
        ownerId = creatureId;
    } else if (!has && creatureId == ownerId) {
        creature->removeStatEffect(getId());
        ownerId = 0;
    }
}

void PassiveStatAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common; // TARGET_NONE, NO_GROUP, no icon, cooldown 0, no costs
    HexCreature::Property property = HexCreature::NAME;
    HexCreature::StatEffectType effectType = HexCreature::STAT_DELTA;
    int32_t value = 0;
    uint64_t statusIcon = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    handlers["PROPERTY"] = [&](const std::string& text) { property = HexFileLoader::readCreatureProperty(text); };
    handlers["EFFECT_TYPE"] = [&](const std::string& text) {
        effectType = HexFileLoader::readCreatureEffectType(text);
    };
    handlers["EFFECT_VALUE"] = [&](const std::string& text) {
        // A move profile is named; everything else is a number.
        value = property == HexCreature::MOVE_PROFILE
                    ? static_cast<int32_t>(HexMoveProfileLibrary::getInstance()->getMoveProfileId(text))
                    : std::stoi(text);
    };
    handlers["ATTACK_DAMAGE"] = [&](const std::string& text) {
        effectType = HexCreature::STAT_DICE_BONUS;
        value = static_cast<int32_t>(HexDiceBonusLibrary::getInstance()->addAttackDiceBonus(HexDiceRoll::parse(text)));
    };
    handlers["DEFENSE_BONUS"] = [&](const std::string& text) {
        effectType = HexCreature::STAT_DICE_BONUS;
        value =
            static_cast<int32_t>(HexDiceBonusLibrary::getInstance()->addDefenseDiceBonus(HexDiceRoll::parse(text)));
    };
    HexAbilityLibrary::addStatusIconHandler(handlers, statusIcon);
    HexAbilityLibrary::readProperties(entries, handlers);

    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        auto ability = std::make_unique<PassiveStatAbility>(world, typeId, common.targetType, common.delayGroup,
                                                            common.icon, statusIcon, instanceId, property,
                                                            effectType, value);
        HexAbilityLibrary::applyCommonProperties(*ability, common);
        return std::unique_ptr<HexAbility>(std::move(ability));
    });
}
