// The world's terrain: a square grid of size x size hex columns, each 64
// tiles high. The world owns exactly one and builds it before every other
// manager. Every tile change that others must hear about goes through the
// terrain, which announces it on the event bus (TILE_UPDATE_EVENT with a
// HexTile::TileUpdate kind, ITEM_PLACED_EVENT, ITEM_REMOVED_EVENT). It also
// fills itself flat, as scaffolding or generated, keeps the region start
// positions and a threat-level map.
//
// Threads: every change runs on the main thread. Workers read columns and
// tiles through getColumn and getTile (see HexColumn for what they may read
// without locks). setSize rebuilds the grid; no worker may read meanwhile.
#pragma once

#include "geometry/HexCoord.h"
#include "terrain/HexColumn.h"
#include "terrain/HexTile.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

class HexTerrain {
public:
    using ColumnGrid = std::vector<std::vector<HexColumn>>; // [q][r]

    static constexpr int TERRAIN_HEIGHT = 64;
    static constexpr int SCAFFOLDING_TOP = 32; // highest scaffolding height of a blueprint terrain
    // The largest size a world may have: the command line accepts no larger
    // world and a saved terrain of a larger size is refused. A column costs
    // about a hundred bytes, so this is about half a gigabyte of columns.
    static constexpr int MAX_SIZE = 2048;

    explicit HexTerrain(int size);
    HexTerrain(const HexTerrain&) = delete;
    HexTerrain& operator=(const HexTerrain&) = delete;
    virtual ~HexTerrain();

    // Drops every column and builds size x size fresh ones (every type byte
    // 0, no tile free), each knowing its own (q, r).
    void setSize(int size);
    // How many times the grid was built (the constructor's build is the
    // first): a reader who kept columns by position tells from it that every
    // column it knew was destroyed since.
    uint32_t getGridBuilds() const { return grid_builds; }
    // (q count, r count); both equal the size.
    HexCoord2d getSize() const;
    bool checkInBounds(const HexCoord& p) const;
    // Inline, with getColumn: every step a path search weighs reads columns.
    bool checkInBounds(const HexCoord2d& p) const { return p.q >= 0 && p.q < size_q && p.r >= 0 && p.r < size_r; }

    // Reading; off the grid these give the invalid column, the invalid tile,
    // an all-zero TilesState and an empty set.
    HexColumn& getColumn(const HexCoord2d& p) {
        if (!checkInBounds(p)) return HexColumn::getInvalidColumn();
        return columns[static_cast<size_t>(p.q)][static_cast<size_t>(p.r)];
    }
    HexTile getTile(const HexCoord& p);
    const HexColumn::TilesState& getColumnTilesState(const HexCoord2d& p);
    const std::set<uint64_t>& getCreaturesOnColumn(const HexCoord2d& p);
    // The tile's type is WALKABLE and, below height 63, the tile above is
    // PASSABLE_CREATURES (both exactly 1).
    bool isTileWalkable(const HexCoord& p);
    // The highest walkable height from h downwards, -1 when none.
    int findFirstWalkableHeightBelow(const HexCoord2d& column, int h);
    // q, r and z drawn in that order from the simulation's random generator.
    HexCoord getRandomPos() const;

    // Tile changes, announced on the event bus. Positions off the grid are
    // ignored (with a warning for the ones that may come from a peer).
    void setTile(const HexCoord& p, uint64_t typeId);
    void setTileFree(const HexCoord& p, bool free);
    void setTileOverlay(const HexCoord& p, uint64_t typeId); // 0 removes the overlay
    void addItemToTile(const HexCoord& p, uint64_t itemId, int index); // negative index appends
    void removeItemFromTile(const HexCoord& p, uint64_t itemId);
    void setTileItems(const HexCoord& p, const HexColumn::ItemList& items);
    void addCreatureToTile(uint64_t creatureId, const HexCoord& p);
    void removeCreatureFromTile(uint64_t creatureId, const HexCoord& p);
    void clearCreaturesAndItemsOnColumn(const HexCoord2d& p);
    // Main thread, between two ticks: gives back the contents records of the
    // tiles that creatures or items left since the last call and that are
    // empty now, the tables of the columns left without any record, and the
    // column-wide sets of those columns once empty (see HexColumn). What the
    // tiles and columns hold reads the same before and after.
    void releaseEmptyTileContents();
    // The column's item set; kept in step with the tile lists by the item movement.
    void addItemToColumn(uint64_t itemId, const HexCoord2d& p);
    void removeItemFromColumn(uint64_t itemId, const HexCoord2d& p);
    // A client applying the server's terrain information; these announce nothing.
    void updateTile(const HexCoord& p, const HexColumn::TileState& s);
    void updateColumn(const HexCoord2d& p, const HexColumn::TilesState& s);

    // Filling a new world; none of these announces anything.
    void generateTerrain();
    // Dirt at height 0, grass at 1, air above.
    void generateFlatTerrain();
    // Scaffolding at heights 0 to 32, air above: the canvas of a blueprint.
    void generateScaffoldingTerrain();
    uint64_t getScaffoldingTerrainTileId(int height) const;

    void setRegionStarts(const std::set<HexCoord>& starts) { region_starts = starts; }
    std::set<HexCoord> getRegionStarts() const { return region_starts; }

    // Nothing fills the map at run time; readers find it empty.
    std::map<HexCoord, int32_t>& getThreatLevels() { return threat_levels; }
    void clearThreatLevels() { threat_levels.clear(); }

private:
    // Whether a position that reaches the terrain from outside (a peer, a
    // saved game) is on the grid; warns when it is not.
    bool checkExternalPosition(const HexCoord& p, int line) const;
    void postTileUpdate(const HexCoord& p, HexTile::TileUpdate kind, int32_t value);
    void setAllColumnPositions();
    // Remembers a tile whose record may be empty now, for the next release;
    // where nothing releases (a loop that never ticks the world manager),
    // the list stops growing at MAX_LEFT_TILES and those records simply stay.
    void noteLeftTile(const HexCoord& p);

    static constexpr std::size_t MAX_LEFT_TILES = 1 << 16;

    int32_t size_q = 0;                 // columns along q
    int32_t size_r = 0;                 // columns along r
    int32_t height = TERRAIN_HEIGHT;    // tiles per column
    ColumnGrid columns;                 // columns[q][r]
    std::set<HexCoord> region_starts;   // one start position per region
    std::map<HexCoord, int32_t> threat_levels; // threat level per position
    std::vector<HexCoord> left_tiles;   // tiles a creature or an item left since the last release
    std::vector<HexColumn*> emptied_columns; // scratch of releaseEmptyTileContents, kept for its capacity
    std::vector<HexColumn*> recently_left_columns; // emptied columns whose sets wait for the next release
    std::vector<HexColumn*> retried_columns;       // scratch of releaseEmptyTileContents, kept for its capacity
    uint32_t grid_builds = 0;                      // setSize calls
};
