/*
 * Runs five region generators in order over one shared tracker, feeding each the exit areas the
 * previous one returned. After each step the tracker's new ids get that step's label, and the
 * exits passed on are remembered. When all steps have succeeded, the labels and remembered exits
 * are used to look for a move from one step's regions into another's, and then the open ground
 * around the village gets its threat levels. A failed step or a breach ends the run with false.
 */
#include "terrain_generation/HexRegionsGenerator.h"

#include "Diagnostics.h"
#include "HexLoadingProgress.h"
#include "HexWorld.h"
#include "creatures/HexCreatureMovementHandler.h"
#include "geometry/HexGeometry.h"
#include "terrain/HexDoorManager.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"
#include "terrain_generation/HexCathedralDungeonGenerator.h"
#include "terrain_generation/HexCaveDungeonGenerator.h"
#include "terrain_generation/HexDeepCaveDungeonGenerator.h"
#include "terrain_generation/HexDragonCaveDungeonGenerator.h"
#include "terrain_generation/HexRegionTracker.h"
#include "terrain_generation/HexStartVillageGenerator.h"
#include "terrain_generation/HexThreatLevelCrawler.h"

#include <algorithm>
#include <vector>

namespace {

struct RegionStep {
    double progress;       // reported before the step
    const char* text;      // ... with this text
    int32_t belowBase;     // minHeight = base height - this (the village ignores it)
    const char* label;     // given to the step's new regions
};

constexpr std::array<RegionStep, HexRegionsGenerator::STEP_COUNT> STEPS = {{
        {0.3, "Generating village", 0, "village"},
        {0.4, "Generating caves", 5, "caves"},
        {0.5, "Generating deep caves", 10, "deep_caves"},
        {0.6, "Generating cathedral", 15, "cathedral"},
        {0.7, "Generating dragon caves", 20, "dragon_caves"},
}};

// Wraps the construction in a function, so that a generator is built only when its step runs and
// receives the tracker of that run.
template <typename Generator>
HexRegionsGenerator::RegionGeneratorMaker maker() {
    return [](HexWorld* world, HexRegionTracker* tracker) { return std::make_unique<Generator>(world, tracker); };
}

} // namespace

HexRegionsGenerator::HexRegionsGenerator(HexWorld* world)
    : HexRegionsGenerator(world, {maker<HexStartVillageGenerator>(), maker<HexCaveDungeonGenerator>(),
                                  maker<HexDeepCaveDungeonGenerator>(), maker<HexCathedralDungeonGenerator>(),
                                  maker<HexDragonCaveDungeonGenerator>()}) {}

HexRegionsGenerator::HexRegionsGenerator(HexWorld* world, RegionGeneratorMakers makers)
    : world(world), makers(std::move(makers)) {}

bool HexRegionsGenerator::generateRegions() {
    // Lives for this call only; the generators and the checks below borrow it, and what must
    // outlast it is copied into the members.
    HexRegionTracker tracker;
    std::vector<std::set<HexCoord>> exitAreas;
    // The columns' full height until the village tells where its exits lie.
    int32_t base = 64;
    for (std::size_t index = 0; index < STEP_COUNT; ++index) {
        const RegionStep& step = STEPS[index];
        if (index == 0) {
            HexLoadingProgress::report(step.progress, step.text);
        }
        HexRegionGenerator::RegionOutputDef output;
        {
            // The inner scope destroys the generator as soon as its output is taken, before the
            // next one is made.
            std::unique_ptr<HexRegionGenerator> generator = makers[index](world, &tracker);
            HexRegionGenerator::RegionInputDef input;
            input.exitAreas = exitAreas;
            // With the lowest village exit at height 40, the four later steps get minimum heights
            // of 35, 30, 25 and 20.
            input.minHeight = index == 0 ? 0 : base - step.belowBase;
            output = generator->generate(std::move(input));
        }
        // Starts and labels of the earlier steps stay in the object, so after a false result they
        // describe a partial run.
        if (!output.success) {
            return false;
        }
        regionStarts.insert(output.regionStart);
        if (index == 0) {
            villageStart = output.regionStart;
        }
        // Must run once after each step: only ids without a label are named, so whatever is new in
        // the tracker belongs to this step. If two steps ran before it, both would share one label
        // and a breach between them would go unnoticed.
        labelNewRegions(tracker, step.label);
        if (index == 0) {
            // The base is settled here once, from the village's exits; the exits of later steps do
            // not move it. Without exits it stays at 64.
            for (const std::set<HexCoord>& area : output.exitAreas) {
                base = std::min(base, HexGeometry::getAreaMinHeight(area));
            }
        }
        exitAreas = std::move(output.exitAreas);
        // The last step has no successor, so its exits are not recorded as handed over. The next
        // step's progress is reported here, which is why the loop's top reports only for the first
        // step.
        if (index + 1 < STEP_COUNT) {
            for (const std::set<HexCoord>& area : exitAreas) {
                addHandedOverExits(area);
            }
            HexLoadingProgress::report(STEPS[index + 1].progress, STEPS[index + 1].text);
        }
    }
    HexLoadingProgress::report(0.8, "Checking regions");
    // Needs the labels and handed-over exits of all steps, so it cannot run inside the loop.
    if (checkRegionsBreached(tracker)) {
        return false;
    }
    markSurfaceAroundVillage(tracker, villageStart);
    return true;
}

void HexRegionsGenerator::markSurfaceAroundVillage(const HexRegionTracker& tracker, const HexCoord& village) const {
    HexTerrain* terrain = world->getTerrain();
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    std::map<HexCoord, int32_t>& threats = terrain->getThreatLevels();
    const HexCoord2d centre(village);
    for (const HexCoord2d& column : HexCoord2d::generateAreaCoords(SURFACE_SPAWN_RADIUS, centre)) {
        const auto distance = static_cast<int32_t>(column.getDistance(centre));
        // A column 11 away is skipped, while one 12 away is kept and gets level 12.
        if (distance < SURFACE_SPAWN_CLEARANCE || !terrain->checkInBounds(column)) {
            continue;
        }
        // The column's top tile: a tree or a roof on it is no ground to stand on.
        int32_t top = HexTerrain::TERRAIN_HEIGHT - 1;
        while (top >= 0 && terrain->getTile(HexCoord(column.q, column.r, top)).getTypeId() == air) --top;
        const HexCoord ground(column.q, column.r, top);
        // A column of nothing but air leaves top at -1; testing that first keeps the invalid
        // height away from the terrain and tracker lookups.
        if (top < 0 || !terrain->isTileWalkable(ground) || tracker.getRegion(ground) != 0) {
            continue;
        }
        threats[ground] = distance;
    }
}

void HexRegionsGenerator::labelNewRegions(const HexRegionTracker& tracker, const std::string& label) {
    for (uint64_t id : tracker.getRegionIds()) {
        // try_emplace leaves an existing label alone, so an id keeps the name of the first step
        // that produced it.
        regionLabels.try_emplace(id, label);
    }
}

std::string HexRegionsGenerator::getLabel(const HexRegionTracker& tracker, const HexCoord& cell) const {
    // Empty when the cell's present region has no label; the breach check takes that as a cell it
    // need not judge.
    auto found = regionLabels.find(tracker.getRegion(cell));
    return found != regionLabels.end() ? found->second : std::string();
}

void HexRegionsGenerator::addHandedOverExits(const std::set<HexCoord>& area) {
    handedOverExits.insert(area.begin(), area.end());
}

// Collects, for each walkable cell, the cells that one move in any direction reaches, and compares
// labels rather than region ids. Several regions made by one step may therefore connect freely.
bool HexRegionsGenerator::checkRegionsBreached(const HexRegionTracker& tracker) const {
    HexTerrain* terrain = world->getTerrain();
    std::vector<HexCoord> targets;
    for (const auto& [regionId, regionLabel] : regionLabels) {
        for (const HexCoord& cell : tracker.getRegionCoords(regionId)) {
            // A cell that another region took later is judged as that region's.
            const std::string label = getLabel(tracker, cell);
            if (label.empty() || !terrain->isTileWalkable(cell)) {
                continue;
            }
            // The connection hall of one region opens through its far door
            // into the exit room that the next region takes as its own: that
            // passage is the way down, not a breach.
            if (handedOverExits.contains(cell)) {
                continue;
            }
            targets.clear();
            for (HexCoord2d::HexDirection direction : HexCoord2d::DIRECTIONS) {
                const HexDoorManager::DoorTarget door = HexDoorManager::getMoveTargetDoor(cell, direction, 1, 2, terrain);
                if (door.found) {
                    targets.push_back(door.pos);
                }
                const HexThreatLevelCrawler::LadderCheck ladder =
                        HexThreatLevelCrawler::checkLadder(world, cell, direction);
                if (ladder.found) {
                    // Both ends are tested, whichever of them the cell lies at; an end with the
                    // cell's own label does no harm.
                    targets.push_back(ladder.base);
                    targets.push_back(ladder.top);
                }
                const MoveTarget jump =
                        HexCreatureMovementHandler::getMoveTargetTileReversed(terrain, cell, direction, 1, 6, 0);
                if (jump.found) {
                    targets.push_back(jump.pos);
                }
                const MoveTarget walk = HexCreatureMovementHandler::getMoveTargetTile(terrain, cell, direction, 1, 2, 0);
                if (walk.found) {
                    targets.push_back(walk.pos);
                }
            }
            for (const HexCoord& target : targets) {
                const std::string targetLabel = getLabel(tracker, target);
                // A move from a "caves" cell to a "deep_caves" cell is a breach, unless the target
                // lies in a handed-over exit area. A target without a label, such as ground that
                // belongs to no region, passes.
                if (!targetLabel.empty() && targetLabel != label && !handedOverExits.contains(target)) {
                    DiagnosticLine::warning("HexRegionsGenerator", 220)
                            << "Region breach: " << label << ' ' << cell << " -> " << targetLabel << ' ' << target;
                    // One breach is enough to reject the world, so the warning names the first one
                    // found and not the full list.
                    return true;
                }
            }
        }
    }
    return false;
}
