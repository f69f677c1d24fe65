/*
 * Stores the player's minimap markers by cell and finds the picture to draw for a marker at a
 * given camera angle. Rotation uses two maps together: one leads from a sprite to its group, the
 * other from the group to its ordered sprites. The constructor fills both from the string lists
 * and the sprite registry, and the selectable types are read once on first use, so those libraries
 * must be loaded beforehand.
 */
#include "control/HexMinimapMarkerManager.h"

#include "HexStringLibrary.h"
#include "HexStringListLibrary.h"
#include "graphics/SpriteManager.h"

#include <algorithm>
#include <stdexcept>

HexMinimapMarkerManager::HexMinimapMarkerManager() {
    markers.max_load_factor(1.0f);
    rotatingGroups.max_load_factor(1.0f);
    rotatingMarkers.max_load_factor(1.0f);
    loadRotatingMarkers();
}

uint64_t HexMinimapMarkerManager::getMarker(const HexCoord& cell) const {
    // Looked up with find, because the index operator would add an empty marker for each cell
    // asked about.
    const auto it = markers.find(cell);
    return it != markers.end() ? it->second : 0;
}

void HexMinimapMarkerManager::addMarker(const HexCoord& cell, uint64_t markerType) {
    // At the limit a cell that already has a marker can still change its type, since that does not
    // grow the map.
    if (markers.size() >= MAX_MARKERS && !markers.contains(cell)) {
        return;
    }
    markers[cell] = markerType;
}

bool HexMinimapMarkerManager::isMarkerType(uint64_t markerType) const {
    if (rotatingMarkers.contains(markerType) ||
        SpriteManager::getInstance()->getImageName(markerType) != SpriteManager::INVALID_NAME) {
        return true;
    }
    const std::vector<uint64_t>& selectable = getAllMarkerIds();
    return std::find(selectable.begin(), selectable.end(), markerType) != selectable.end();
}

const std::vector<uint64_t>& HexMinimapMarkerManager::getAllMarkerIds() {
    // Built once and kept, so later changes to the string list are not seen.
    static const std::vector<uint64_t> ids = [] {
        std::vector<uint64_t> found;
        HexStringListLibrary* lists = HexStringListLibrary::getInstance();
        HexStringLibrary* strings = HexStringLibrary::getInstance();
        const uint64_t listId = lists->getStringListId(MARKERS_LIST);
        for (uint64_t stringId : lists->getStringOrderedList(listId)) {
            found.push_back(SpriteManager::getInstance()->getImageId(strings->getString(stringId)));
        }
        return found;
    }();
    return ids;
}

uint64_t HexMinimapMarkerManager::getRotatedMarker(uint64_t spriteId, int32_t angle) const {
    const auto member = rotatingMarkers.find(spriteId);
    if (member == rotatingMarkers.end()) {
        return spriteId;
    }
    const auto group = rotatingGroups.find(member->second);
    // A load that threw midway can leave a sprite recorded without its group, and such a sprite is
    // drawn unrotated.
    if (group == rotatingGroups.end()) {
        return spriteId;
    }
    const std::vector<uint64_t>& sprites = group->second;
    // The sprite's place is its offset within the turn. At place 4 and angle 150, 150 / 60 = 2 and
    // (2 + 4 + 6) % 6 = 0, so the first sprite is drawn. At place 0 and angle -90 the division
    // gives -1, and the result is place 5.
    const auto place = static_cast<int32_t>(std::find(sprites.begin(), sprites.end(), spriteId) - sprites.begin());
    const int32_t size = static_cast<int32_t>(ROTATING_GROUP_SIZE);
    // An angle below -360 would leave the sum negative; the camera never
    // gives one, but a negative index must not be read for it.
    const int32_t index = ((angle / 60 + place + size) % size + size) % size;
    return sprites[static_cast<size_t>(index)];
}

void HexMinimapMarkerManager::loadRotatingMarkers() {
    const SpriteManager* sprites = SpriteManager::getInstance();
    loadRotatingMarkers(*HexStringListLibrary::getInstance(),
                        [sprites](const std::string& name) { return sprites->getImageId(name); });
}

void HexMinimapMarkerManager::loadRotatingMarkers(const HexStringListLibrary& lists, const SpriteLookup& lookup) {
    rotatingGroups.clear();
    rotatingMarkers.clear();
    HexStringLibrary* strings = HexStringLibrary::getInstance();
    const uint64_t groupsId = lists.getStringListId(ROTATING_GROUPS_LIST);
    // Without the list of groups both maps stay empty and getRotatedMarker returns each sprite
    // unchanged.
    if (groupsId == 0) {
        return;
    }
    for (uint64_t nameId : lists.getStringList(groupsId)) {
        const std::string groupName = strings->getString(nameId);
        const uint64_t groupId = lists.getStringListId(groupName);
        std::vector<uint64_t> sprites;
        // The ordered list is needed here because the position in it is the rotation step; the
        // order of the groups themselves does not matter.
        for (uint64_t spriteNameId : lists.getStringOrderedList(groupId)) {
            const uint64_t spriteId = lookup(strings->getString(spriteNameId));
            sprites.push_back(spriteId);
            // A sprite named in two groups ends up with the one loaded later.
            rotatingMarkers[spriteId] = groupId;
        }
        // getRotatedMarker indexes up to the fixed group size without a bounds check, so a shorter
        // group must never be stored.
        if (sprites.size() != ROTATING_GROUP_SIZE) {
            throw std::runtime_error(groupName + " must have 6 entries.");
        }
        rotatingGroups[groupId] = std::move(sprites);
    }
}
