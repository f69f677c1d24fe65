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
#include "items/HexContainer.h"
#include "items/HexItem.h"
#include "terrain/HexTile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class EventSubscription;
class HexCreature;
class HexEvent;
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

    // What canItemBePlacedOnSlot answers.
    enum SlotPlacement : int32_t {
        SLOT_FITS = 0,
        SLOT_OUT_OF_REACH = 1,
        SLOT_NO_FREE_HANDS = 2,
        SLOT_WRONG_TYPE = 3,
    };
    // What hasCreatureCapacityForItem answers.
    enum Capacity : int32_t {
        CAPACITY_FITS = 0,
        CAPACITY_STAMINA = 1,
        CAPACITY_MANA = 2,
        CAPACITY_HEALTH = 3,
    };

    // ---- Questions the network asks of a request that arrived from a peer
    // whose connection controls controlledCreatureId (0 for none). They look
    // only at the event. A peer moves items only for its own creature; the
    // removal and the forced moves come from the server's own managers and
    // never from a peer.
    static bool mayPeerRequestDrag(const HexEvent& request, uint64_t controlledCreatureId);
    static bool mayPeerRequestDrop(const HexEvent& request, uint64_t controlledCreatureId);
    static bool mayPeerRequestPick(const HexEvent& request, uint64_t controlledCreatureId);
    static bool mayPeerRequestSwap(const HexEvent& request, uint64_t controlledCreatureId);
    static bool mayPeerRequestRemove(const HexEvent& request, uint64_t controlledCreatureId);
    static bool mayPeerRequestForceMove(const HexEvent& request, uint64_t controlledCreatureId);

    // ---- Rules, also asked by behaviours, the item grabber and loadouts.
    // Whether an item of the slot type may lie on a container slot of the type.
    static bool verifySlotTypeConstraints(HexItem::SlotType itemSlot, HexContainer::ContainerSlotType containerSlot);
    // Where an item of the slot type is worn or held; 0 for none.
    static HexContainer::ContainerSlotType itemSlotToContainerSlot(HexItem::SlotType itemSlot);
    // Whether the hands of the container leave room for the item on the slot
    // (the target slot counts as free whatever it holds).
    bool verifyTwoHandedConstraints(const HexContainer* container, int32_t slot, HexItem::SlotType itemSlot);
    SlotPlacement canItemBePlacedOnSlot(const HexItem* item, const HexCreature* requester, uint64_t containerId,
                                        int32_t slot);
    // Whether the carrier can take count units of the item onto the slot
    // (negative: no slot); only containers in its inventory tree count.
    Capacity hasCreatureCapacityForItem(const HexItem* item, int32_t count, const HexCreature* carrier,
                                        uint64_t containerId, int32_t slot);
    // The requester when the container lies in its inventory tree, else the
    // first of its slaves whose tree holds it, else 0.
    uint64_t resolveTargetCreature(uint64_t requesterId, uint64_t containerId);

    // ---- Request handlers (server).
    void processItemDragRequestEvent(HexEvent* event);
    void processItemDropRequestEvent(HexEvent* event);
    void processItemPickRequestEvent(HexEvent* event);
    void processItemSwapRequestEvent(HexEvent* event);
    void processRemoveItemRequestEvent(HexEvent* event);
    void processForceMoveToContainerRequestEvent(HexEvent* event);
    void processForceMoveToPosRequestEvent(HexEvent* event);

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
    // Takes the item out of its place and leaves it in none, still in the
    // world: for a copy read in under the same id that replaces it at once.
    void takeItemOutOfPlace(uint64_t itemId);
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
    // The landing cell and the end of the sight line of an item put at the
    // target through the face; the refusal text when there is none.
    struct Landing {
        std::optional<HexCoord> cell; // where the item lands
        HexCoord lineEnd;             // what the requester must see
        const char* refusal = nullptr;
    };
    Landing resolveLanding(const HexCoord& target, HexFace::Face face, const char* notWalkableText);
    // What a pick or a swap into a container slot finds before anything moves.
    struct SlotMove {
        uint64_t occupantId = 0;                              // what the target slot holds; 0 for nothing
        SlotPlacement placement = SLOT_FITS;                  // whether the item may lie on the slot
        Capacity capacity = CAPACITY_FITS;                    // the carrier's limits
        TileItemRestriction restriction = TILE_ITEM_ALLOWED;  // the item's tile, if it stands for one
        int32_t count = 0;   // units still to place: the requested count, at most the stack, less those merged
        int32_t merged = 0;  // units already merged into a same-type occupant
        bool self = false;   // the target slot lies in the item's own container tree
    };
    // The shared checks of pick and swap; merges into a same-type occupant
    // when every rule lets the item onto the slot.
    SlotMove checkSlotMove(HexItem* item, const HexCreature* requester, uint64_t targetId, int32_t targetSlot,
                           int32_t amount);
    // Sends the refusal for a slot the item may not lie on (none for the
    // item's own tile); true when the request ends there.
    bool refusePlacement(uint64_t creatureId, const SlotMove& move);
    // Sends the requester a refusal.
    static void refuse(uint64_t creatureId, const char* text);
    static const char* placementText(SlotPlacement placement);
    static const char* capacityText(Capacity capacity);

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
