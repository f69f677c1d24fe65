/*
 * Each setter and add method tests the placeholder flag before it writes, so a new one needs the
 * same test.
 */
#include "cities/HexRoom.h"

#include "HexIdMaker.h"

HexRoom::HexRoom(HexWorld* world) : id(HexIdMaker::getInstance()->getUniqueId()), world(world) {}

std::unique_ptr<HexRoom> HexRoom::makePlaceholder(HexWorld* world) {
    auto room = std::make_unique<HexRoom>(world);
    // Nothing clears this flag, so any value a placeholder is to hold must be set before this
    // line.
    room->placeholder = true;
    return room;
}

void HexRoom::setId(uint64_t value) {
    if (!placeholder) id = value;
}

void HexRoom::setType(const std::string& value) {
    if (!placeholder) type = value;
}

// Replaces the whole set, and does not check floors, doors or walkways against the new cells.
void HexRoom::setShape(const std::set<HexCoord>& cells) {
    if (!placeholder) shape = cells;
}

void HexRoom::addToFloors(const HexCoord& cell) {
    if (!placeholder) floors.insert(cell);
}

// Needs no placeholder test: a placeholder's set stays empty, and erasing an absent cell does
// nothing.
void HexRoom::removeFromFloors(const HexCoord& cell) { floors.erase(cell); }

void HexRoom::addToWalkways(const HexCoord& cell) {
    if (!placeholder) walkways.insert(cell);
}

void HexRoom::removeFromWalkways(const HexCoord& cell) { walkways.erase(cell); }

void HexRoom::addToFurnitureSpots(const HexCoord& cell) {
    if (!placeholder) furnitureSpots.insert(cell);
}

void HexRoom::removeFromFurnitureSpots(const HexCoord& cell) { furnitureSpots.erase(cell); }

void HexRoom::setFloorHeight(int32_t value) {
    if (!placeholder) floorHeight = value;
}

void HexRoom::setNumFloors(int32_t value) {
    if (!placeholder) numFloors = value;
}

void HexRoom::addDoor(const HexCoord& cell) {
    if (!placeholder) doors.insert(cell);
}

void HexRoom::addWindow(const HexCoord& cell) {
    if (!placeholder) windows.insert(cell);
}

// Kept in a vector, so adding the same stairs twice leaves two entries, while a repeated door or
// window merges.
void HexRoom::addStairs(const StairDef& stairs) {
    if (!placeholder) stairsList.push_back(stairs);
}

void HexRoom::addStockedItem(uint64_t itemTypeId) {
    if (!placeholder) stockedItems.insert(itemTypeId);
}
