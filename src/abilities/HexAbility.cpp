#include "abilities/HexAbility.h"

#include "HexIdMaker.h"

HexAbility::HexAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                       uint64_t iconId, uint64_t instanceId)
    : world(world), typeId(typeId), targetType(targetType), delayGroup(delayGroup), iconId(iconId),
      id(instanceId != 0 ? instanceId : HexIdMaker::getInstance()->getUniqueId()) {}

HexAbility::~HexAbility() = default;
