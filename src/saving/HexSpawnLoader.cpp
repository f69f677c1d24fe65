#include "saving/HexSpawnLoader.h"

#include "HexWorld.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexCreatureManager.h"
#include "creatures/HexSpawnManager.h"
#include "saving/SaveSerializer.h"
#include "saving/SavedEntityFile.h"
#include "saving/SavedFileReader.h"
#include "saving/SavedReadPlace.h"
#include "saving/SavedReference.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// The spawner's limits come from the spawn definitions, whose reader takes
// signed 32-bit numbers; a larger value (4294967295 is a wrapped -1) is no
// limit any definition gives and would let a spawner fill the world.
uint32_t definitionNumber(const std::string& value) {
    const uint32_t number = SaveSerializer::stringToUnsigned32(value);
    if (number > static_cast<uint32_t>(INT32_MAX)) {
        throw std::runtime_error("Error: the number is more than " + std::to_string(INT32_MAX) + ".");
    }
    return number;
}

// What the creature library's getCreatureName gives for a type it holds no
// name for.
const std::string UNNAMED = "invalid";

} // namespace

HexSpawnLoader::HexSpawnLoader(HexWorld* world) : world(world) {}

HexFileLoader::Entries HexSpawnLoader::createSpawnEntry(const HexCreatureManager* spawner) {
    const HexCreatureLibrary* creatures = HexCreatureLibrary::getInstance();
    HexFileLoader::Entries entries;
    entries.emplace_back("pos", SaveSerializer::coordToString(spawner->getSpawnPos()));
    entries.emplace_back("num_creatures", std::to_string(spawner->getNumCreatures()));
    entries.emplace_back("max_population", std::to_string(spawner->getMaxPopulation()));
    entries.emplace_back("spawn_delay", std::to_string(spawner->getSpawnDelay()));
    entries.emplace_back("next_spawn_tick", std::to_string(spawner->getNextSpawnTick()));
    for (const HexCreatureManager::SpawnDef& def : spawner->getSpawnDefs()) {
        entries.emplace_back("spawn",
                             std::to_string(def.weight) + "," + creatures->getCreatureName(def.creatureTypeId));
    }
    for (uint64_t creatureId : spawner->getAllManagedCreatures()) {
        entries.emplace_back("creature", std::to_string(creatureId));
    }
    return entries;
}

bool HexSpawnLoader::saveSpawnsToDisk(const std::string& path) {
    HexFileLoader::FileContents sections;
    for (const auto& [id, spawner] : world->getSpawnManager()->getAllCreatureManagers()) {
        sections[std::to_string(id)] = createSpawnEntry(spawner.get());
    }
    return HexFileLoader::saveFileContents(path, sections);
}

void HexSpawnLoader::loadSpawnsFromDisk(const std::string& path) {
    const HexCreatureLibrary* creatures = HexCreatureLibrary::getInstance();
    HexSpawnManager* spawners = world->getSpawnManager();
    SavedEntityFile::forEachSection(path, *world, [&](const std::string& name, const HexFileLoader::Entries& entries) {
        const SavedReadPlace::Section place(name);
        const uint64_t id = SavedReference::sectionId(name);
        SavedEntityFile::requireKeys(entries, {"pos", "num_creatures", "max_population", "spawn_delay", "next_spawn_tick"});
        HexCoord pos(0, 0, 0);
        std::vector<HexCreatureManager::SpawnDef> defs;
        std::vector<uint64_t> creatureIds;
        uint32_t numCreatures = 0;
        uint32_t maxPopulation = 0;
        uint32_t spawnDelay = 0;
        uint32_t nextSpawnTick = 0;
        for (const auto& [key, value] : entries) {
            const SavedReadPlace::Entry at(key, value);
            // The limits and weights are written unsigned: read so, every
            // value the writer can give reads back (a "-1" still wraps).
            if (key == "pos") {
                pos = SavedReference::cellInWorld(*world, value);
            } else if (key == "num_creatures") {
                numCreatures = definitionNumber(value);
            } else if (key == "max_population") {
                maxPopulation = definitionNumber(value);
            } else if (key == "spawn_delay") {
                spawnDelay = definitionNumber(value);
            } else if (key == "next_spawn_tick") {
                nextSpawnTick = static_cast<uint32_t>(SaveSerializer::stringToUnsigned64(value));
            } else if (key == "spawn") {
                const std::vector<std::string> pieces = HexFileLoader::splitString(value, ',');
                if (pieces.size() != 2) {
                    throw std::runtime_error("Error: invalid spawn def: " + value + ".");
                }
                // The writer gives a weight as an unsigned number, and a type
                // by the name the creature library holds or "invalid", its
                // word for a type of nothing, which the spawner never draws.
                // A signed weight or a name of nothing (a definition renamed
                // in the data) is damage the next save would drop.
                if (pieces[0].rfind('-', 0) == 0) {
                    throw std::runtime_error("Error: negative weight: " + pieces[0] + ".");
                }
                const uint32_t weight = SaveSerializer::stringToUnsigned32(pieces[0]);
                const uint64_t type = creatures->getCreatureId(pieces[1]);
                if (type == 0 && pieces[1] != UNNAMED) {
                    throw std::runtime_error("Error: no creature type is named " + pieces[1] + ".");
                }
                defs.push_back({weight, type});
            } else if (key == "creature") {
                // The creatures are read first: a spawner counts only its own.
                const uint64_t creatureId = SavedReference::valueId(value);
                SavedReference::require(world->isCreature(creatureId), "creature", creatureId);
                creatureIds.push_back(creatureId);
            }
        }
        auto spawner = std::make_unique<HexCreatureManager>(id, world, pos, std::move(defs), numCreatures,
                                                            maxPopulation, spawnDelay, nextSpawnTick);
        for (uint64_t creatureId : creatureIds) {
            spawner->addCreature(creatureId);
        }
        if (nextSpawnTick == 0) {
            spawner->stayIdleWhenFull();
        }
        spawners->addCreatureManager(std::move(spawner));
    });
}
