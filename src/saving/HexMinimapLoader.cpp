#include "saving/HexMinimapLoader.h"

#include "HexFileLoader.h"
#include "HexWorld.h"
#include "control/HexMinimapMarkerManager.h"
#include "saving/SaveSerializer.h"
#include "saving/SavedFileReader.h"
#include "saving/SavedReadPlace.h"
#include "saving/SavedReference.h"

#include <utility>
#include <vector>

namespace {

const char* const SECTION = "markers";

} // namespace

HexMinimapLoader::HexMinimapLoader(HexWorld* world) : world(world) {}

bool HexMinimapLoader::saveMarkersToDisk(const std::string& path) {
    HexFileLoader::FileContents contents;
    if (const HexMinimapMarkerManager* manager = world->getMinimapMarkerManager()) {
        for (const auto& [cell, markerType] : manager->getAllMarkers()) {
            contents[SECTION].emplace_back(SaveSerializer::coordToString(cell), std::to_string(markerType));
        }
    }
    return HexFileLoader::saveFileContents(path, contents);
}

void HexMinimapLoader::loadMarkersFromDisk(const std::string& path) {
    const HexFileLoader::FileContents contents = loadSavedFileContents(path);
    std::vector<std::pair<HexCoord, uint64_t>> markers;
    for (const auto& [name, entries] : contents) {
        const SavedReadPlace::Section place(name);
        if (name != SECTION) {
            continue;
        }
        for (const auto& [key, value] : entries) {
            const SavedReadPlace::Entry at(key, value);
            markers.emplace_back(SavedReference::cellInWorld(*world, key), SaveSerializer::stringToUnsigned64(value));
        }
    }
    HexMinimapMarkerManager* manager = world->getMinimapMarkerManager();
    if (manager == nullptr) {
        return;
    }
    for (const auto& [cell, markerType] : markers) {
        manager->addMarker(cell, markerType);
    }
}
