// The process-wide registry of tile types. At start-up it reads every tile
// definition file of "../data/tiles", gives each defined type a one-byte id
// (1 upwards in load order: files in sorted path order, blocks in name
// order), fills that id's row of HexTile::type_properties and keeps the
// type names so that other definitions can name tile types. It also writes
// type ids into columns, checking each id first.
//
// Follows the shared loading pattern (HexDefinitionLibrary), except that a
// malformed value is not skipped: it ends start-up. Door targets are
// resolved at the end of loading, loot names by a later call.
//
// Threads: loaded once on the main thread before any world exists; after
// that only read, from any thread, without locks.
#pragma once

#include "HexDefinitionLibrary.h"
#include "terrain/HexTile.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

class HexColumn;

class HexTileLibrary : public HexDefinitionLibrary {
public:
    static constexpr std::string_view RELATIVE_PATH_TO_TILES_FOLDER = "../data/tiles";
    static constexpr uint64_t MAX_TILE_TYPE_ID = 254; // 255 is the invalid tile's row

    static HexTileLibrary* getInstance();
    // A library of its own; the process uses getInstance, tests make their own.
    // Every library writes the one shared type table.
    HexTileLibrary();
    ~HexTileLibrary() override;

    // Loads the folder next to the executable (argv[0]) once per process;
    // later calls do nothing. A malformed value (DRAW_TYPE, LAYER, an
    // integer key) raises a runtime error that ends start-up.
    void initialize(int argc, char** argv);
    // Resolves the LOOT names through the loot library; called once every
    // library is loaded.
    void initialize_loot_map();

    // Id of a type name, 0 when no type has that name.
    uint64_t getTileId(const std::string& name) const;
    // The type's name, "invalid" for 0, undefined ids and ids above 255.
    std::string getTileName(uint64_t id) const;
    // The description, empty when the type has none.
    std::string getTileDescription(uint64_t id) const;
    int32_t getTileTypeProperty(uint64_t id, HexTile::Property p) const {
        return HexTile::getTypeProperties(id)[p];
    }
    uint64_t getDoorSwitchTarget(uint64_t id) const { return slot(id, HexTile::DOOR_TO); }
    uint64_t getTileLoot(uint64_t id) const { return slot(id, HexTile::LOOT); }
    uint64_t getBackGraphics(uint64_t id) const { return slot(id, HexTile::BACK_GRAPHICS); }
    bool isTileLootable(uint64_t id) const { return getTileTypeProperty(id, HexTile::LOOTABLE) != 0; }
    bool isTileLadder(uint64_t id) const { return getTileTypeProperty(id, HexTile::LADDER) != 0; }
    bool isTileRopeAnchor(uint64_t id) const { return getTileTypeProperty(id, HexTile::ROPE_ANCHOR) != 0; }
    bool isOverlay(uint64_t id) const { return getTileTypeProperty(id, HexTile::LAYER) == HexTile::OVERLAY; }

    uint64_t getAirTileId() const { return air_id; }
    uint64_t getOceanTileId() const { return ocean_id; }
    uint64_t getDirtTileId() const { return dirt_id; }
    // The id one past the last defined type.
    uint64_t getNextId() const { return next_id; }

    // Stores a type id at a height of a column and marks the tile free. An
    // id of 0 or of no defined type is reported and stored as type 0.
    void setTile(HexColumn& column, int height, uint64_t id) const;
    // setTile for every height from first up to (not including) end.
    void setTiles(HexColumn& column, int first, int end, uint64_t id) const;

    // Loads one tile folder: ids from 1, every file, then the door targets,
    // the named ids and the capacity check. What initialize does once it has
    // found the folder; tests point it at folders of their own.
    void loadTiles(const std::string& folder);

protected:
    bool hasDefinition(const std::string& name) const override;
    // Defines one type from its block (the type takes the next id).
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override;
    // A malformed value ends start-up instead of skipping its block.
    void reportFailure(const std::string& name, const std::exception* error) override;

private:
    void setTileProperties(HexTile::PropertyRow& row, const HexFileLoader::Entries& entries);
    void resolveDoorTargets();
    void initializeNamedTileIds();
    void checkTileTypeCapacity() const;
    uint64_t slot(uint64_t id, HexTile::Property p) const {
        return static_cast<uint64_t>(static_cast<uint32_t>(getTileTypeProperty(id, p)));
    }

    bool initialized = false;                                  // initialize has run
    uint64_t next_id = 1;                                      // id of the next defined type
    std::map<std::string, uint64_t> names;                     // type name to id
    std::unordered_map<uint64_t, std::string> door_target_names; // DOOR_TO texts until resolved
    std::unordered_map<uint64_t, std::string> loot_names;      // LOOT texts until resolved
    uint64_t air_id = 0;   // "air"
    uint64_t ocean_id = 0; // "default_ocean"
    uint64_t dirt_id = 0;  // "dirt"
};
