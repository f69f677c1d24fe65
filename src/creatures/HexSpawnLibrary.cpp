/*
 * Loads spawn definitions from a folder, groups them by biome and picks one for a requested
 * threat. A block that fails to parse is reported and left out while the others are kept. Each
 * biome's list is held by descending threat, and the selection depends on it: the front is the
 * highest level, the back the mildest, and equal levels lie side by side. Loading replaces the
 * whole table, so a reference to a loaded definition must not be kept across another load.
 */
#include "creatures/HexSpawnLibrary.h"

#include "DefinitionFileReader.h"
#include "HexDefinitionLibrary.h"
#include "HexDefinitionMessages.h"
#include "creatures/HexCreatureLibrary.h"
#include "random/HexRandom.h"
#include "terrain_generation/HexBiomeLibrary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// An integer as the standard decimal conversion reads it; its errors say "stoi".
int32_t readInt(const std::string& value) { return std::stoi(value); }

// The order among equal levels is left open by std::sort; getSpawnInt treats them as one run and
// draws from it.
void sortByDescendingThreat(HexSpawnLibrary::SpawnList& spawns) {
    std::sort(spawns.begin(), spawns.end(),
              [](const auto& a, const auto& b) { return a.threatLevel > b.threatLevel; });
}

// Takes a creature name and a weight, as in "wolf,3", which gives weight 3. One piece or three are
// refused, and the exception makes loadSpawnFile skip the whole block.
HexCreatureManager::SpawnDef readCreatureEntry(const std::string& value) {
    const std::vector<std::string> pieces = HexFileLoader::splitString(value, ',');
    if (pieces.size() != 2) {
        throw std::runtime_error("Error: invalid spawn parameters: " + value + ".");
    }
    HexCreatureManager::SpawnDef entry;
    // The weight is read before the name is looked up, so a bad weight is
    // what a line with both faults reports.
    entry.weight = static_cast<uint32_t>(readInt(pieces[1]));
    entry.creatureTypeId = HexCreatureLibrary::getInstance()->getCreatureId(pieces[0]);
    if (entry.creatureTypeId == 0) {
        throw std::runtime_error("Error: invalid spawn parameters: " + value + ".");
    }
    return entry;
}

// x times the highest level, truncated; anything that is not a finite 32-bit
// value lies below every level.
int32_t targetLevel(double relativeThreat, int32_t highest) {
    // With a highest level of 25, a relative threat of 0.5 gives 12.5 and so level 12.
    const double product = relativeThreat * static_cast<double>(highest);
    // Tested before the cast, because converting a double outside the target's range is undefined.
    // The upper bound is 2147483648.0, which a double holds exactly, so 2147483647.5 still passes
    // and truncates to the largest level.
    if (!std::isfinite(product) || product < static_cast<double>(std::numeric_limits<int32_t>::min()) ||
        product >= static_cast<double>(std::numeric_limits<int32_t>::max()) + 1.0) {
        // Too large a product ends here as well as NaN, so both lead to the mildest definitions
        // and not to the hardest.
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(std::trunc(product));
}

} // namespace

HexSpawnLibrary* HexSpawnLibrary::getInstance() {
    static HexSpawnLibrary spawn_library;
    return &spawn_library;
}

HexSpawnLibrary::~HexSpawnLibrary() = default;

void HexSpawnLibrary::initialize(int argc, char** argv) {
    const std::string_view program = argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : "";
    loadFolder(HexDefinitionLibrary::pathBesideProgram(program, RELATIVE_PATH_TO_SPAWNS_FOLDER));
}

void HexSpawnLibrary::loadFolder(const std::string& folder) {
    // The new table is complete before it is assigned, so an exception on the way leaves the old
    // one in place.
    spawnsByBiome = sortSpawnsByBiome(loadSpawnTypes(folder));
}

HexSpawnLibrary::SpawnList HexSpawnLibrary::loadSpawnTypes(const std::string& folder) {
    SpawnList all;
    for (const std::string& path : HexDefinitionLibrary::listRegularFilesSorted(folder)) {
        SpawnList spawns = loadSpawnFile(path);
        all.insert(all.end(), std::make_move_iterator(spawns.begin()), std::make_move_iterator(spawns.end()));
    }
    sortByDescendingThreat(all);
    return all;
}

HexSpawnLibrary::SpawnList HexSpawnLibrary::loadSpawnFile(const std::string& path) {
    SpawnList spawns;
    std::vector<std::string> repeatedNames;
    for (const auto& [name, entries] : loadDefinitionFileContents(path, repeatedNames)) {
        const std::string message = "Error. Failed to parse spawn " + name;
        try {
            // A fresh object for each block, added to the list only after its last entry is read,
            // so a half-read definition never gets in.
            SpawnProperties properties;
            setSpawnProperties(properties, entries);
            spawns.push_back(std::move(properties));
        } catch (const std::exception& error) {
            HexDefinitionLibrary::reportSkippedEntry("HexSpawnLibrary", path, name,
                                                     HexDefinitionMessages::withReason(message, error.what()));
        } catch (...) {
            // A thrown object of another type carries no readable reason, so the message goes out
            // alone.
            HexDefinitionLibrary::reportSkippedEntry("HexSpawnLibrary", path, name, message);
        }
    }
    // Blocks of one name would silently stand in for each other.
    for (const std::string& name : repeatedNames) {
        HexDefinitionLibrary::reportSkippedEntry("HexSpawnLibrary", path, name,
                                                 "Error. Duplicate spawn name " + name + ".");
    }
    return spawns;
}

// Each CREATURE entry adds to the list, while another key given twice keeps its last value. A key
// that is not given leaves the default of SpawnProperties, and an unknown key rejects the block.
void HexSpawnLibrary::setSpawnProperties(SpawnProperties& properties, const HexFileLoader::Entries& entries) {
    for (const auto& [key, value] : entries) {
        if (key == "BIOME") {
            properties.biomeId = HexBiomeLibrary::getInstance()->getBiomeId(value);
            if (properties.biomeId == 0) {
                throw std::runtime_error("Error: invalid biome name: " + value + ".");
            }
        } else if (key == "CREATURE") {
            properties.creatures.push_back(readCreatureEntry(value));
        } else if (key == "THREAT_LEVEL") {
            properties.threatLevel = readInt(value);
        } else if (key == "MAX_CREATURES") {
            properties.maxCreatures = readInt(value);
        } else if (key == "MAX_POPULATION") {
            properties.maxPopulation = readInt(value);
        } else if (key == "SPAWN_DELAY") {
            properties.spawnDelay = readInt(value);
        } else {
            throw std::runtime_error("Error. Unknown property " + key + ".");
        }
    }
}

std::map<uint64_t, HexSpawnLibrary::SpawnList> HexSpawnLibrary::sortSpawnsByBiome(SpawnList spawns) {
    std::map<uint64_t, SpawnList> byBiome;
    for (SpawnProperties& spawn : spawns) {
        byBiome[spawn.biomeId].push_back(std::move(spawn));
    }
    // Sorted here again, so the function accepts a list in any order and still delivers what
    // getSpawn needs.
    for (auto& [biome, list] : byBiome) {
        sortByDescendingThreat(list);
    }
    return byBiome;
}

const HexSpawnLibrary::SpawnProperties& HexSpawnLibrary::getSpawn(double relativeThreat, uint64_t biomeId) const {
    auto found = spawnsByBiome.find(biomeId);
    // The test for an empty list protects front() below and the step back from the end in
    // getSpawnInt.
    if (found == spawnsByBiome.end() || found->second.empty()) {
        return getEmptySpawn();
    }
    const SpawnList& spawns = found->second;
    // The threat is relative to the biome's own highest level. With levels 40, 20, 20 and 10, a
    // threat of 1.0 picks the 40, 0.75 gives target 30 and one of the two 20s, and 0.125 gives
    // target 5 and so the 10.
    return getSpawnInt(targetLevel(relativeThreat, spawns.front().threatLevel), spawns);
}

// Finds the highest level not above the target and returns a random definition of that level. The
// list must be sorted by descending threat and must not be empty.
const HexSpawnLibrary::SpawnProperties& HexSpawnLibrary::getSpawnInt(int32_t target, const SpawnList& spawns) {
    auto first = std::find_if(spawns.begin(), spawns.end(),
                              [target](const SpawnProperties& spawn) { return spawn.threatLevel <= target; });
    if (first == spawns.end()) {
        // Below every level: the mildest definitions serve.
        first = spawns.end() - 1;
    }
    // After the fallback, first is the last entry and may stand at the end of a run, so the search
    // below goes back to where the run starts. With levels 30, 10, 10 and target 5 it moves from
    // index 2 to index 1.
    const int32_t level = first->threatLevel;
    // The list is sorted, so the first entry at or below the target starts
    // the run of entries of exactly its level.
    first = std::find_if(spawns.begin(), spawns.end(),
                         [level](const SpawnProperties& spawn) { return spawn.threatLevel == level; });
    const auto runEnd = std::find_if(first, spawns.end(),
                                     [level](const SpawnProperties& spawn) { return spawn.threatLevel != level; });
    const auto runLength = static_cast<int32_t>(runEnd - first);
    // A single candidate is returned without drawing a random number.
    if (runLength == 1) {
        return *first;
    }
    // The draw is an offset into the run: for two entries it is 0 or 1.
    return *(first + HexRandom::getUniformInt(0, runLength - 1));
}

// One shared object, so getSpawn can return a reference even for a biome without definitions.
const HexSpawnLibrary::SpawnProperties& HexSpawnLibrary::getEmptySpawn() {
    static const SpawnProperties empty;
    return empty;
}
