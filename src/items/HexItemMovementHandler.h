// The world manager through which every item gets into, out of and between
// places: on a terrain tile or in a container slot. Its primitives keep four
// things in step: the terrain's per-tile item lists and per-column item sets,
// the tile a tile-item stands for (HexItemTileManager), the container slots
// and the item's own recorded location. Code that places items without rules
// (loot, crafting, blood, generators, loaders, the console, a client copying
// the server) calls these primitives directly; the request handlers that
// check creatures' moves use them too. Built by the world in both roles.
//
// No primitive ever puts a container inside itself, directly or deeper, nor
// places an id the world does not hold: such a move is refused and changes
// nothing.
//
// Main thread only.
#pragma once

#include "geometry/HexCoord.h"
#include "geometry/HexFace.h"
#include "terrain/HexTile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class EventSubscription;
class HexItem;
class HexWorld;

class HexItemMovementHandler {
public:
    // What verifyTileItemRestrictions answers.
    enum TileItemRestriction : int32_t {
        TILE_ITEM_ALLOWED = 0,
        TILE_ITEM_BLOCKED = 1,
        TILE_ITEM_OWN_TILE = 2, // the target is the tile the item itself stands for
    };

    // authoritative: the world runs as the server.
    HexItemMovementHandler(HexWorld* world, bool authoritative);
    virtual ~HexItemMovementHandler();
    HexItemMovementHandler(const HexItemMovementHandler&) = delete;
    HexItemMovementHandler& operator=(const HexItemMovementHandler&) = delete;

    bool isAuthoritative() const { return authoritative; }

    // Puts an item that lies nowhere yet into the cell's item list at the
    // index (-1 on top), the column's set and its tile.
    void addItemToPos(uint64_t itemId, const HexCoord& pos, int index);
    // The same at the index its stack position asks for: under the fixtures
    // for a bottom-stack type, else on top.
    void addItemToPos(uint64_t itemId, const HexCoord& pos);
    // Number of leading items of the cell that are UNMOVABLE without a TILE_ID.
    int getBottomStackPositionIndex(const HexCoord& pos);
    // Puts an item that lies nowhere yet into the slot. False (nothing done)
    // when the item's own container would end up inside itself.
    bool addItemToContainer(uint64_t itemId, uint64_t containerId, int32_t slot);
    // Moves count units into the slot: a part splits off as a new item, the
    // whole stack moves as the item itself, overwriting the slot. False
    // (nothing done) for a count of 0 or less or a move that would put a
    // container inside itself.
    bool moveItem(uint64_t itemId, int32_t count, uint64_t containerId, int32_t slot);
    // Moves count units onto the tile, merging into its top item first; what
    // is left moves as the item itself or splits off. The moved item faces
    // orientation. Nothing for a count of 0 or less.
    void moveItem(uint64_t itemId, int32_t count, const HexCoord& pos, int32_t orientation);
    // Merges up to count units of moving into target when they stack; returns
    // the units moved (0 for a count of 0 or less).
    int32_t tryItemStacking(HexItem* moving, HexItem* target, int32_t count);
    int32_t tryItemStackingOnTile(HexItem* moving, const HexCoord& pos, int32_t count);
    int32_t tryItemStackingOnContainer(HexItem* moving, uint64_t containerId, int32_t slot, int32_t count);
    // A new stack size; 0 or less erases the item.
    void updateItemStackSize(uint64_t itemId, int32_t size);
    // Takes the item out of its place and asks the world to erase it.
    void eraseItem(uint64_t itemId);
    // After a tile-item left pos: what lay on the tile it stood for falls one
    // level, then what lay above that, up to the first level without items.
    void dropTileItemStack(const HexItem* item, const HexCoord& pos);
    // Re-announces every item inside the item's container tree, depth first.
    void notifyNestedItems(uint64_t itemId);

    // The column across a side face when the tile there at pos's height lets
    // creatures pass; none for the top and bottom faces.
    std::optional<HexCoord2d> getOpenAdjacentColumn(const HexCoord& pos, HexFace::Face face);
    // Where an item dropped through that opening lands.
    std::optional<HexCoord> resolveHoleDropTarget(const HexCoord& pos, HexFace::Face face);
    // Whether an item of the type may be put at the cell.
    bool isPosFreeForItem(uint64_t itemTypeId, const HexCoord& pos);
    // Whether a tile-item may leave its place and go to the target tile.
    TileItemRestriction verifyTileItemRestrictions(const HexItem* item, std::optional<HexTile> target,
                                                   const HexCoord& pos);

private:
    // Takes the item out of the tile list, column set and tile, or out of its
    // slot; dropStack: let what lay on its tile fall.
    void takeOutOfPlace(HexItem* item, bool dropStack);
    // Whether putting the item into the container would nest a container in itself.
    bool wouldNestInItself(const HexItem* item, uint64_t containerId);
    // A new item of the moving item's type holding count units, registered with the world.
    uint64_t splitOff(HexItem* source, int32_t count, int32_t orientation, bool setOrientation);
    void notifyNestedItems(uint64_t itemId, int depth);

    HexWorld* world;     // not owned
    bool authoritative;  // true on the server
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
