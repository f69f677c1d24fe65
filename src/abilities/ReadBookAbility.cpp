/*
 * Turns a definition's pages into abilities that, when used, post an event to open the book.
 * Loading collects the pages and registers a factory; each ability the factory makes holds its own
 * copy of the pages. A separate event, heard through a subscription made in the constructor, tells
 * the ability which item carries it.
 */
#include "abilities/ReadBookAbility.h"

#include "Diagnostics.h"
#include "TickHandler.h"
#include "abilities/HexAbilityLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <utility>

ReadBookAbility::ReadBookAbility(HexWorld* world, uint64_t typeId, uint64_t iconId, uint64_t instanceId,
                                 std::vector<std::string> pages)
    : HexAbility(world, typeId, TARGET_READ, NO_GROUP, iconId, instanceId), pages(std::move(pages)) {
    // Books are read from the inventory unless the definition says otherwise,
    // which the library applies after construction.
    setUseableFromInventory(true);
    // Filtered on this ability's own id, so items added for other abilities do not overwrite
    // itemId. The callback uses this, which is why the handle is a member and goes away with the
    // object.
    itemAddSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_ITEM_ADD_EVENT, HexEvent::ABILITY_ID, getId(),
        [this](HexEvent* event) { processAbilityAddEvent(event); }, subscriptionLabel());
}

ReadBookAbility::~ReadBookAbility() = default;

void ReadBookAbility::processAbilityAddEvent(HexEvent* event) {
    itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
}

void ReadBookAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t) {
    DiagnosticLine("ReadBookAbility", "execute_custom", __LINE__)
        .value("executor_id", executorId)
        .value("unique_id", getId());
    // The event names only the user and this ability; the pages stay here, to be read through
    // getPages.
    EventHandler::addEvent(HexEvent::makeOpenBookEvent(executorId, getId()));
}

void ReadBookAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common; // target type and delay group are the constructor's
    std::vector<std::string> pages;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    handlers["PAGE"] = [&](const std::string& value) { pages.push_back(HexFileLoader::trim(value)); };
    HexAbilityLibrary::readProperties(entries, handlers);

    // Captures by copy, because common and pages are locals that are gone when the factory runs.
    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        auto ability = std::make_unique<ReadBookAbility>(world, typeId, common.icon, instanceId, pages);
        HexAbilityLibrary::applyCommonProperties(*ability, common);
        return std::unique_ptr<HexAbility>(std::move(ability));
    });
}
