/*
 * Keeps an item's properties, ability ids and recorded place, and announces property changes and
 * added abilities. Setting the stack size is the one change that spreads: it rescales the weight
 * and posts a stack event for the place last recorded by setPos. Recording a place, overwriting
 * all properties and removing an ability post no event. Nothing here reweighs the container the
 * item lies in.
 */
#include "items/HexItem.h"

#include "Diagnostics.h"
#include "HexIdMaker.h"
#include "HexStackTracer.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "items/HexItemLibrary.h"

#include <algorithm>

HexItem::HexItem() : HexItem(HexIdMaker::getInstance()->getUniqueId()) {}

HexItem::HexItem(uint64_t id) : id(id) { properties[VALID] = 1; }

HexItem::HexItem(uint64_t id, const Properties& values) : id(id), properties(values) {}

HexItem::HexItem(InvalidTag) : id(INVALID_ITEM_ID) {
    properties[MAX_STACK_SIZE] = 1;
    properties[CURRENT_STACK_SIZE] = 1;
}

HexItem::~HexItem() = default;

HexItem* HexItem::getInvalidItem() {
    // Built once, on the first call, so its address is fixed and callers can recognise the invalid
    // item by comparing pointers.
    static HexItem invalid{InvalidTag{}};
    return &invalid;
}

std::unique_ptr<HexItem> HexItem::makeInvalidItem() { return std::unique_ptr<HexItem>(new HexItem(InvalidTag{})); }

void HexItem::setProperty(Property property, int32_t value) {
    const int32_t old = properties[property];
    properties[property] = value;
    EventHandler::addEvent(HexEvent::makeItemUpdatePropertyEvent(id, property));
    if (property != CURRENT_STACK_SIZE) {
        return;
    }
    // The weight of one unit comes from the current stack: 4 units weighing 20 give 5, so a new
    // size of 6 weighs 30. An old size of 0 would divide by zero and says nothing about a unit, so
    // the definition's weight is used.
    const int32_t unitWeight =
        old != 0 ? properties[WEIGHT] / old
                 : HexItemLibrary::getInstance()->getItemTypeProperties(static_cast<uint32_t>(properties[TYPE]))[WEIGHT];
    // Multiplied in 64 bits, since two large 32-bit values could overflow. The weight is written
    // directly, so it needs its own property event.
    properties[WEIGHT] = static_cast<int32_t>(static_cast<int64_t>(unitWeight) * value);
    EventHandler::addEvent(HexEvent::makeItemUpdatePropertyEvent(id, WEIGHT));
    // Only the fields of the current kind of place are up to date, so the location type decides
    // which of them the event carries.
    if (locationType == ON_CONTAINER) {
        EventHandler::addEvent(HexEvent::makeItemStackUpdateOnContainerEvent(id, containerId, old, value));
    } else {
        EventHandler::addEvent(HexEvent::makeItemStackUpdateOnTerrainEvent(id, terrainPos, old, value));
    }
}

uint64_t HexItem::getContainerId() const {
    // Stored as a signed 32-bit slot and widened with its sign, as saved games hold it.
    return static_cast<uint64_t>(static_cast<int64_t>(properties[CONTAINER_SIZE]));
}

bool HexItem::isAbility(uint64_t abilityId) const {
    return std::find(abilities.begin(), abilities.end(), abilityId) != abilities.end();
}

void HexItem::addAbility(uint64_t abilityId) {
    // Duplicates are not checked: an id added twice is listed twice, and one removeAbility call
    // leaves the other.
    abilities.push_back(abilityId);
    EventHandler::addEvent(HexEvent::makeAbilityItemAddEvent(id, abilityId));
}

void HexItem::removeAbility(uint64_t abilityId) {
    auto found = std::find(abilities.begin(), abilities.end(), abilityId);
    if (found != abilities.end()) {
        abilities.erase(found);
    }
}

void HexItem::setPos(const HexCoord& pos) {
    locationType = ON_TERRAIN;
    terrainPos = pos;
}

void HexItem::setPos(uint64_t container, int32_t slot) {
    if (container > MAX_PLAUSIBLE_CONTAINER_ID) {
        // Container ids come from their own counter starting at 1000: a larger
        // one is an id of another kind passed by mistake.
        DiagnosticLine("HexItem", "setPos", 221).value("container_id", container);
        HexStackTracer::printStack(1);
    }
    locationType = ON_CONTAINER;
    containerId = container;
    slotNum = slot;
}
