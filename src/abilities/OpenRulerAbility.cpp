/*
 * Turns a use of the ability into one event that names the user, and registers the factory that
 * builds such abilities from a definition.
 */
#include "abilities/OpenRulerAbility.h"

#include "abilities/HexAbilityLibrary.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"

OpenRulerAbility::OpenRulerAbility(HexWorld* world, uint64_t typeId, uint64_t iconId, uint64_t instanceId)
    : HexAbility(world, typeId, TARGET_SELF, NO_GROUP, iconId, instanceId) {}

void OpenRulerAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t) {
    EventHandler::addEvent(HexEvent::makeOpenRulerEvent(executorId));
}

void OpenRulerAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common;
    common.usableFromInventory = true;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    HexAbilityLibrary::readProperties(entries, handlers);

    // Captures by copy because the factory runs after this function's locals are gone. The
    // constructor takes only the icon from the common values, as it fixes target type and delay
    // group itself.
    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        auto ability = std::make_unique<OpenRulerAbility>(world, typeId, common.icon, instanceId);
        HexAbilityLibrary::applyCommonProperties(*ability, common);
        return std::unique_ptr<HexAbility>(std::move(ability));
    });
}
