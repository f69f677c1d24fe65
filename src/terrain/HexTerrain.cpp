/*
 * Holds the grid of tile columns and is the gate through which tiles, items and creatures on it
 * change. A change typically runs through a bounds check, then the column that stores the data,
 * then an event telling the rest of the program. Filling a new grid and applying received state
 * write to the columns directly and post no event. Tiles that lose their last content are only
 * noted, and a later release call frees their storage. The bookkeeping for that holds raw pointers
 * into the grid, so rebuilding the grid must drop it first.
 */
#include "terrain/HexTerrain.h"

#include "Diagnostics.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "random/HexRandom.h"
#include "terrain/HexTileLibrary.h"
#include "terrain_generation/HexTerrainGenerator.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Returned by reference for columns off the grid, so it has to outlive every call; a local set
// would leave the caller with a dangling reference.
const std::set<uint64_t> empty_set;

} // namespace

HexTerrain::HexTerrain(int size) {
    setSize(size);
}

HexTerrain::~HexTerrain() = default;

void HexTerrain::setSize(int size) {
    // The columns waiting for a later release are the ones about to be
    // destroyed: the release after a rebuild would otherwise reach into
    // freed columns. The new columns hold nothing to give back.
    left_tiles.clear();
    recently_left_columns.clear();
    retried_columns.clear();
    emptied_columns.clear();
    columns.clear();
    // Counted on every rebuild, even to the same size, because the old columns are destroyed
    // either way and references to them end here.
    ++grid_builds;
    // A negative size becomes 0, which gives an empty grid where every position is out of bounds;
    // without this the cast to size_t below would ask for a huge allocation.
    size = std::max(size, 0);
    size_q = size;
    size_r = size;
    columns.reserve(static_cast<size_t>(size));
    for (int q = 0; q < size; ++q) columns.emplace_back(static_cast<size_t>(size));
    setAllColumnPositions();
}

HexCoord2d HexTerrain::getSize() const {
    return HexCoord2d(size_q, size_r);
}

bool HexTerrain::checkInBounds(const HexCoord& p) const {
    return p.q >= 0 && p.q < size_q && p.r >= 0 && p.r < size_r && p.z >= 0 && p.z < height;
}

HexTile HexTerrain::getTile(const HexCoord& p) {
    return getColumn(HexCoord2d(p.q, p.r))[p.z];
}

const HexColumn::TilesState& HexTerrain::getColumnTilesState(const HexCoord2d& p) {
    return getColumn(p).getTilesState();
}

const std::set<uint64_t>& HexTerrain::getCreaturesOnColumn(const HexCoord2d& p) {
    if (!checkInBounds(p)) return empty_set;
    return getColumn(p).getCreatures();
}

// Both properties must be exactly 1. Height 63 is the top of the column, so it has no tile above
// to test and its own type decides alone.
bool HexTerrain::isTileWalkable(const HexCoord& p) {
    HexColumn& column = getColumn(HexCoord2d(p.q, p.r));
    if (HexTile::getTypeProperties(column[p.z].getTypeByte())[HexTile::WALKABLE] != 1) return false;
    if (p.z > 62) return true;
    return HexTile::getTypeProperties(column[p.z + 1].getTypeByte())[HexTile::PASSABLE_CREATURES] == 1;
}

// With h = 100 the search starts at 63; with a negative h the loop never runs and the result is
// -1.
int HexTerrain::findFirstWalkableHeightBelow(const HexCoord2d& column, int h) {
    // Nothing above the top tile is walkable; starting there spares a long
    // walk down from a large h.
    for (int z = std::min(h, height - 1); z >= 0; --z)
        if (isTileWalkable(HexCoord(column.q, column.r, z))) return z;
    return -1;
}

// The three draws are separate statements because C++ leaves the evaluation order of constructor
// arguments open; drawn inside the call, the same random sequence could give different positions.
HexCoord HexTerrain::getRandomPos() const {
    int q = HexRandom::getUniformInt(0, size_q - 1);
    int r = HexRandom::getUniformInt(0, size_r - 1);
    int z = HexRandom::getUniformInt(0, height - 1);
    return HexCoord(q, r, z);
}

// --- changes ---

void HexTerrain::postTileUpdate(const HexCoord& p, HexTile::TileUpdate kind, int32_t value) {
    EventHandler::addEvent(HexEvent::makeTileUpdateEvent(p, kind, value));
}

// The line is the caller's __LINE__, so the warning points at the operation that was refused and
// not at this helper.
bool HexTerrain::checkExternalPosition(const HexCoord& p, int line) const {
    if (checkInBounds(p)) return true;
    (DiagnosticLine::warning("HexTerrain", line) << "Position outside the terrain ignored. ")
        .value("q", p.q)
        .value("r", p.r)
        .value("z", p.z);
    return false;
}

// Posts TYPE_CHANGED even when the tile already had this type, since the old type is not compared.
void HexTerrain::setTile(const HexCoord& p, uint64_t typeId) {
    if (!checkInBounds(p)) return;
    HexTileLibrary::getInstance()->setTile(getColumn(HexCoord2d(p.q, p.r)), p.z, typeId);
    postTileUpdate(p, HexTile::TYPE_CHANGED, static_cast<int32_t>(typeId));
}

void HexTerrain::setTileFree(const HexCoord& p, bool free) {
    if (!checkExternalPosition(p, __LINE__)) return;
    HexColumn& column = getColumn(HexCoord2d(p.q, p.r));
    // Setting the state a tile already has posts nothing, so callers may repeat the call freely,
    // as the column clearing does for all its heights.
    if (column.isTileFree(p.z) == free) return;
    column.setTileFree(p.z, free);
    postTileUpdate(p, HexTile::FREE_CHANGED, free ? 1 : 0);
}

void HexTerrain::setTileOverlay(const HexCoord& p, uint64_t typeId) {
    if (!checkInBounds(p)) return;
    // Type id 0 stands for no overlay. A removal therefore posts the NO_OVERLAY byte as its value,
    // not 0.
    unsigned char overlay = typeId == 0 ? HexColumn::NO_OVERLAY : static_cast<unsigned char>(typeId);
    if (getColumn(HexCoord2d(p.q, p.r)).setTileOverlay(p.z, overlay))
        postTileUpdate(p, HexTile::OVERLAY_CHANGED, overlay);
}

void HexTerrain::addItemToTile(const HexCoord& p, uint64_t itemId, int index) {
    if (!checkExternalPosition(p, __LINE__)) return;
    HexColumn& column = getColumn(HexCoord2d(p.q, p.r));
    if (!column.addTileItem(p.z, itemId, index)) return;
    postTileUpdate(p, HexTile::NUM_ITEMS_CHANGED, static_cast<int32_t>(column.getTileNumItems(p.z)));
    EventHandler::addEvent(HexEvent::makeItemPlacedEvent(itemId, p));
}

// Does not note the tile for the release; that happens in removeItemFromColumn, which has to be
// called as well to keep the column's item set in step.
void HexTerrain::removeItemFromTile(const HexCoord& p, uint64_t itemId) {
    if (!checkExternalPosition(p, __LINE__)) return;
    HexColumn& column = getColumn(HexCoord2d(p.q, p.r));
    if (!column.removeTileItem(p.z, itemId)) return;
    postTileUpdate(p, HexTile::NUM_ITEMS_CHANGED, static_cast<int32_t>(column.getTileNumItems(p.z)));
    EventHandler::addEvent(HexEvent::makeItemRemovedEvent(itemId, p));
}

void HexTerrain::setTileItems(const HexCoord& p, const HexColumn::ItemList& items) {
    if (!checkExternalPosition(p, __LINE__)) return;
    HexColumn& column = getColumn(HexCoord2d(p.q, p.r));
    // Copied before the overwrite, because the events below are worked out from the difference
    // between the old and the new list.
    HexColumn::ItemList old = column.getTileItemsCopy(p.z);
    column.setTileItems(p.z, items);
    if (items.empty() && !old.empty()) noteLeftTile(p);
    // Only a different count is posted here. Replacing items 5 and 7 with 7 and 9 keeps the count
    // at 2, so listeners get just a removal of 5 and a placement of 9; a mere reordering posts
    // nothing.
    if (items.size() != old.size())
        postTileUpdate(p, HexTile::NUM_ITEMS_CHANGED, static_cast<int32_t>(items.size()));
    auto contains = [](const HexColumn::ItemList& list, uint64_t id) {
        return std::find(list.begin(), list.end(), id) != list.end();
    };
    for (uint64_t id : old)
        if (!contains(items, id)) EventHandler::addEvent(HexEvent::makeItemRemovedEvent(id, p));
    for (uint64_t id : items)
        if (!contains(old, id)) EventHandler::addEvent(HexEvent::makeItemPlacedEvent(id, p));
}

void HexTerrain::addCreatureToTile(uint64_t creatureId, const HexCoord& p) {
    if (!checkInBounds(p)) return;
    HexColumn& column = getColumn(HexCoord2d(p.q, p.r));
    column.addTileCreature(p.z, creatureId);
    // If the tile was already reserved as a step target it is not free, and this posts no second
    // FREE_CHANGED.
    setTileFree(p, false);
    column.addCreature(creatureId);
}

void HexTerrain::removeCreatureFromTile(uint64_t creatureId, const HexCoord& p) {
    if (!checkInBounds(p)) return;
    HexColumn& column = getColumn(HexCoord2d(p.q, p.r));
    column.removeTileCreature(p.z, creatureId);
    // A reserved step target has no creature yet; removing any creature
    // from an empty tile therefore also releases a reservation.
    if (column.getTileCreatures(p.z).empty()) {
        // Reached only once the last creature is gone: of two creatures sharing a tile, the first
        // to leave keeps it occupied.
        setTileFree(p, true);
        noteLeftTile(p);
    }
    column.removeCreature(creatureId);
}

void HexTerrain::clearCreaturesAndItemsOnColumn(const HexCoord2d& p) {
    if (!checkInBounds(p)) return;
    HexColumn& column = getColumn(p);
    // One note at height 0 covers the whole column, because the release looks at every height. It
    // may come before the clearing, since the list is read only by the release.
    noteLeftTile(HexCoord(p.q, p.r, 0));
    for (int z = 0; z < height; ++z) {
        column.clearTileCreatures(z);
        column.clearTileItems(z);
        column.setTileOverlay(z, HexColumn::NO_OVERLAY);
        setTileFree(HexCoord(p.q, p.r, z), true);
    }
    column.clearCreatures();
    column.clearItems();
}

void HexTerrain::noteLeftTile(const HexCoord& p) {
    if (left_tiles.size() < MAX_LEFT_TILES) left_tiles.push_back(p);
}

void HexTerrain::releaseEmptyTileContents() {
    // Columns put off by the previous call are work too, even when no tile was left since.
    if (left_tiles.empty() && recently_left_columns.empty()) return;
    emptied_columns.clear();
    // The column-wide sets of a column that creatures left during this tick
    // wait for a later call: this tick's proximity workers may still read
    // who left.
    retried_columns.swap(recently_left_columns);
    recently_left_columns.clear();
    for (HexColumn* column : retried_columns) {
        // RECENT means the sets must wait longer, so the column goes back on the list for the next
        // call.
        if (column->releaseColumnSetsIfEmpty() == HexColumn::ColumnSetsRelease::RECENT)
            recently_left_columns.push_back(column);
    }
    retried_columns.clear();
    for (const HexCoord& p : left_tiles) {
        if (!checkInBounds(p)) continue;
        HexColumn& column = getColumn(HexCoord2d(p.q, p.r));
        if (column.releaseColumnSetsIfEmpty() == HexColumn::ColumnSetsRelease::RECENT &&
            (recently_left_columns.empty() || recently_left_columns.back() != &column)) {
            // The test against the last entry catches only repeats in a row. Notes for columns A,
            // A, B, A give A, B, A here; the sort at the end removes the other repeat.
            recently_left_columns.push_back(&column);
        }
        if (!column.hasContentsArray()) continue; // released through an earlier entry
        // Every height of the column: an item's height is not noted, and one
        // may have fallen from the tile it left. Heights without a record
        // cost a load each, no lock.
        bool holdsAny = false;
        for (int z = 0; z < height; ++z) {
            if (!column.hasTileContents(z)) continue;
            column.releaseTileContentsIfEmpty(z);
            holdsAny = holdsAny || column.hasTileContents(z);
        }
        // One remaining record at any height keeps the column's whole table.
        if (!holdsAny) emptied_columns.push_back(&column);
    }
    left_tiles.clear();
    HexColumn::releaseEmptyContentsArrays(emptied_columns);
    emptied_columns.clear();
    // A column left several times in the tick is listed once.
    std::sort(recently_left_columns.begin(), recently_left_columns.end());
    // unique drops only neighbouring duplicates, hence the sort before it: A, B, A becomes A, A, B
    // and then A, B.
    recently_left_columns.erase(std::unique(recently_left_columns.begin(), recently_left_columns.end()),
                                recently_left_columns.end());
}

void HexTerrain::addItemToColumn(uint64_t itemId, const HexCoord2d& p) {
    if (!checkInBounds(p)) return;
    getColumn(p).addItem(itemId);
}

void HexTerrain::removeItemFromColumn(uint64_t itemId, const HexCoord2d& p) {
    if (!checkInBounds(p)) return;
    getColumn(p).removeItem(itemId);
    // The item left one of the column's tiles (removeItemFromTile, whose
    // height is not known here); the release looks at every height.
    noteLeftTile(HexCoord(p.q, p.r, 0));
}

// Writes straight to the column and posts no event, unlike setTile and setTileFree.
void HexTerrain::updateTile(const HexCoord& p, const HexColumn::TileState& s) {
    if (!checkInBounds(p)) return;
    getColumn(HexCoord2d(p.q, p.r)).setTileState(p.z, s);
}

void HexTerrain::updateColumn(const HexCoord2d& p, const HexColumn::TilesState& s) {
    if (!checkInBounds(p)) return;
    HexColumn& column = getColumn(p);
    column.setTilesState(s);
    // Set after the state, so that the column ends up with the position it has in the grid.
    column.setPos(p);
}

// --- filling ---

void HexTerrain::setAllColumnPositions() {
    for (int q = 0; q < size_q; ++q)
        for (int r = 0; r < size_r; ++r)
            columns[static_cast<size_t>(q)][static_cast<size_t>(r)].setPos(HexCoord2d(q, r));
}

void HexTerrain::generateTerrain() {
    HexTerrainGenerator::generateTerrain(columns, *this);
    // The generator received the whole grid to modify, so each column is given its own position
    // again.
    setAllColumnPositions();
}

void HexTerrain::generateFlatTerrain() {
    HexTileLibrary* tiles = HexTileLibrary::getInstance();
    uint64_t dirt = tiles->getTileId("dirt");
    uint64_t grass = tiles->getTileId("grass");
    uint64_t air = tiles->getTileId("air");
    for (auto& row : columns) {
        for (HexColumn& column : row) {
            int columnHeight = static_cast<int>(column.getHeight());
            if (columnHeight <= 0) continue;
            tiles->setTile(column, 0, dirt);
            if (columnHeight > 1) tiles->setTile(column, 1, grass);
            // The end height is exclusive. In a column one tile high the range from 2 to 1 is
            // empty and only the dirt is placed.
            tiles->setTiles(column, 2, columnHeight, air);
        }
    }
    setAllColumnPositions();
}

void HexTerrain::generateScaffoldingTerrain() {
    HexTileLibrary* tiles = HexTileLibrary::getInstance();
    uint64_t scaffolding = tiles->getTileId("scaffolding");
    uint64_t air = tiles->getAirTileId();
    for (auto& row : columns)
        for (HexColumn& column : row)
        {
            // The end is exclusive, so SCAFFOLDING_TOP + 1 = 33 fills heights 0 to 32 and the air
            // starts at 33.
            tiles->setTiles(column, 0, std::min(height, SCAFFOLDING_TOP + 1), scaffolding);
            tiles->setTiles(column, SCAFFOLDING_TOP + 1, height, air);
        }
    setAllColumnPositions();
}

// Must follow the same rule as generateScaffoldingTerrain: height 32 gives scaffolding, 33 gives
// air. Change both together.
uint64_t HexTerrain::getScaffoldingTerrainTileId(int tileHeight) const {
    HexTileLibrary* tiles = HexTileLibrary::getInstance();
    return tileHeight <= SCAFFOLDING_TOP ? tiles->getTileId("scaffolding") : tiles->getAirTileId();
}
