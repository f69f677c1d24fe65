/*
 * Carries the player's minimap markers to a text file and back, each as a pair whose key is the
 * cell and whose value is the marker type. Loading runs in two passes: the first checks the pairs
 * and collects them in a local list, the second hands them to the marker manager. Errors in the
 * file's content are thrown in the first pass, while the manager is still untouched.
 */
#include "saving/HexMinimapLoader.h"

#include "HexFileLoader.h"
#include "HexWorld.h"
#include "control/HexMinimapMarkerManager.h"
#include "saving/SaveSerializer.h"
#include "saving/SavedFileReader.h"
#include "saving/SavedReadPlace.h"
#include "saving/SavedReference.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace {

const char* const SECTION = "markers";

} // namespace

HexMinimapLoader::HexMinimapLoader(HexWorld* world) : world(world) {}

bool HexMinimapLoader::saveMarkersToDisk(const std::string& path) {
    HexFileLoader::FileContents contents;
    // A world without a manager still gets its file written, with no section in it.
    if (const HexMinimapMarkerManager* manager = world->getMinimapMarkerManager()) {
        for (const auto& [cell, markerType] : manager->getAllMarkers()) {
            contents[SECTION].emplace_back(SaveSerializer::coordToString(cell), std::to_string(markerType));
        }
    }
    return HexFileLoader::saveFileContents(path, contents);
}

void HexMinimapLoader::loadMarkersFromDisk(const std::string& path) {
    const HexFileLoader::FileContents contents = loadSavedFileContents(path);
    const HexMinimapMarkerManager* known = world->getMinimapMarkerManager();
    std::vector<std::pair<HexCoord, uint64_t>> markers;
    for (const auto& [name, entries] : contents) {
        const SavedReadPlace::Section place(name);
        // The writer makes the section with its first marker.
        if (entries.empty()) {
            // The test comes before the name is looked at, so an empty section of another name
            // stops the load too.
            throw std::runtime_error("Error: the section holds no markers.");
        }
        if (name != SECTION) {
            continue;
        }
        // Pairs are counted per section, before any for the same cell replace each other; exactly
        // MAX_MARKERS still passes.
        if (entries.size() > HexMinimapMarkerManager::MAX_MARKERS) {
            throw std::runtime_error("Error: " + std::to_string(entries.size()) + " markers, more than the " +
                                     std::to_string(HexMinimapMarkerManager::MAX_MARKERS) + " a player keeps.");
        }
        for (const auto& [key, value] : entries) {
            const SavedReadPlace::Entry at(key, value);
            const HexCoord cell = SavedReference::cellInWorld(*world, key);
            const uint64_t markerType = SaveSerializer::stringToUnsigned64(value);
            // A type no marker has would be drawn as whatever sprite holds
            // that number.
            if (known != nullptr && !known->isMarkerType(markerType)) {
                throw std::runtime_error("Error: no marker is of the type " + std::to_string(markerType) + ".");
            }
            markers.emplace_back(cell, markerType);
        }
    }
    HexMinimapMarkerManager* manager = world->getMinimapMarkerManager();
    // By now the file has been read and checked all the same, except for the marker types, which
    // need the manager.
    if (manager == nullptr) {
        return;
    }
    for (const auto& [cell, markerType] : markers) {
        manager->addMarker(cell, markerType);
    }
}
