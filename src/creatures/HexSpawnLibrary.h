// The spawn definitions of "../data/spawns": for each biome, which creature
// types its spawners make (with weights) and the three limits of such a
// spawner (MAX_CREATURES alive at once, MAX_POPULATION of one of its types in
// the whole world before it pauses, SPAWN_DELAY ticks between spawns). Each
// definition carries a THREAT_LEVEL; getSpawn picks, for a biome and a
// relative threat (0 = the biome's mildest, 1 = its fiercest), the definition
// whose level fits. The spawn manager and world generation ask it when they
// create spawners; nothing looks a definition up by name.
//
// Unlike the other definition libraries it keeps no ids or names, prints a
// failed block as a diagnostic line and goes on, and rebuilds itself from the
// files on every initialize. It needs the creature type and biome libraries
// loaded first, so start-up loads it last.
//
// Main thread only: loaded at start-up, read while worlds are created.
#pragma once

#include "HexFileLoader.h"
#include "creatures/HexCreatureManager.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class HexSpawnLibrary {
public:
    static constexpr std::string_view RELATIVE_PATH_TO_SPAWNS_FOLDER = "../data/spawns";

    // One spawn definition; every field 0 and the list empty until its keys set them.
    struct SpawnProperties {
        std::vector<HexCreatureManager::SpawnDef> creatures; // in CREATURE line order
        int32_t threatLevel = 0;   // THREAT_LEVEL
        int32_t maxCreatures = 0;  // MAX_CREATURES, read as signed; spawners take it unsigned
        int32_t maxPopulation = 0; // MAX_POPULATION; 0 means no world-wide cap
        int32_t spawnDelay = 0;    // SPAWN_DELAY in ticks; 0 spawns once
        uint64_t biomeId = 0;      // BIOME, 0 when the block names none
    };
    using SpawnList = std::vector<SpawnProperties>; // by descending threat level

    static HexSpawnLibrary* getInstance();
    // A library of its own; the process uses getInstance, tests make their own.
    HexSpawnLibrary() = default;
    virtual ~HexSpawnLibrary();
    HexSpawnLibrary(const HexSpawnLibrary&) = delete;
    HexSpawnLibrary& operator=(const HexSpawnLibrary&) = delete;

    // Rebuilds the library from the folder beside the program (argv[0]).
    // A folder that cannot be listed or a file that cannot be opened raises
    // its error and leaves the library as it was.
    void initialize(int argc, char** argv);
    // Rebuilds the library from one folder (tests point it anywhere).
    void loadFolder(const std::string& folder);

    // The definitions of every file of the folder, by descending threat level.
    static SpawnList loadSpawnTypes(const std::string& folder);
    // The definitions of one file in block order; failed blocks are printed and left out.
    static SpawnList loadSpawnFile(const std::string& path);
    // Applies one block's lines in order; throws with the message of the first bad line.
    static void setSpawnProperties(SpawnProperties& properties, const HexFileLoader::Entries& entries);
    // Groups the definitions by biome, each group by descending threat level.
    static std::map<uint64_t, SpawnList> sortSpawnsByBiome(SpawnList spawns);

    // The definition for a relative threat in a biome: the highest threat
    // level not above threat times the biome's highest (the lowest level when
    // every level is above), one of equal levels drawn at random. A biome
    // without definitions gives the empty definition (no draw). The reference
    // stays valid until the library is rebuilt (the empty one for ever).
    const SpawnProperties& getSpawn(double relativeThreat, uint64_t biomeId) const;
    // The choice among one non-empty list for a target level (see getSpawn).
    static const SpawnProperties& getSpawnInt(int32_t target, const SpawnList& spawns);
    // The definition with no creatures and every limit 0.
    static const SpawnProperties& getEmptySpawn();

    const std::map<uint64_t, SpawnList>& getAllSpawns() const { return spawnsByBiome; }

private:
    std::map<uint64_t, SpawnList> spawnsByBiome; // biome id -> its definitions
};
