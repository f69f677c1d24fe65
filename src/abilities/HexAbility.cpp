#include "abilities/HexAbility.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "combat/DiceRollContext.h"
#include "random/HexDiceRollManager.h"

HexAbility::HexAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                       uint64_t iconId, uint64_t instanceId)
    : world(world), typeId(typeId), targetType(targetType), delayGroup(delayGroup), iconId(iconId),
      id(instanceId != 0 ? instanceId : HexIdMaker::getInstance()->getUniqueId()) {}

HexAbility::~HexAbility() = default;

int32_t HexAbility::getManaCost(ManaColor color) const {
    const auto index = static_cast<std::size_t>(color);
    return index < manaCosts.size() ? manaCosts[index] : 0;
}

void HexAbility::setManaCost(ManaColor color, int32_t cost) {
    const auto index = static_cast<std::size_t>(color);
    if (index < manaCosts.size()) {
        manaCosts[index] = cost;
    }
}

int32_t HexAbility::rollWithBonuses(uint64_t rollId, const HexCreature* creature) const {
    const HexDiceRollManager* rolls = world ? world->getDiceRollManager() : nullptr;
    if (rolls == nullptr) {
        return 0;
    }
    return rolls->getRollWithBonuses(creature, rollId, DiceRollContext::abilityRoll(this)).roll();
}
