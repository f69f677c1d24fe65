// The biomes of "../data/biomes": what a generated area is made of and filled
// with. A biome names the tile types of its surface and of the ground below,
// its scenery tiles with a weight formula and the headroom each needs, the
// densities of its spawners and scenery, the loot of its dead ends and the
// loots of its containers. The surface generator builds with "grassland";
// every region generator looks up its own biome by name and hands its id to
// the region populator.
//
// Each block of a biome file is one biome, named by the block; ids count from
// 1 in load order (files in sorted path order, blocks by name) and 0 stands
// for none. A block that fails (an unknown tile or loot name, a tile entry
// without a formula, a formula that does not compile, a malformed number) is
// reported and dropped without using up an id. Scenery formulas are compiled
// once here, so a bad one is a load error rather than a failure in the middle
// of generating a world.
//
// Loaded once on the main thread after the tile and loot libraries; only read
// afterwards, by the generators on the main thread (evaluating a formula
// writes the two shared formula variables, so it is main-thread only too).
#pragma once

#include "HexDefinitionLibrary.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct te_node;

class HexBiomeLibrary : public HexDefinitionLibrary {
public:
    static constexpr std::string_view RELATIVE_PATH_TO_BIOMES_FOLDER = "../data/biomes";
    // The names a formula sees: the threat value of the location and the
    // level of the ground it stands on.
    static constexpr std::string_view THREAT_VARIABLE = "t";
    static constexpr std::string_view HEIGHT_VARIABLE = "h";

    // One entry of a tile list: "name, formula[, headroom]".
    struct TileDef {
        uint64_t tileId = 0;   // tile type id, never 0 for a loaded entry
        int32_t headroom = 0;  // free levels a scenery tile needs above its cell
        std::string formula;   // weight formula text (required everywhere, read for scenery only)
        std::shared_ptr<te_node> compiled; // the scenery formula bound to t and h; null for top and inner entries
    };

    struct BiomeProperties {
        std::vector<TileDef> scenery;
        std::vector<TileDef> topTiles;    // the surface tile, one drawn per column
        std::vector<TileDef> innerTiles;  // the tiles below the surface, one drawn per level
        int32_t maxSize = 1000000000;     // kept for the data's sake; no generator reads it
        int32_t surfaceThreatLevel = 0;   // kept for the data's sake
        int32_t chanceWeight = 0;         // only summed into the library total
        double spawnerDensity = 0.01;     // spawners per crawled cell of a region
        double deadEndSpawnerDensity = 0.25; // spawners per dead end
        double sceneryDensity = 0.05;     // scenery tries per ground cell of a region
        uint64_t loot = 0;                // loot id of the dead ends, 0 none
        std::vector<uint64_t> containerLoot; // loot ids that fill the region's containers
    };

    static HexBiomeLibrary* getInstance();
    // A library of its own; the process uses getInstance, tests make their own.
    HexBiomeLibrary();

    void loadBiomes(const std::string& folder) { loadFolder(folder); }
    void loadBiomeFile(const std::string& path) { loadFile(path); }

    // Writes the default numbers (the lists are left alone).
    static void setDefaultProperties(BiomeProperties& properties);
    // Fills properties from a block's lines; the first bad line throws.
    static void setBiomeProperties(BiomeProperties& properties, const HexFileLoader::Entries& entries);
    // Reads "name, formula[, headroom]"; throws for fewer than two pieces
    // and for a tile name the tile library does not know.
    static TileDef loadTileDef(const std::string& text);
    // loadTileDef, plus the formula compiled; throws "Invalid formula." when
    // it does not compile (an empty formula included).
    static TileDef loadSceneryDef(const std::string& text);

    // The weight of a scenery entry at a location: the integer part of 10000
    // times its formula's value, a negative or not-a-number value (and an
    // entry without a compiled formula, such as the fallback's) giving 0, and
    // a value too large for 32 bits giving the largest.
    static uint32_t getSceneryWeight(const TileDef& entry, double threat, double height);

    uint64_t getBiomeId(const std::string& name) const; // 0 for an unknown name
    // The biome's properties; the fallback biome (one "stone" in each tile
    // list, every number 0) for an id that names none, 0 included.
    const BiomeProperties& getBiome(uint64_t id) const;
    std::string getBiomeName(uint64_t id) const; // "invalid" for an unknown id
    const std::map<uint64_t, BiomeProperties>& getBiomes() const { return biomes; }
    int32_t getTotalBiomesWeights() const { return totalBiomesWeights; }

protected:
    bool hasDefinition(const std::string& name) const override;
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override;

private:
    uint64_t currentId = 1;                       // id of the next biome loaded
    int32_t totalBiomesWeights = 0;               // sum of every biome's chanceWeight
    std::map<std::string, uint64_t> biomeIds;     // name -> id
    std::map<uint64_t, BiomeProperties> biomes;   // id -> biome
};
