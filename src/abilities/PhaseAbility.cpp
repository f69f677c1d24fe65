/*
 * Turns a use into a movement request made of the user, its facing and the configured distance.
 * The ability moves nothing itself and does not wait for an outcome.
 */
#include "abilities/PhaseAbility.h"

#include "HexWorld.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"

#include <string>

PhaseAbility::PhaseAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                           uint64_t iconId, uint64_t instanceId, int32_t distance)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), distance(distance) {}

void PhaseAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t) {
    const HexCreature* creature = getWorld()->getCreature(executorId);
    // The facing is read at the moment of use from the effective properties; the face passed to
    // the use plays no part.
    const auto direction = static_cast<HexCoord2d::HexDirection>(
        creature->getProperty(HexCreature::ORIENTATION, HexCreature::EFFECTIVE_PROPERTIES));
    EventHandler::addEvent(HexEvent::makeCreaturePhaseMoveRequestEvent(executorId, direction, distance));
}

void PhaseAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_SELF);
    int32_t distance = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    // The number is taken as written, with no range check here; std::stoi throws when the text is
    // not a number.
    handlers["DISTANCE"] = [&distance](const std::string& text) { distance = std::stoi(text); };
    HexAbilityLibrary::readProperties(entries, handlers);

    registerKind<PhaseAbility>(library, common, distance);
}
