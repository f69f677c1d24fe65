/*
 * Turns pending tile respawns into text sections and back, both ways working directly on the
 * respawn manager of the world given at construction. Saving names a section after the respawn's
 * position and fills it through the entry builder. Loading parses that name back into a cell,
 * gathers the entries into a fresh record and hands it to the manager before the next section is
 * read.
 */
#include "saving/HexTileRespawnLoader.h"

#include "HexWorld.h"
#include "saving/SaveSerializer.h"
#include "saving/SavedEntityFile.h"
#include "saving/SavedFileReader.h"
#include "saving/SavedReadPlace.h"
#include "saving/SavedReference.h"
#include "terrain/HexTileLibrary.h"

#include <cstdint>
#include <stdexcept>

HexTileRespawnLoader::HexTileRespawnLoader(HexWorld* world) : world(world) {}

HexFileLoader::Entries
HexTileRespawnLoader::createTileRespawnEntry(const HexTileRespawnManager::TileRespawnDef& respawn) {
    // The name is turned back into an id on load, so the file does not depend on the numbering of
    // tile types.
    return {{"tile_type_id", HexTileLibrary::getInstance()->getTileName(respawn.tileTypeId)},
            {"respawn_tick", std::to_string(respawn.respawnTick)}};
}

bool HexTileRespawnLoader::saveTilesRespawnToDisk(const std::string& path) {
    HexFileLoader::FileContents sections;
    for (const auto& [cell, respawn] : world->getTileRespawnManager()->getAllTileRespawns()) {
        sections[SaveSerializer::coordToString(respawn.position)] = createTileRespawnEntry(respawn);
    }
    return HexFileLoader::saveFileContents(path, sections);
}

void HexTileRespawnLoader::loadTilesRespawnFromDisk(const std::string& path) {
    const HexFileLoader::FileContents sections = SavedEntityFile::load(path, *world);
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    HexTileRespawnManager* respawns = world->getTileRespawnManager();
    for (const auto& [name, entries] : sections) {
        // A named local lasts until the section is done; an unnamed temporary would be destroyed
        // before the next statement.
        const SavedReadPlace::Section place(name);
        HexTileRespawnManager::TileRespawnDef respawn;
        respawn.position = SavedReference::cellInWorld(*world, name);
        SavedEntityFile::requireKeys(entries, {"tile_type_id", "respawn_tick"});
        for (const auto& [key, value] : entries) {
            const SavedReadPlace::Entry at(key, value);
            if (key == "tile_type_id") {
                respawn.tileTypeId = tiles->getTileId(value);
            } else if (key == "respawn_tick") {
                // A tick is written as digits only; "-5" would wrap to a
                // tick so far ahead that the tile never came back.
                if (value.find('-') != std::string::npos) {
                    throw std::runtime_error("Error: a tick is never negative.");
                }
                // The cast keeps the low 32 bits: "-5" would parse as 2^64 - 5 and end up as
                // 4294967291.
                respawn.respawnTick = static_cast<uint32_t>(SaveSerializer::stringToUnsigned64(value));
            }
        }
        // Tested only after every entry is read, so a malformed tick throws even in a section that
        // would be skipped.
        if (respawn.tileTypeId != 0) {
            respawns->loadTileRespawn(respawn);
        }
    }
}
