/*
 * Turns a use into one event: the creature's facing is read when the ability fires and sent, with
 * the configured step height, as a special move request, so no position is changed here.
 */
#include "abilities/JumpAbility.h"

#include "HexWorld.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"

#include <string>

JumpAbility::JumpAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                         uint64_t iconId, uint64_t instanceId, int32_t maxStepHeight)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), maxStepHeight(maxStepHeight) {}

void JumpAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t) {
    const HexCreature* creature = getWorld()->getCreature(executorId);
    // The effective orientation is used as the jump direction, so the creature jumps the way it
    // faces at the moment of use.
    const auto direction = static_cast<HexCoord2d::HexDirection>(
        creature->getProperty(HexCreature::ORIENTATION, HexCreature::EFFECTIVE_PROPERTIES));
    EventHandler::addEvent(HexEvent::makeCreatureMoveSpecialRequestEvent(executorId, direction, maxStepHeight));
}

void JumpAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_SELF);
    int32_t maxStepHeight = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    // std::stoi throws on text that does not start with a number or does not fit an int; "3" gives
    // 3.
    handlers["MAX_HEIGHT"] = [&maxStepHeight](const std::string& text) { maxStepHeight = std::stoi(text); };
    HexAbilityLibrary::readProperties(entries, handlers);

    // Must follow readProperties, because the handlers fill the locals that are passed on here.
    registerKind<JumpAbility>(library, common, maxStepHeight);
}
