// The tile types that grow back after they have been looted, with their
// respawn delays, from "../data/tile_respawns". Every line of a block names
// one type as "tile name, delay in ticks" (written in the key part of the
// line; a later line for the same type wins). Block names carry no meaning.
// An error ends its block, keeping the lines read before it.
//
// Loaded right after the tile lists through the shared loading pattern; read
// afterwards without locks (the tile respawn manager, on the main thread).
#pragma once

#include "HexDefinitionLibrary.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class HexTileRespawnLibrary : public HexDefinitionLibrary {
public:
    static constexpr std::string_view RELATIVE_PATH_TO_TILE_RESPAWNS_FOLDER = "../data/tile_respawns";

    // The process-wide library, made empty on first use.
    static HexTileRespawnLibrary* getInstance();
    // A library of its own; the process uses getInstance, tests make their own.
    HexTileRespawnLibrary();

    // The type has a respawn delay.
    bool isTileRespawnable(uint64_t tileTypeId) const { return delays.contains(tileTypeId); }
    // The type's delay in ticks; 0 for a type that does not grow back.
    uint32_t getTileRespawnDelay(uint64_t tileTypeId) const;

protected:
    // Blocks are not definitions of their own: any name may come again.
    bool hasDefinition(const std::string&) const override { return false; }
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override;

private:
    std::map<uint64_t, uint32_t> delays; // tile type id -> respawn delay in ticks
};
