// One hex column of the terrain: a stack of 64 tiles. Per height it stores
// the tile's type byte and a free bit; for heights that need them it also
// keeps, created on first need, the creatures standing on the tile, the
// items lying on it in stacking order and an overlay type. Creatures wander
// over ever more of the world, so those records are given back once they are
// empty again (releaseTileContentsIfEmpty, releaseEmptyContentsArrays), except
// in a column that has ever held an overlay. Column-wide it
// keeps the creatures and items anywhere on the column and the creatures
// that left the column during the current tick; those sets are also created
// on first need, since a world holds a million columns and most of them never
// see a creature or an item, and given back once they are empty again
// (releaseColumnSetsIfEmpty). Their mutex is one of a shared pool, so that it
// outlives them.
//
// Threads: only the main thread changes a column. Path-finding workers read
// type bytes and free bits without locks (they are accessed atomically, one
// byte or one mask at a time). Proximity workers read the column sets while
// holding lockColumn(). Readers that need a stable view of one tile use the
// Copy getters, which take that height's shared tile mutex. The reference
// getters of per-height contents are for the main thread.
#pragma once

#include "geometry/HexColumnHeight.h"
#include "geometry/HexCoord.h"
#include "kinds/ColumnKinds.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

class HexTile;

class HexColumn {
public:
    // The network forms of one tile (3 bytes) and of one column (72 bytes),
    // kept in kinds/ColumnKinds.h so that events can carry them.
    using TileState = ColumnKinds::TileState;
    using TilesState = ColumnKinds::TilesState;

    using ItemList = std::vector<uint64_t>; // item ids in stacking order, each at most once
    using CreatureSet = std::set<uint64_t>;
    using ItemSet = std::set<uint64_t>;

    static constexpr int TILES_PER_COLUMN = HEX_COLUMN_HEIGHT;
    static constexpr unsigned char NO_OVERLAY = 255;

    // Height 64, every type byte 0, no tile free, nothing on it.
    HexColumn();
    HexColumn(const HexColumn&) = delete;
    HexColumn& operator=(const HexColumn&) = delete;
    ~HexColumn();

    // The column returned for positions off the grid: height 0, so every
    // tile taken from it is the invalid tile.
    static HexColumn& getInvalidColumn();
    // The column of the invalid tile: height 64, every type byte 255, nothing free.
    static HexColumn& getInvalidTileColumn();

    void setPos(HexCoord2d p) { pos = p; }
    HexCoord2d getPos() const { return pos; }
    uint32_t getHeight() const { return height; }

    // The tile at height h, the invalid tile when h is outside 0..height-1.
    HexTile operator[](int h);

    // Type bytes and free bits. Lock-free; safe to read from any thread.
    unsigned char getTileTypeByte(int h) const;
    // Stores the byte and marks the tile free.
    void setTileType(int h, unsigned char id);
    // setTileType for every height from first up to (not including) end:
    // the same bytes and free bits, with one atomic update of the free bits
    // instead of one per height (world building writes whole columns).
    void setTileTypes(int first, int end, unsigned char id);
    // setTileType of ids[h] for every height h whose bit is set in heights:
    // a whole column written with one atomic update of its free bits.
    void setTileTypes(uint64_t heights, const unsigned char* ids);
    // The type bytes of all heights, 0 to 63, into out.
    void getTileTypeBytes(unsigned char* out) const;
    bool isTileFree(int h) const;
    void setTileFree(int h, bool free);
    uint64_t getFreeMask() const;

    // The column's own 72-byte record (main thread).
    const TilesState& getTilesState() const { return state; }
    // Overwrites the 64 type bytes and the free mask; overlays, items and creatures stay.
    void setTilesState(const TilesState& s);
    TileState getTileState(int h) const;
    // Type byte, free bit (byte 1 non-zero = free) and overlay of height h.
    void setTileState(int h, const TileState& s);

    // Mask of the heights whose type byte equals id; 0 for ids of 256 or more.
    uint64_t getHeightsOfType(uint64_t id) const;

    // Column-wide creature and item sets, under the column mutex.
    void addCreature(uint64_t id);
    void removeCreature(uint64_t id);
    void clearCreatures();
    // Main thread, or a reader holding lockColumn(). A column that never held
    // a creature answers with an empty set that is not its own.
    const CreatureSet& getCreatures() const;
    // The creatures that left the column during the current tick, in the
    // order they left. Never a list of an earlier tick: an empty list when
    // the list is stale and the column is busy.
    const std::vector<uint64_t>& getRecentCreatures();
    void addItem(uint64_t id);
    void removeItem(uint64_t id);
    void clearItems();
    const ItemSet& getItems() const;
    // Number of creatures plus recent creatures / number of items: hints for
    // workers to pass over idle columns without locking.
    int32_t getCreatureActivity() const { return creature_activity.load(std::memory_order_relaxed); }
    int32_t getItemCount() const { return item_count.load(std::memory_order_relaxed); }
    int32_t getOverlayCount() const { return overlay_count.load(std::memory_order_relaxed); }

    // Holds the column mutex until the lock is dropped. The mutex is
    // recursive so that a holder may still call getRecentCreatures; it is
    // shared with a few other columns, and a holder locks no other column.
    std::unique_lock<std::recursive_mutex> lockColumn() const;

    // What releaseColumnSetsIfEmpty found.
    enum class ColumnSetsRelease {
        GONE,   // the column holds no sets (any it held are freed now)
        IN_USE, // they hold a creature or an item
        RECENT, // no creature on it, but creatures left during the current tick: try on a later tick
    };
    // Main thread, at a point where it holds no reference to the column-wide
    // sets: frees them when they hold no creature and no item and no creature
    // left during the current tick (workers may still read who left). They
    // go under the column mutex, which every other reader holds. Sets that
    // only items keep lose the block of an earlier tick's departures.
    ColumnSetsRelease releaseColumnSetsIfEmpty();
    // Whether the column holds its column-wide sets (made on first need).
    bool hasColumnSets() const { return findColumnSets() != nullptr; }

    // Per-height contents. Heights outside 0..63 are ignored (reads give the
    // empty placeholders).
    void addTileCreature(int h, uint64_t id);
    void removeTileCreature(int h, uint64_t id);
    void clearTileCreatures(int h);
    const CreatureSet& getTileCreatures(int h) const;
    CreatureSet getTileCreaturesCopy(int h) const;
    // Inserts before position index (a negative index, or one past the end,
    // appends); false when the id is already on the tile.
    bool addTileItem(int h, uint64_t id, int index);
    bool removeTileItem(int h, uint64_t id);
    void clearTileItems(int h);
    void setTileItems(int h, const ItemList& list);
    const ItemList& getTileItems(int h) const;
    ItemList getTileItemsCopy(int h) const;
    int getTileNumItems(int h) const;
    // Sets the overlay byte (255 removes it); true when it changed.
    bool setTileOverlay(int h, unsigned char overlay);
    unsigned char getTileOverlay(int h) const;

    // Contents of one height; created on first need and kept until it is
    // empty and released, or the column is destroyed. Guarded by the height's
    // tile mutex.
    struct TileContents {
        CreatureSet creatures;                          // creatures standing on this tile
        ItemList items;                                 // items on this tile, stacking order
        std::atomic<unsigned char> overlay{NO_OVERLAY}; // overlay type byte, 255 = none
    };
    // Creates the contents of height h when missing; the caller holds the
    // height's tile mutex. Null for a height outside 0..63.
    TileContents* getOrCreateTileContents(int h);
    // Whether height h holds a contents record (it needed one and has not
    // been released since).
    bool hasTileContents(int h) const { return findTileContents(h) != nullptr; }
    // Whether the column holds the table of its heights' records.
    bool hasContentsArray() const { return tile_contents.load(std::memory_order_acquire) != nullptr; }

    // Main thread, at a point where it holds no reference to the tile's
    // creatures or items (between two ticks): frees the record of height h
    // when it holds no creature and no item and the column has never held an
    // overlay. The record is taken away under the height's tile mutex, which
    // every other thread holds to read it; the overlay byte alone is read
    // without a lock (getTileOverlay), and only in a column that has held an
    // overlay. True when a record was freed and the column holds no other
    // one, so that its table may go too.
    bool releaseTileContentsIfEmpty(int h);
    // Main thread, as releaseTileContentsIfEmpty: frees the table of the
    // columns that no longer hold any record (and never held an overlay).
    // Other threads find the table under one tile mutex, so all 64 are held
    // while tables go; one call takes them once for the whole list. Returns
    // the number of tables freed.
    static std::size_t releaseEmptyContentsArrays(const std::vector<HexColumn*>& columns);

    // The shared tile mutex guarding height h of this column.
    std::mutex& tileMutex(int h) const;

    static const CreatureSet EMPTY_CREATURES;
    static const ItemList EMPTY_ITEMS;
    static const std::vector<uint64_t> empty_vector;

private:
    // Builds a placeholder column of the given height with every type byte set to type.
    HexColumn(uint32_t height, unsigned char type);

    using ContentsArray = std::array<std::atomic<TileContents*>, TILES_PER_COLUMN>;
    // The column-wide sets, created by the first writer and guarded by the
    // column mutex.
    struct ColumnSets {
        CreatureSet creatures;                  // every creature standing anywhere on the column
        std::vector<uint64_t> recent_creatures; // creatures that left during recent_tick
        std::atomic<uint32_t> recent_tick{0};   // the tick recent_creatures belongs to
        ItemSet items;                          // every item lying anywhere on the column
    };

    TileContents* findTileContents(int h) const;
    bool applyOverlay(int h, unsigned char overlay); // caller holds the tile mutex
    ColumnSets* findColumnSets() const { return column_sets.load(std::memory_order_acquire); }
    // Main thread, holding the column mutex: the sets, created when missing.
    ColumnSets& columnSets();
    // The column's entry of the shared pool of column mutexes.
    std::recursive_mutex& columnMutex() const;

    HexCoord2d pos;                      // the column's (q, r)
    uint16_t height = HEX_COLUMN_HEIGHT; // number of tiles
    // Set, never cleared, when an overlay is first applied: from then on the
    // column's records stay, since getTileOverlay reads them without a lock.
    std::atomic<uint8_t> overlay_seen{0};
    std::atomic<int32_t> creature_activity{0};          // creatures plus recent creatures
    std::atomic<int32_t> item_count{0};                 // number of items
    std::atomic<int32_t> overlay_count{0};              // heights whose overlay byte is not 255
    TilesState state;                                   // type bytes and free mask (the network record)
    std::atomic<ContentsArray*> tile_contents{nullptr}; // null until some height needs contents
    std::atomic<ColumnSets*> column_sets{nullptr};      // null until the column-wide sets are needed, and once emptied
};

// 64 mutexes shared by all columns; height h of a column is guarded by entry
// ((address of the column >> 4) + h) & 63, which spreads a column's heights.
extern std::array<std::mutex, 64> g_tile_mutexes;
