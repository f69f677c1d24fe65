#include "pathfinding/HexSuperPathFinder.h"

#include "Diagnostics.h"
#include "HexWorld.h"
#include "abilities/JumpAbility.h"
#include "behavior/HexBrainLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureMovementHandler.h"
#include "geometry/HexCoordTable.h"
#include "geometry/HexGridCoordTable.h"
#include "items/HexItem.h"
#include "pathfinding/HexPathCostProfileLibrary.h"
#include "random/HexRandom.h"
#include "terrain/HexDoorManager.h"
#include "terrain/HexLadderManager.h"
#include "terrain/HexRopeManager.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

using Finder = HexSuperPathFinder;
using CostTable = HexPathCostProfileLibrary::CostTable;

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;
constexpr int64_t SPECIAL_MOVE_COST = 1000;
// What a "never" cell costs when the search starts on forbidden ground, so
// that the creature can still walk out.
constexpr int64_t FORBIDDEN_START_STEP_COST = 10000;
// Item property slots read by the move-items test.
constexpr auto ITEM_SLOT_TYPE = static_cast<HexItem::Property>(7); // where the item may be carried
constexpr auto ITEM_TILE_ID = static_cast<HexItem::Property>(9);   // tile type the item stands for, 0 for none

// The cost profile a creature's main brain names; 0 for none.
uint64_t brainPathCostProfileId(int32_t brainId) {
    return brainId <= 0 ? 0 : HexBrainLibrary::getInstance()->getPathCostProfileId(static_cast<uint64_t>(brainId));
}

HexCoord raised(const HexCoord& cell, int32_t levels) { return HexCoord(cell.q, cell.r, cell.z + levels); }

HexCoord2d neighbourColumn(const HexCoord& cell, HexCoord2d::HexDirection direction) {
    return HexCoord2d(cell) + HexCoord2d::HexCoord2dFromDirection(direction);
}

// ---------------------------------------------------------------- special moves

using SpecialMoveTest = bool (*)(HexTerrain*, HexWorld*, const Finder::PathFindConfig&, const HexCoord&,
                                 HexCoord2d::HexDirection, Finder::PathStep*);

bool findDoorStep(HexTerrain* terrain, HexWorld*, const Finder::PathFindConfig& config, const HexCoord& cell,
                  HexCoord2d::HexDirection direction, Finder::PathStep* step) {
    const HexDoorManager::DoorTarget door =
        HexDoorManager::getMoveTargetDoor(cell, direction, config.clearance_height, config.step_height, terrain);
    if (!door.found || terrain->getTile(door.pos).getProperty(HexTile::WALKABLE) != 1) {
        return false;
    }
    *step = {Finder::OPEN_DOOR, door.pos};
    return true;
}

// Whether the items lying on the cell include one that stands for a tile and
// may never be moved: such a pile cannot be cleared.
bool holdsUnmovableTileItem(HexTerrain* terrain, HexWorld* world, const HexCoord& cell) {
    for (uint64_t itemId : terrain->getTile(cell).getItemsCopy()) {
        const HexItem* item = world ? world->getItemThreadSafe(itemId) : HexItem::getInvalidItem();
        if (item->getProperty(ITEM_TILE_ID) != 0 && item->getProperty(ITEM_SLOT_TYPE) == HexItem::UNMOVABLE) {
            return true;
        }
    }
    return false;
}

bool findMoveItemsStep(HexTerrain* terrain, HexWorld* world, const Finder::PathFindConfig& config,
                       const HexCoord& cell, HexCoord2d::HexDirection direction, Finder::PathStep* step) {
    const HexCoord2d column = neighbourColumn(cell, direction);
    std::optional<HexCoord> target;
    for (int32_t z = cell.z; z < HexTerrain::TERRAIN_HEIGHT; ++z) {
        const HexCoord here(column.q, column.r, z);
        if (terrain->getTile(here).getProperty(HexTile::ITEM_TILE) == 1) {
            const HexCoord below = raised(here, -1);
            if (!target && !holdsUnmovableTileItem(terrain, world, below)) {
                target = below;
            }
            continue;
        }
        if (target || z > cell.z + config.step_height) {
            break;
        }
    }
    if (!target) {
        return false;
    }
    if (target->z < cell.z) {
        for (int32_t z = target->z + config.clearance_height; z <= cell.z + config.clearance_height; ++z) {
            const HexTile tile = terrain->getTile(HexCoord(column.q, column.r, z));
            if (tile.getProperty(HexTile::ITEM_TILE) == 0 && tile.getProperty(HexTile::PASSABLE_CREATURES) == 0) {
                return false;
            }
        }
    }
    *step = {Finder::MOVE_ITEMS, *target};
    return true;
}

bool findLadderStep(HexTerrain* terrain, HexWorld*, const Finder::PathFindConfig&, const HexCoord& cell,
                    HexCoord2d::HexDirection direction, Finder::PathStep* step) {
    const HexCoord2d column = neighbourColumn(cell, direction);
    for (int32_t offset : {-1, 0, 1}) {
        const HexLadderManager::LadderExtent ladder =
            HexLadderManager::getLadderBaseAndHeight(HexCoord(column.q, column.r, cell.z + offset), terrain);
        if (ladder.height > 0) {
            const HexCoord top = raised(ladder.base, ladder.height);
            *step = {Finder::USE_LADDER, top.z > cell.z ? top : ladder.base};
            return true;
        }
    }
    return false;
}

bool isRopeLinkUsable(HexTerrain* terrain, const Finder::PathFindConfig& config, const HexCoord& from,
                      const HexCoord& to) {
    if (std::abs(to.z - from.z) > config.rope_step_height) {
        return false;
    }
    const HexCoord2d offset = HexCoord2d(to) - HexCoord2d(from);
    const MoveTarget target = HexCreatureMovementHandler::getMoveTargetTileReversed(
        terrain, from, HexCoord2d::directionFromHexCoord2d(offset), config.clearance_height, config.rope_step_height,
        config.move_profile_id);
    return target.found && target.pos == to;
}

// The tests a configuration allows, in the order they are tried.
struct SpecialMoveList {
    std::array<SpecialMoveTest, 3> tests{};
    int count = 0;
};

SpecialMoveList findSpecialMoveFunctions(const Finder::PathFindConfig& config) {
    SpecialMoveList list;
    if (config.opens_doors) list.tests[list.count++] = &findDoorStep;
    if (config.moves_items) list.tests[list.count++] = &findMoveItemsStep;
    if (config.uses_ladders) list.tests[list.count++] = &findLadderStep;
    return list;
}

// ---------------------------------------------------------------- search tables

// The visited table of one search grows with the cells it reaches, never
// with its limit (a flood over a large world may be allowed hundreds of
// millions of expansions). Only look-ups are made of it.
//
// A thread's searches are mostly alike in size, and a table grown anew for
// each paid for its growth every time: a table that ends leaves its room to
// the thread's next search, emptied, unless it grew past what a local search
// needs. A table moved from leaves nothing.
class VisitTable : public HexCoordTable<Finder::StepInfo> {
public:
    VisitTable() : HexCoordTable(takeSpare()) { restart(); }
    ~VisitTable() { leaveSpare(std::move(*this)); }
    VisitTable(VisitTable&&) = default;
    VisitTable& operator=(VisitTable&&) = delete;
    VisitTable(const VisitTable&) = delete;
    VisitTable& operator=(const VisitTable&) = delete;

    // Empties the table and keeps its room.
    void clear() { restart(); }

private:
    using Table = HexCoordTable<Finder::StepInfo>;
    // Room kept for the next search, at most (1.3 MB of slots).
    static constexpr std::size_t LARGEST_KEPT = std::size_t{1} << 15;

    static std::optional<Table>& spare() {
        thread_local std::optional<Table> kept;
        return kept;
    }
    static Table takeSpare() {
        std::optional<Table>& kept = spare();
        if (!kept) {
            return Table();
        }
        Table table = std::move(*kept);
        kept.reset();
        return table;
    }
    static void leaveSpare(Table&& table) {
        if (table.capacity() == 0 || table.capacity() > LARGEST_KEPT) {
            return;
        }
        std::optional<Table>& kept = spare();
        if (!kept || kept->capacity() < table.capacity()) {
            kept.emplace(std::move(table));
        }
    }
};
// The visited table of a flood that may reach the whole world: indexed by
// column, so that a flood of a million cells looks up its neighbours in
// nearby memory. Its column index costs four bytes per column of the world,
// too much for the many small searches.
using WorldVisitTable = HexGridCoordTable<Finder::StepInfo>;

void prepareTable(VisitTable&, HexTerrain*) {}
void prepareTable(WorldVisitTable& table, HexTerrain* terrain) {
    const HexCoord2d extent = terrain ? terrain->getSize() : HexCoord2d(0, 0);
    table.reset(extent);
    // Such a flood reaches about a cell per column: room for that many spares
    // it the copies of its growth (memory it does not reach is never touched).
    table.reserve(static_cast<std::size_t>(std::max(extent.q, 0)) * static_cast<std::size_t>(std::max(extent.r, 0)));
}

// The special steps of one search; key k is entry k - 1, keys count from 1.
using SpecialList = std::vector<std::pair<Finder::PathStep, Finder::StepInfo>>;

// What one exploration leaves for path rebuilding, in the search's own tables.
template <typename Table>
struct SearchTablesOf {
    Table visited;
    SpecialList specialSteps;
    HexCoord end; // the goal reached, or the closest cell
};
using SearchTables = SearchTablesOf<VisitTable>;

// Rebuilds the steps from start to end over any pair of tables: lookUp(cell)
// and special(key) answer the entry or throw std::out_of_range.
template <typename LookUp, typename Special>
Finder::PathSteps rebuildPath(const LookUp& lookUp, const Special& special, std::size_t tableSizes,
                              const HexCoord& start, const HexCoord& end, const Finder::PathFindConfig& config) {
    Finder::PathSteps steps;
    const Finder::StepInfo* endEntry = nullptr;
    try {
        endEntry = &lookUp(end);
    } catch (const std::out_of_range&) {
        return steps;
    }
    try {
        steps.push_back({Finder::MOVE, end});
        HexCoord current = end;
        Finder::StepInfo entry = *endEntry;
        // Every entry points to a cheaper one, so a walk longer than the
        // tables can only come from broken tables.
        std::size_t budget = tableSizes + 1;
        while (current != start) {
            if (budget-- == 0) {
                throw std::runtime_error("path tables loop");
            }
            if (entry.special_id == 0) {
                current = entry.previous;
                steps.push_back({Finder::MOVE, current});
                entry = lookUp(current);
            } else {
                const auto& [step, stepEntry] = special(entry.special_id);
                if (config.closes_doors && step.type == Finder::OPEN_DOOR && steps.size() > 1) {
                    steps.insert(steps.end() - 2, Finder::PathStep{Finder::CLOSE_DOOR, step.target});
                }
                steps.push_back(step);
                entry = stepEntry;
                // The special step's own entry leads on from the cell it was taken from.
                steps.push_back({Finder::MOVE, entry.previous});
                current = entry.previous;
                entry = lookUp(current);
            }
        }
    } catch (const std::exception&) {
        DiagnosticLine("HexSuperPathFinder", "calculatePath", 636) << "Failed to calculate path.";
        steps.clear();
    }
    return steps;
}

template <typename Table>
Finder::PathSteps rebuildPath(const SearchTablesOf<Table>& tables, const HexCoord& start, const HexCoord& end,
                              const Finder::PathFindConfig& config) {
    auto lookUp = [&](const HexCoord& cell) -> const Finder::StepInfo& { return tables.visited.at(cell); };
    auto special = [&](int32_t key) -> const std::pair<Finder::PathStep, Finder::StepInfo>& {
        if (key < 1 || static_cast<std::size_t>(key) > tables.specialSteps.size()) {
            throw std::out_of_range("no such special step");
        }
        return tables.specialSteps[static_cast<std::size_t>(key) - 1];
    };
    return rebuildPath(lookUp, special, tables.visited.size() + tables.specialSteps.size(), start, end, config);
}

// ---------------------------------------------------------------- the flood

using OpenEntry = std::pair<HexCoord, int64_t>; // cell and priority

// Min-heap on the priority alone, as the A* search orders it.
struct ByPriority {
    bool operator()(const OpenEntry& a, const OpenEntry& b) const { return a.second > b.second; }
};
// Min-heap on the priority, then the smaller cell: equal-cost alternatives
// resolve the same way on every run.
struct ByPriorityThenCell {
    bool operator()(const OpenEntry& a, const OpenEntry& b) const {
        return a.second != b.second ? a.second > b.second : b.first < a.first;
    }
};

// The type bytes a door or ladder test could start from, and the heights of
// the neighbouring column (relative to the expanded cell) those tests read
// first. The moving-items test reads any tile type, so with it every test runs.
struct SpecialTileBytes {
    explicit SpecialTileBytes(const Finder::PathFindConfig& config) {
        // Beyond this span the pre-test would cost more than the tests.
        constexpr int32_t LARGEST_SPAN = 8;
        alwaysTest = config.moves_items || config.step_height < 0 || config.step_height > LARGEST_SPAN;
        if (alwaysTest || (!config.opens_doors && !config.uses_ladders)) {
            return;
        }
        lowest = 1;
        highest = -1;
        if (config.opens_doors) {
            // The door test looks at offsets -step .. +step one level up.
            lowest = std::min(lowest, 1 - config.step_height);
            highest = std::max(highest, 1 + config.step_height);
        }
        if (config.uses_ladders) {
            lowest = std::min(lowest, -1);
            highest = std::max(highest, 1);
        }
        for (int byte = 0; byte < HexTile::NUM_TYPES; ++byte) {
            const HexTile::PropertyRow& row = HexTile::getTypeProperties(static_cast<uint64_t>(byte));
            const bool door = config.opens_doors &&
                              HexTile::getTypeProperties(static_cast<uint64_t>(row[HexTile::TYPE_ID]))[HexTile::DOOR_TO] != 0;
            const bool ladder = config.uses_ladders && row[HexTile::LADDER] != 0;
            special[static_cast<std::size_t>(byte)] = door || ladder;
        }
    }

    bool alwaysTest = false;
    int32_t lowest = 0;  // lowest height offset read
    int32_t highest = 0; // highest height offset read
    std::array<bool, HexTile::NUM_TYPES> special{}; // the byte is a door or a ladder
};

// The state of one search and the expansion rule shared by every search.
template <typename Table>
class Exploration {
public:
    Exploration(HexWorld* world, HexTerrain* terrain, const HexCoord& start, const Finder::PathFindConfig& config)
        : world(world), terrain(terrain), config(config), specials(findSpecialMoveFunctions(config)),
          profile(HexPathCostProfileLibrary::getInstance()->getPathCostProfile(config.path_cost_profile_id)),
          hasProfile(config.path_cost_profile_id != 0), specialBytes(config) {
        if (config.uses_ropes && world && world->getRopeManager()) {
            ropes = world->getRopeManager()->getRopeLinks();
        }
        if (hasProfile) {
            startForbidden = standingCost(start) == HexPathCostProfileLibrary::NEVER;
        }
        prepareTable(result.visited, terrain);
        result.visited.assign(start, {0, start, 0});
    }

    // Expands c: walking steps, special steps and rope steps, each pushed with
    // its new cost plus the heuristic of its target.
    template <typename Push>
    void expand(const HexCoord& c, Push&& push) {
        const int64_t g = result.visited.find(c)->cost;
        for (int d = 0; d < 6; ++d) {
            const auto direction = static_cast<HexCoord2d::HexDirection>(d);
            const MoveTarget t = HexCreatureMovementHandler::getMoveTargetTile(
                terrain, c, direction, config.clearance_height, config.step_height, config.move_profile_id);
            // A walk speed of 0 would take forever (and divide by zero): no step.
            if (t.found && t.speed > 0) {
                int64_t standing = 0;
                if (admit(t.pos, standing)) {
                    int64_t stepCost = 10000 / t.speed;
                    if (!t.free) {
                        stepCost *= 10;
                    }
                    const int64_t cost = g + standing + stepCost;
                    auto [entry, fresh] = result.visited.tryEmplace(t.pos, Finder::StepInfo{cost, c, 0});
                    if (fresh || cost < entry->cost) {
                        *entry = {cost, c, 0};
                        push(t.pos, cost);
                    }
                }
            }
            if (specials.count == 0 || !mayHoldSpecialStep(c, direction)) {
                continue;
            }
            for (int i = 0; i < specials.count; ++i) {
                Finder::PathStep step;
                if (specials.tests[i](terrain, world, config, c, direction, &step)) {
                    recordSpecial(c, g, step, push);
                }
            }
        }
        if (ropes) {
            auto links = ropes->find(c);
            if (links != ropes->end()) {
                for (const HexCoord& to : links->second) {
                    if (isRopeLinkUsable(terrain, config, c, to)) {
                        recordSpecial(c, g, Finder::PathStep{Finder::USE_ROPE, to}, push);
                    }
                }
            }
        }
    }

    // Drops the tables so that no path can be rebuilt.
    void forget() {
        result.visited.clear();
        result.specialSteps.clear();
    }

    SearchTablesOf<Table> result;
    bool forbiddenInTheWay = false;

private:
    // Whether any tile the door or ladder tests of this step would start from
    // is a door or a ladder: most of a world holds neither, and there every
    // special test would fail.
    bool mayHoldSpecialStep(const HexCoord& c, HexCoord2d::HexDirection direction) const {
        if (specialBytes.alwaysTest) {
            return true;
        }
        HexColumn& column = terrain->getColumn(neighbourColumn(c, direction));
        const int height = static_cast<int>(column.getHeight());
        for (int64_t z = static_cast<int64_t>(c.z) + specialBytes.lowest; z <= c.z + specialBytes.highest; ++z) {
            const unsigned char byte =
                z < 0 || z >= height ? HexTile::INVALID_TYPE_BYTE : column.getTileTypeByte(static_cast<int>(z));
            if (specialBytes.special[byte]) {
                return true;
            }
        }
        return false;
    }

    int32_t standingCost(const HexCoord& cell) const {
        return Finder::getStandingPathCost(terrain, cell, config.clearance_height, profile);
    }

    // The standing cost of entering the cell; false when it is refused.
    bool admit(const HexCoord& cell, int64_t& standing) {
        if (!hasProfile) {
            standing = 0;
            return true;
        }
        const int32_t value = standingCost(cell);
        if (value == HexPathCostProfileLibrary::NEVER) {
            if (!startForbidden) {
                forbiddenInTheWay = true;
                return false;
            }
            standing = FORBIDDEN_START_STEP_COST;
            return true;
        }
        standing = value;
        return true;
    }

    template <typename Push>
    void recordSpecial(const HexCoord& from, int64_t g, const Finder::PathStep& step, Push&& push) {
        int64_t standing = 0;
        if (!admit(step.target, standing)) {
            return;
        }
        const int64_t cost = g + SPECIAL_MOVE_COST + standing;
        const Finder::StepInfo* found = result.visited.find(step.target);
        if (found && cost >= found->cost) {
            return;
        }
        result.specialSteps.push_back({step, Finder::StepInfo{cost, from, 0}});
        const auto key = static_cast<int32_t>(result.specialSteps.size());
        result.visited.assign(step.target, {cost, HexCoord(), key});
        push(step.target, cost);
    }

    HexWorld* world;
    HexTerrain* terrain;
    const Finder::PathFindConfig& config;
    SpecialMoveList specials;
    const CostTable& profile;
    bool hasProfile;
    bool startForbidden = false;
    std::shared_ptr<const RopeLinkSnapshot> ropes;
    SpecialTileBytes specialBytes;
};

HexTerrain* terrainOf(HexWorld* world) { return world ? world->getTerrain() : nullptr; }

template <typename HeuristicFn, typename GoalFn>
SearchTables explore(HexWorld* world, const HexCoord& start, const Finder::PathFindConfig& config,
                                  const HeuristicFn& h, const GoalFn& goal, Finder::PathDiagnostics* diagnostics) {
    Exploration<VisitTable> search(world, terrainOf(world), start, config);
    std::vector<OpenEntry> open;
    open.emplace_back(start, 0);
    int32_t expanded = 0;
    bool limitHit = false;
    HexCoord closest = start;
    int64_t best = h(start);
    HexCoord last = start;
    auto push = [&](const HexCoord& cell, int64_t cost) {
        open.emplace_back(cell, cost + h(cell));
        std::push_heap(open.begin(), open.end(), ByPriority{});
    };
    while (!open.empty()) {
        std::pop_heap(open.begin(), open.end(), ByPriority{});
        const HexCoord c = open.back().first;
        open.pop_back();
        last = c;
        const int64_t hc = h(c);
        if (hc < best) {
            best = hc;
            closest = c;
        }
        if (goal(c)) {
            search.result.end = c;
            if (diagnostics) {
                *diagnostics = {true, false, expanded, static_cast<int32_t>(search.result.visited.size()), c, closest,
                                search.forbiddenInTheWay};
            }
            return std::move(search.result);
        }
        if (expanded >= config.search_limit) {
            limitHit = true;
            break;
        }
        search.expand(c, push);
        ++expanded;
    }
    search.result.end = closest;
    if (diagnostics) {
        *diagnostics = {false, limitHit, expanded, static_cast<int32_t>(search.result.visited.size()), last, closest,
                        search.forbiddenInTheWay};
    }
    if (!config.keep_partial_result) {
        search.forget();
    }
    return std::move(search.result);
}

// The flood of the multi-target searches: cheapest first, no goal.
template <typename Order, typename Table = VisitTable>
SearchTablesOf<Table> flood(HexWorld* world, const HexCoord& start, const Finder::PathFindConfig& config) {
    Exploration<Table> search(world, terrainOf(world), start, config);
    std::vector<OpenEntry> open;
    open.emplace_back(start, 0);
    int32_t expanded = 0;
    auto push = [&](const HexCoord& cell, int64_t cost) {
        open.emplace_back(cell, cost);
        std::push_heap(open.begin(), open.end(), Order{});
    };
    while (!open.empty()) {
        std::pop_heap(open.begin(), open.end(), Order{});
        const HexCoord c = open.back().first;
        open.pop_back();
        if (expanded >= config.search_limit) {
            break;
        }
        search.expand(c, push);
        ++expanded;
    }
    if (!config.keep_partial_result) {
        search.forget();
    }
    return std::move(search.result);
}

} // namespace

// ---------------------------------------------------------------- configuration

int32_t HexSuperPathFinder::getStandingPathCost(HexTerrain* terrain, const HexCoord& cell, int clearanceHeight,
                                               const std::array<int32_t, 256>& profile) {
    int32_t cost = 0;
    // One column holds every level read: take it once, and the tile of each
    // level as getTile would give it.
    HexColumn& column = terrain->getColumn(HexCoord2d(cell.q, cell.r));
    for (int32_t i = 0; i <= clearanceHeight; ++i) {
        const HexTile tile = column[raised(cell, i).z];
        for (uint64_t type : {tile.getTypeId(), tile.getOverlayTypeId()}) {
            if (type == 0 || type >= profile.size()) {
                continue;
            }
            const int32_t value = profile[type];
            if (value == HexPathCostProfileLibrary::NEVER) {
                return HexPathCostProfileLibrary::NEVER;
            }
            cost = std::max(cost, value);
        }
    }
    return cost;
}

HexSuperPathFinder::PathFindConfig HexSuperPathFinder::createPathConfig(HexWorld* world, uint64_t creatureId) {
    const HexCreature* creature = world->getCreature(creatureId);
    PathFindConfig config;
    config.path_type = REACH;
    // Widened with sign, as the property is stored.
    config.move_profile_id =
        static_cast<uint64_t>(static_cast<int64_t>(creature->getProperty(HexCreature::MOVE_PROFILE, EFFECTIVE)));
    config.clearance_height = creature->getProperty(HexCreature::CLEARANCE_HEIGHT, EFFECTIVE);
    config.step_height = creature->getProperty(HexCreature::STEP_HEIGHT, EFFECTIVE);
    config.search_limit = 250;
    config.stop_distance = 1;
    config.vertical_stop_distance = 1;
    config.keep_partial_result = false;
    config.opens_doors = creature->getProperty(HexCreature::OPENS_DOORS, EFFECTIVE) != 0;
    config.closes_doors = false;
    config.moves_items = creature->getProperty(HexCreature::MOVES_ITEMS, EFFECTIVE) != 0;
    config.uses_ladders = creature->getProperty(HexCreature::USES_LADDERS, EFFECTIVE) != 0;
    refreshCreatureConfig(world, creatureId, config);
    return config;
}

void HexSuperPathFinder::refreshCreatureConfig(HexWorld* world, uint64_t creatureId, PathFindConfig& config) {
    const HexCreature* creature = world->getCreature(creatureId);
    config.path_cost_profile_id = brainPathCostProfileId(creature->getProperty(HexCreature::BRAIN, EFFECTIVE));
    config.uses_ropes = false;
    config.rope_step_height = 0;
    if (const uint64_t ropeAbility = HexRopeManager::findRopeAbility(world, creatureId); ropeAbility != 0) {
        config.uses_ropes = true;
        if (const auto* jump = dynamic_cast<const JumpAbility*>(world->getAbility(ropeAbility))) {
            config.rope_step_height = jump->getMaxStepHeight();
        }
    }
}

bool HexSuperPathFinder::isEnteringForbiddenTile(HexWorld* world, uint64_t creatureId, const HexCoord& cell) {
    const HexCreature* creature = world->getCreature(creatureId);
    const uint64_t profileId = brainPathCostProfileId(creature->getProperty(HexCreature::BRAIN, EFFECTIVE));
    if (profileId == 0) {
        return false;
    }
    const int clearance = creature->getProperty(HexCreature::CLEARANCE_HEIGHT, EFFECTIVE);
    const CostTable& profile = HexPathCostProfileLibrary::getInstance()->getPathCostProfile(profileId);
    HexTerrain* terrain = world->getTerrain();
    if (getStandingPathCost(terrain, creature->getPos(), clearance, profile) == HexPathCostProfileLibrary::NEVER) {
        return false;
    }
    return getStandingPathCost(terrain, cell, clearance, profile) == HexPathCostProfileLibrary::NEVER;
}

bool HexSuperPathFinder::isMoveForbidden(HexWorld* world, uint64_t creatureId, HexCoord2d::HexDirection direction) {
    const HexCreature* creature = world->getCreature(creatureId);
    const MoveTarget target = HexCreatureMovementHandler::getMoveTargetTile(
        world->getTerrain(), creature->getPos(), direction, creature->getProperty(HexCreature::CLEARANCE_HEIGHT, EFFECTIVE),
        creature->getProperty(HexCreature::STEP_HEIGHT, EFFECTIVE),
        static_cast<uint64_t>(static_cast<int64_t>(creature->getProperty(HexCreature::MOVE_PROFILE, EFFECTIVE))));
    if (!target.found || !target.free) {
        return true;
    }
    return isEnteringForbiddenTile(world, creatureId, target.pos);
}

std::optional<HexCoord2d::HexDirection> HexSuperPathFinder::pickRandomAllowedDirection(HexWorld* world,
                                                                                       uint64_t creatureId) {
    std::vector<HexCoord2d::HexDirection> allowed;
    for (int d = 0; d < 6; ++d) {
        const auto direction = static_cast<HexCoord2d::HexDirection>(d);
        if (!isMoveForbidden(world, creatureId, direction)) {
            allowed.push_back(direction);
        }
    }
    if (allowed.empty()) {
        return std::nullopt;
    }
    return allowed[static_cast<std::size_t>(HexRandom::getUniformInt(0, static_cast<int32_t>(allowed.size()) - 1))];
}

// ---------------------------------------------------------------- searches

HexSuperPathFinder::PathSteps HexSuperPathFinder::findPath(HexWorld* world, const HexCoord& start,
                                                           const HexCoord& goal, const PathFindConfig& config,
                                                           PathDiagnostics* diagnostics) {
    const int64_t s = config.stop_distance;
    const int64_t v = config.vertical_stop_distance;
    auto columns = [goal](const HexCoord& c) { return static_cast<int64_t>(c.getDistance2d(goal)); };
    auto levels = [goal](const HexCoord& c) { return static_cast<int64_t>(std::abs(static_cast<int64_t>(c.z) - goal.z)); };
    auto rebuild = [&](const SearchTables& result) { return rebuildPath(result, start, result.end, config); };
    switch (config.path_type) {
    case REACH:
        return rebuild(explore(
            world, start, config, [&](const HexCoord& c) { return (columns(c) + levels(c)) * 100; },
            [&](const HexCoord& c) { return columns(c) <= s && levels(c) <= v; }, diagnostics));
    case FLEE:
        return rebuild(explore(
            world, start, config, [&](const HexCoord& c) { return std::max<int64_t>(0, s - columns(c)) * 100; },
            [&](const HexCoord& c) { return columns(c) >= s; }, diagnostics));
    case AT_DISTANCE:
        return rebuild(explore(
            world, start, config, [&](const HexCoord& c) { return std::abs(columns(c) + levels(c) - s) * 100; },
            [&](const HexCoord& c) { return columns(c) == s && levels(c) <= v; }, diagnostics));
    default:
        std::printf("Error. Invalid path_type %d\n", static_cast<int>(config.path_type));
        std::fflush(stdout);
        return {};
    }
}

HexSuperPathFinder::ExplorePathResult HexSuperPathFinder::explorePaths(HexWorld* world, const HexCoord& start,
                                                                       const PathFindConfig& config,
                                                                       const Heuristic& heuristic,
                                                                       const GoalTest& goalTest,
                                                                       PathDiagnostics* diagnostics) {
    SearchTables tables = explore(world, start, config, heuristic, goalTest, diagnostics);
    ExplorePathResult result;
    result.visited.reserve(tables.visited.size());
    tables.visited.forEach([&](const HexCoord& cell, const StepInfo& entry) { result.visited.emplace(cell, entry); });
    for (std::size_t i = 0; i < tables.specialSteps.size(); ++i) {
        result.specialSteps.emplace(static_cast<int32_t>(i + 1), tables.specialSteps[i]);
    }
    result.end = tables.end;
    return result;
}

HexSuperPathFinder::PathSteps HexSuperPathFinder::calculatePath(const VisitedTable& visited,
                                                                const SpecialStepTable& specialSteps,
                                                                const HexCoord& start, const HexCoord& end,
                                                                const PathFindConfig& config) {
    auto lookUp = [&](const HexCoord& cell) -> const StepInfo& { return visited.at(cell); };
    auto special = [&](int32_t key) -> const std::pair<PathStep, StepInfo>& { return specialSteps.at(key); };
    return rebuildPath(lookUp, special, visited.size() + specialSteps.size(), start, end, config);
}

namespace {

// The paths of the flood's tables to the reached targets.
std::map<HexCoord, Finder::PathSteps> reachedTargetPaths(const SearchTables& result, const HexCoord& start,
                                                         const std::vector<HexCoord>& targets,
                                                         const Finder::PathFindConfig& config) {
    std::map<HexCoord, Finder::PathSteps> paths;
    for (const HexCoord& target : targets) {
        if (!result.visited.find(target)) {
            continue;
        }
        Finder::PathSteps steps = rebuildPath(result, start, target, config);
        if (!steps.empty()) {
            paths[target] = std::move(steps);
        }
    }
    return paths;
}

// The box of the flood's reached cells, widened by the given offsets; false
// when it reached nothing.
bool reachedBox(const SearchTables& result, int32_t across, int32_t up, HexCoord& low, HexCoord& high) {
    if (result.visited.size() == 0) {
        return false;
    }
    low = HexCoord(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                   std::numeric_limits<int32_t>::max());
    high = HexCoord(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                    std::numeric_limits<int32_t>::min());
    result.visited.forEach([&](const HexCoord& cell, const Finder::StepInfo&) {
        low = HexCoord(std::min(low.q, cell.q), std::min(low.r, cell.r), std::min(low.z, cell.z));
        high = HexCoord(std::max(high.q, cell.q), std::max(high.r, cell.r), std::max(high.z, cell.z));
    });
    low = HexCoord(low.q - across, low.r - across, low.z - up);
    high = HexCoord(high.q + across, high.r + across, high.z + up);
    return true;
}

} // namespace

std::map<HexCoord, HexSuperPathFinder::PathSteps> HexSuperPathFinder::findMultiPath(HexWorld* world,
                                                                                    const HexCoord& start,
                                                                                    std::vector<HexCoord> targets,
                                                                                    const PathFindConfig& config) {
    return reachedTargetPaths(flood<ByPriorityThenCell>(world, start, config), start, targets, config);
}

std::map<HexCoord, HexSuperPathFinder::PathSteps> HexSuperPathFinder::findMultiPathWithin(
    HexWorld* world, const HexCoord& start, const TargetsInBox& targetsInBox, const PathFindConfig& config) {
    const SearchTables result = flood<ByPriorityThenCell>(world, start, config);
    HexCoord low;
    HexCoord high;
    if (!reachedBox(result, 0, 0, low, high)) {
        return {};
    }
    return reachedTargetPaths(result, start, targetsInBox(low, high), config);
}

namespace {

// Hands the path to each reached target to visit, in coordinate order and each target once.
template <typename Table>
void visitReachedTargetPaths(const SearchTablesOf<Table>& result, const HexCoord& start,
                             std::vector<HexCoord> targets, const Finder::PathFindConfig& config,
                             const Finder::PathVisitor& visit) {
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    for (const HexCoord& target : targets) {
        if (!result.visited.find(target)) {
            continue;
        }
        const Finder::PathSteps steps = rebuildPath(result, start, target, config);
        if (!steps.empty()) {
            visit(target, steps);
        }
    }
}

} // namespace

void HexSuperPathFinder::visitMultiPaths(HexWorld* world, const HexCoord& start, std::vector<HexCoord> targets,
                                         const PathFindConfig& config, const PathVisitor& visit) {
    // A flood allowed as many expansions as the world has columns may well
    // reach all of it.
    const HexCoord2d extent = world && world->getTerrain() ? world->getTerrain()->getSize() : HexCoord2d(0, 0);
    const bool wholeWorld = static_cast<int64_t>(config.search_limit) >= static_cast<int64_t>(extent.q) * extent.r;
    if (wholeWorld && extent.q > 0 && extent.r > 0) {
        visitReachedTargetPaths(flood<ByPriorityThenCell, WorldVisitTable>(world, start, config), start,
                                std::move(targets), config, visit);
    } else {
        visitReachedTargetPaths(flood<ByPriorityThenCell>(world, start, config), start, std::move(targets), config,
                                visit);
    }
}

namespace {

// The cost to each target that the flood reached, or to the cheapest reached
// cell within the stop distances around it.
std::map<HexCoord, int64_t> reachedTargetCosts(const SearchTables& result, const std::vector<HexCoord>& targets,
                                               const Finder::PathFindConfig& config) {
    std::map<HexCoord, int64_t> costs;
    for (const HexCoord& target : targets) {
        if (const Finder::StepInfo* own = result.visited.find(target)) {
            costs[target] = own->cost;
            continue;
        }
        std::optional<int64_t> lowest;
        for (const HexCoord& near :
             HexCoord::generateVolumeCoords(config.stop_distance, config.vertical_stop_distance, target)) {
            const Finder::StepInfo* found = result.visited.find(near);
            if (found && (!lowest || found->cost < *lowest)) {
                lowest = found->cost;
            }
        }
        if (lowest) {
            costs[target] = *lowest;
        }
    }
    return costs;
}

} // namespace

std::map<HexCoord, int64_t> HexSuperPathFinder::findMultiPathCosts(HexWorld* world, const HexCoord& start,
                                                                   std::vector<HexCoord> targets,
                                                                   const PathFindConfig& config) {
    return reachedTargetCosts(flood<ByPriority>(world, start, config), targets, config);
}

std::map<HexCoord, int64_t> HexSuperPathFinder::findMultiPathCostsWithin(HexWorld* world, const HexCoord& start,
                                                                         const TargetsInBox& targetsInBox,
                                                                         const PathFindConfig& config) {
    const SearchTables result = flood<ByPriority>(world, start, config);
    // A target counts when a reached cell lies within the stop distances of
    // it, and those distances bound each coordinate's offset on their own.
    HexCoord low;
    HexCoord high;
    if (!reachedBox(result, std::max(config.stop_distance, 0), std::max(config.vertical_stop_distance, 0), low,
                    high)) {
        return {};
    }
    return reachedTargetCosts(result, targetsInBox(low, high), config);
}
