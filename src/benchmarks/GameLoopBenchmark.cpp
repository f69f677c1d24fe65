#include "benchmarks/GameLoopBenchmark.h"

#include "DurationLog.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"

#include <iostream>
#include <vector>

namespace {

// The shipped creatures whose brains make them move: the animals first.
const std::vector<std::string> ANIMALS = {"alpaca", "mama_llama"};
const std::vector<std::string> MONSTERS = {"goblin", "skeleton"};

// Puts count creatures of each type on a square around the middle of the
// world; the monsters each take one of the animals as target. Returns how many.
std::size_t populate(HexWorld* world, int count) {
    const HexCoord centre = world->getGlobalCenter();
    std::vector<uint64_t> animals;
    std::vector<uint64_t> monsters;
    int placed = 0;
    const auto place = [&](const std::string& type, std::vector<uint64_t>& into) {
        const uint64_t typeId = HexCreatureLibrary::getInstance()->getCreatureId(type);
        if (typeId == 0) return;
        for (int i = 0; i < count; ++i, ++placed) {
            const HexCoord2d column(centre.q + (placed % 20) * 3 - 30, centre.r + (placed / 20) * 3 - 15);
            into.push_back(world->createCreature(typeId, world->getTopWalkableCoord(column)));
        }
    };
    for (const std::string& type : ANIMALS) place(type, animals);
    for (const std::string& type : MONSTERS) place(type, monsters);
    for (std::size_t i = 0; i < monsters.size() && !animals.empty(); ++i) {
        world->setCreatureTarget(monsters[i], animals[i % animals.size()]);
    }
    return animals.size() + monsters.size();
}

} // namespace

void runGameLoopBenchmark(int argc, char** argv, uint32_t seed, uint32_t ticks, const std::string& worldName) {
    HexWorldManager manager;
    manager.initialize(argc, argv);
    manager.initializeWorld(seed, 250, FLAT_TERRAIN, true, false, worldName, "", 0, 0, "player");
    const std::size_t creatures = populate(manager.getWorld(), SHIPPED_CREATURES_EACH);
    std::cout << "GameLoop benchmark on a flat world of size 250 (generated terrain is not available yet), "
              << ticks << " ticks, " << creatures << " shipped creatures\n" << std::flush;
    DurationLog durations;
    for (uint32_t i = 0; i < ticks; ++i) {
        manager.tick();
    }
    durations.addTimePoint();
    durations.print("GameLoop benchmark time: ");
    if (ticks != 0) {
        std::cout << "GameLoop benchmark mean tick: " << durations.getTotalSeconds() * 1000.0 / ticks << " ms\n"
                  << std::flush;
    }
    manager.terminate();
}
