// The plants of "../data/plants": each grows through a fixed sequence of
// stages, each stage a tile type written into the plant's cell that lasts a
// number of ticks (spread by a variation factor), and can be planted only on
// the tile types of its substrate list.
//
// Plant ids are 1, 2, 3... in loading order (files in sorted path order,
// blocks by name); a failed or duplicate block takes no id. A plant without
// stages is refused, since it would have nothing to grow. Loaded once on the
// main thread after the tile and tile-list libraries; read without locks.
#pragma once

#include "HexDefinitionLibrary.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class HexPlantLibrary : public HexDefinitionLibrary {
public:
    static constexpr std::string_view RELATIVE_PATH_TO_PLANTS_FOLDER = "../data/plants";

    // One growth stage.
    struct PlantTileDef {
        uint64_t tile_id = 0;          // tile type written when the stage is reached
        uint32_t growth_time = 1;      // ticks in this stage
        int32_t growth_variation = 1;  // above 1: the time varies by this factor
    };

    struct PlantDef {
        std::vector<PlantTileDef> tiles;      // the stages, in order
        uint64_t substrate_tile_list_id = 0;  // 0: cannot be planted
    };

    // The process-wide library, made empty on first use.
    static HexPlantLibrary* getInstance();
    // A library of its own; tests make their own.
    HexPlantLibrary();

    void loadPlants(const std::string& folder) { loadFolder(folder); }
    void loadPlantFile(const std::string& path) { loadFile(path); }
    // Reads one block; throws on a bad line.
    PlantDef loadPlantDef(const HexFileLoader::Entries& entries) const;

    uint64_t getPlantId(const std::string& name) const;  // 0 for an unknown name
    std::string getPlantName(uint64_t id) const;         // "invalid" for an unknown id
    const PlantDef& getPlantDef(uint64_t id) const;       // the empty plant for an unknown id

protected:
    bool hasDefinition(const std::string& name) const override;
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override;

private:
    uint64_t next_id = 1;
    std::map<std::string, uint64_t> plant_ids;
    std::map<uint64_t, PlantDef> plant_defs;
};
