// The per-frame draw list: which cells of the view can be seen, one or more
// drawing jobs (DrawInfo) for every tile, overlay, back face, item, creature
// and visual effect found there, in drawing order from the far side of the
// view to the viewer's side.
//
// A sprite larger than its cell is drawn in pieces: besides the entry in its
// own cell it gets a copy, clipped by the tile mask, in every neighbouring
// cell its pixels reach (SpriteOverlapManager), sorted into that cell's place
// of the order. The order comes from one 64-bit key per cell (packCoordKey)
// that grows towards the viewer, then upwards, then across the view.
//
// Plain computation over the terrain, the world and the effect manager: no
// graphics calls (the overlap measurements go through the world's
// SpriteOverlapManager and its pixel source). Threads: main thread, which
// alone changes the terrain, the creatures and the effects; the visible
// cell set is thread-local.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <vector>

class HexExploredMap;
class HexTerrain;
class HexVisualEffectManager;
class HexWorld;
class VisibleTileSet;

namespace HexDrawVisibilityCalculator {

// What an entry draws.
enum DrawKind : uint32_t {
    TILE = 0,     // a tile drawn FULL
    SPRITE = 1,   // a tile of any other draw type (wall, door, frame, sprite, roof)
    OVERLAY = 2,  // the front graphics of an overlay
    BACK = 3,     // the back graphics of a tile type that has them
    ITEM = 4,     // an item lying on a tile
    OV_BACK = 5,  // the back graphics of an overlay
    CREATURE = 6, // a creature
    EFFECT = 7,   // the visual effects anchored at a cell
};

// The stencil mask an entry is clipped with.
enum MaskType : int32_t {
    NO_MASK = 0,
    TILE_MASK = 1, // the outline of the entry's cell: copies of large sprites
};

// One drawing job of the frame.
struct DrawInfo {
    HexCoord cell;           // the cell in whose place of the order it is drawn
    uint32_t kind = TILE;    // a DrawKind
    uint64_t creatureId = 0; // for CREATURE entries
    HexCoord source;         // the cell the drawn thing belongs to; cell for its own entry
    int32_t mask = NO_MASK;  // a MaskType
    uint64_t itemId = 0;     // for ITEM entries
    int32_t itemIndex = 0;   // for ITEM entries, the item's place in its tile's list

    bool operator==(const DrawInfo&) const = default;
};

// The cell's key against the draw centre for the view direction: depth in
// half steps from the viewer's side (bits 30 and up), the level (24-29),
// 2047 - dq (12-23) and dr + 2048 (0-11), dq and dr clamped to -2048..2047
// and the level to 0..63. A direction outside 0..5 gives every cell the same depth.
uint64_t packCoordKey(const HexCoord& cell, const HexCoord& reference, HexCoord2d::HexDirection direction);

// The entries in drawing order: by the key of their cell and their kind's
// rank (an overlay's back graphics rank with creatures), then by the key of
// their source cell, their kind and their item index, then by the id of the
// creature or item drawn; entries equal in all of these keep their order in
// the list.
std::vector<DrawInfo> sortDrawInfoList(const std::vector<DrawInfo>& list, const HexCoord& centre,
                                       HexCoord2d::HexDirection direction);

// Casts one visibility ray from start (its level is the draw height) in the
// view direction, 31 columns long, sinking level by level, and adds what it
// sees to the set. effectCells, sorted ascending, are the cells whose visual
// effects make an invisible cell count as seen.
void calculateRowVisibility(HexTerrain* terrain, const HexCoord& start, HexCoord2d::HexDirection direction,
                            VisibleTileSet& visible, const std::vector<HexCoord>& effectCells);
// Resets the set around the centre and casts the fan of 25 rays across the
// view direction, each starting 15 columns before the centre line.
void castVisibleCells(HexTerrain* terrain, const HexCoord& centre, int drawHeight, HexCoord2d::HexDirection direction,
                      VisibleTileSet& visible, const std::vector<HexCoord>& effectCells);

// The sorted draw list of the view around centre, cut at drawHeight (0..63).
// selectedId and targetId (0 for none) are the selected creature and the
// controlled creature's target, which are copied into all six neighbours.
// The world may be null (nothing of creatures, items or sprite overlaps is
// then drawn); so may the effect manager.
std::vector<DrawInfo> calculateVisibleTiles(HexTerrain* terrain, HexWorld* world,
                                            const HexVisualEffectManager* effects, const HexCoord& centre,
                                            int drawHeight, HexCoord2d::HexDirection direction, uint64_t selectedId,
                                            uint64_t targetId);

// A tile's own entry (kind TILE or SPRITE without a mask).
bool isDrawnTile(const DrawInfo& info);
// The cell that holds an overlay entry's overlay: its source, one level up
// for the overlay's back graphics.
HexCoord overlayTilePos(const DrawInfo& info);
// Marks the cell of every tile's own entry explored.
void markDrawnTilesExplored(const std::vector<DrawInfo>& list, HexExploredMap& exploredMap);

} // namespace HexDrawVisibilityCalculator
