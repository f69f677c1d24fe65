/*
 * Builds one frame's drawing jobs in three stages: rays mark the cells that can be seen, Builder
 * turns each marked cell into entries and clipped copies, and a sort puts them in drawing order.
 * packCoordKey ties the last two stages together, because Builder decides with it which neighbours
 * need a copy; both must therefore use the same centre and direction. The visible set has to be
 * complete before Builder starts, since item copies look up other cells in it. That set and the
 * ray queue are thread-local scratch storage, emptied before each use.
 */
#include "graphics/view/HexDrawVisibilityCalculator.h"

#include "HexWorld.h"
#include "control/HexExploredMap.h"
#include "creatures/HexCreature.h"
#include "graphics/effects/HexVisualEffectManager.h"
#include "graphics/view/SpriteOverlapManager.h"
#include "graphics/view/VisibleTileSet.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <algorithm>
#include <array>

namespace HexDrawVisibilityCalculator {

namespace {

constexpr int32_t RAY_LENGTH = 31;   // columns a ray covers: 15 before the centre line, the line, 15 beyond
constexpr int32_t RAY_BEHIND = 15;   // columns a ray starts before the centre line
constexpr int32_t FAN_WIDTH = 24;    // the fan is 25 rays wide across the view
constexpr int32_t LEVELS = HexTerrain::TERRAIN_HEIGHT;

using Row = HexTile::PropertyRow;
using Direction = HexCoord2d::HexDirection;

// The second modulo is for negative input, whose C++ remainder is negative: -1 gives -1, then 5.
// Sums above 5 wrap too, so callers may add offsets to a direction freely: 9 becomes 3.
Direction wrapDirection(int32_t value) { return static_cast<Direction>(((value % 6) + 6) % 6); }

HexCoord stepOf(int32_t direction) {
    return HexCoord(HexCoord2d::HexCoord2dFromDirection(wrapDirection(direction)));
}

// The type row at a level; the invalid type outside the column, and so
// everywhere on the column that stands for cells off the grid.
const Row& rowAt(HexColumn& column, int32_t level) {
    // The level is tested before the tile byte is read, so callers may probe one level above or
    // below a column without a check of their own.
    const bool inside = level >= 0 && level < static_cast<int32_t>(column.getHeight());
    return HexTile::getTypeProperties(inside ? column.getTileTypeByte(level) : HexTile::INVALID_TYPE_BYTE);
}

const Row& rowAt(HexTerrain* terrain, const HexCoord& cell) {
    return rowAt(terrain->getColumn(HexCoord2d(cell)), cell.z);
}

bool isVisibleOpaque(const Row& row) { return row[HexTile::VISIBLE] == 1 && row[HexTile::OPAQUE] == 1; }

// Up to six world offsets (level 0) of the neighbours a sprite, or its extra
// sprite, reaches in the view direction.
struct Offsets {
    // Filled from the front; only the first count entries mean anything.
    std::array<HexCoord, 6> steps;
    int count = 0;
};

// Both sprites mark the same six flags, so a neighbour reached by both yields one step and the
// array cannot overflow. Without an overlap manager the result is empty and the sprite is drawn in
// its own cell alone.
Offsets getSpriteOverlaps(SpriteOverlapManager* overlaps, uint64_t spriteId, uint64_t extraSpriteId,
                          Direction direction) {
    Offsets result;
    if (overlaps == nullptr) {
        return result;
    }
    // The measurements are in screen directions (1 up the screen); screen
    // direction v is world direction v + dir + 5.
    std::array<bool, 6> reached{};
    auto collect = [&](uint64_t id) {
        if (id == 0) {
            return;
        }
        for (const HexCoord2d& offset : overlaps->getAdjacentSpriteOverlap(id)) {
            reached[static_cast<size_t>(wrapDirection(HexCoord2d::directionFromHexCoord2d(offset)))] = true;
        }
    };
    collect(spriteId);
    collect(extraSpriteId);
    for (int32_t v = 0; v < 6; ++v) {
        if (reached[static_cast<size_t>(v)]) {
            // Screen direction 1 must come out as the view direction itself: with direction 2, 1 +
            // 2 + 5 = 8 wraps to 2.
            result.steps[static_cast<size_t>(result.count++)] = stepOf(v + direction + 5);
        }
    }
    return result;
}

// The list being built, with the key of the view for the copy filters.
class Builder {
public:
    // Keeps the pointers and the reference to the visible set without owning them; all must
    // outlive the builder. A null world also leaves overlaps null, which switches off the copies
    // of sprite tiles and overlays.
    Builder(HexTerrain* terrain, HexWorld* world, const HexVisualEffectManager* effects, const HexCoord& centre,
            Direction direction, uint64_t selectedId, uint64_t targetId, const VisibleTileSet& visible)
        : terrain(terrain), world(world), effects(effects), centre(centre), direction(direction),
          selectedId(selectedId), targetId(targetId), visible(visible),
          overlaps(world != nullptr ? world->getSpriteOverlapManager() : nullptr) {}

    // Appends everything found at one visible cell. The order of the calls matters little for
    // drawing, because the sort ranks the kinds afterwards. Items and creatures need the world,
    // effects only their manager.
    void addCell(const HexCoord& c) {
        HexColumn& column = terrain->getColumn(HexCoord2d(c));
        const Row& tile = rowAt(column, c.z);
        const uint64_t key = keyOf(c);
        addTile(c, tile, key);
        addOverlay(c);
        addBack(c, column, tile);
        if (world != nullptr) {
            HexTile here = terrain->getTile(c);
            addItems(c, here);
            addCreatures(c, here, key);
        }
        addEffects(c);
    }

    // In order of discovery; to be sorted before it is drawn.
    std::vector<DrawInfo> list;

private:
    uint64_t keyOf(const HexCoord& cell) const { return packCoordKey(cell, centre, direction); }

    void push(const HexCoord& cell, uint32_t kind, const HexCoord& source, int32_t mask = NO_MASK,
              uint64_t creatureId = 0, uint64_t itemId = 0, int32_t itemIndex = 0) {
        list.push_back(DrawInfo{cell, kind, creatureId, source, mask, itemId, itemIndex});
    }

    // Only the draw type SPRITE spreads into neighbours. Walls, doors, frames and the other
    // non-full types share the entry kind SPRITE but get a single entry.
    void addTile(const HexCoord& c, const Row& tile, uint64_t key) {
        if (tile[HexTile::DRAW_TYPE] == HexTile::FULL) {
            push(c, TILE, c);
            return;
        }
        push(c, SPRITE, c);
        if (tile[HexTile::DRAW_TYPE] != HexTile::SPRITE) {
            return;
        }
        // A sprite tile stands on the tile below: its copies go one level down.
        const Offsets offsets =
            getSpriteOverlaps(overlaps, static_cast<uint64_t>(tile[HexTile::GRAPHICS]), 0, direction);
        const HexCoord below(c.q, c.r, c.z - 1);
        for (int i = 0; i < offsets.count; ++i) {
            const HexCoord n = below + offsets.steps[static_cast<size_t>(i)];
            // The tile's own entry has no mask and already paints over cells drawn before it. Only
            // cells drawn later could hide its overhang, so only they get a copy. Depth outranks
            // level in the key, so a neighbour nearer the viewer passes although it lies one level
            // lower.
            if (keyOf(n) > key) {
                push(n, SPRITE, c, TILE_MASK);
            }
        }
    }

    // The overlay is found from the visible cell beneath it, so it is drawn even when the cell
    // holding it is not in the visible set. Its back belongs to the lower cell and its front to
    // the upper one; overlayTilePos relies on that split.
    void addOverlay(const HexCoord& c) {
        const HexCoord above(c.q, c.r, c.z + 1);
        const uint64_t overlayType = terrain->getTile(above).getOverlayTypeId();
        if (overlayType == 0) {
            return;
        }
        const Row& overlay = HexTile::getTypeProperties(overlayType);
        push(c, OV_BACK, c);
        push(above, OVERLAY, above);
        const struct {
            uint32_t kind;
            int32_t sprite;
            HexCoord home;
        } pieces[2] = {{OV_BACK, overlay[HexTile::BACK_GRAPHICS], c}, {OVERLAY, overlay[HexTile::GRAPHICS], above}};
        // Copies of both pieces go to neighbours on the lower cell's level, but each is compared
        // with the key of its own home cell, one level higher for the front piece.
        for (const auto& piece : pieces) {
            const Offsets offsets = getSpriteOverlaps(overlaps, static_cast<uint64_t>(piece.sprite), 0, direction);
            const uint64_t homeKey = keyOf(piece.home);
            for (int i = 0; i < offsets.count; ++i) {
                const HexCoord n = c + offsets.steps[static_cast<size_t>(i)];
                if (keyOf(n) > homeKey) {
                    push(n, piece.kind, piece.home, TILE_MASK);
                }
            }
        }
    }

    // Places up to two unmasked entries for a type with back graphics: one at a neighbour ahead
    // and one at a supporting tile below. Either is left out when no cell qualifies.
    void addBack(const HexCoord& c, HexColumn& column, const Row& tile) {
        const Row& own = HexTile::getTypeProperties(static_cast<uint64_t>(tile[HexTile::TYPE_ID]));
        if (own[HexTile::BACK_GRAPHICS] == 0) {
            return;
        }
        // The back face shows against the first wall-like neighbour ahead,
        // or failing that the first visible opaque one.
        static constexpr std::array<int32_t, 3> UP_DIRS = {0, 2, 1};
        // The first pass accepts wall-like tiles only, so a wall straight ahead beats a plain
        // solid tile to the side. Within a pass the two flanks are tried before the cell straight
        // ahead, and the first match ends the search.
        bool taken = false;
        for (int pass = 0; pass < 2 && !taken; ++pass) {
            for (int32_t up : UP_DIRS) {
                const HexCoord n = c + stepOf(up + direction + 5);
                const Row& neighbour = rowAt(terrain, n);
                const int32_t drawType = neighbour[HexTile::DRAW_TYPE];
                const bool wallLike =
                    drawType == HexTile::WALL || drawType == HexTile::DOOR || drawType == HexTile::FRAME;
                if (wallLike || (pass == 1 && isVisibleOpaque(neighbour))) {
                    push(n, BACK, c);
                    taken = true;
                    break;
                }
            }
        }
        // Doors and frames are skipped on the way down. From level 5, with a door at 4, a frame at
        // 3 and another type at 2, the entry lands at level 2. From level 0 there is nothing below
        // and no entry.
        for (int32_t z = c.z - 1; z >= 0; --z) {
            const int32_t drawType = rowAt(column, z)[HexTile::DRAW_TYPE];
            if (drawType != HexTile::DOOR && drawType != HexTile::FRAME) {
                push(HexCoord(c.q, c.r, z), BACK, c);
                break;
            }
        }
    }

    // True for the three neighbours on the viewer's side, at two to four turns from the view
    // direction. With direction 5 these are 7, 8 and 9, wrapped to 1, 2 and 3.
    bool isBackDirection(int32_t d) const {
        for (int32_t back = 2; back <= 4; ++back) {
            if (wrapDirection(direction + back) == d) {
                return true;
            }
        }
        return false;
    }

    void addItems(const HexCoord& c, const HexTile& here) {
        const HexColumn::ItemList& items = here.getItems();
        for (size_t i = 0; i < items.size(); ++i) {
            const uint64_t itemId = items[i];
            const auto index = static_cast<int32_t>(i);
            // Even the item's own entry is clipped to its cell, unlike that of a tile or creature.
            // An item that does not fit therefore needs copies in all six neighbours, the farther
            // ones included, and no key test is made.
            push(c, ITEM, c, TILE_MASK, 0, itemId, index);
            if (itemFits(itemId)) {
                continue;
            }
            for (Direction d : HexCoord2d::DIRECTIONS) {
                const HexCoord n = c + stepOf(d);
                push(n, ITEM, c, TILE_MASK, 0, itemId, index);
                // For the other three, an item at level 3 beside visible solid tiles at levels 4
                // and 5 is also copied to 4 and 5. The climb stops at the first cell that is
                // unseen or not solid.
                if (isBackDirection(d)) {
                    continue;
                }
                // In front of the item, its copy also covers the visible
                // solid tiles stacked above that neighbour.
                for (HexCoord m(n.q, n.r, n.z + 1); visible.contains(m) && isVisibleOpaque(rowAt(terrain, m));
                     ++m.z) {
                    push(m, ITEM, c, TILE_MASK, 0, itemId, index);
                }
            }
        }
    }

    // An unknown item, or a missing overlap manager, counts as fitting: the item keeps its own
    // entry and gets no copies.
    bool itemFits(uint64_t itemId) const {
        const HexItem* item = world->getItem(itemId);
        if (item == nullptr || overlaps == nullptr) {
            return true;
        }
        const auto type = static_cast<uint64_t>(item->getProperty(HexItem::TYPE));
        const bool directional = HexItemLibrary::getInstance()->isItemDirectional(type);
        return overlaps->itemFitsInTile(static_cast<uint64_t>(item->getProperty(HexItem::GRAPHICS)), directional);
    }

    void addCreatures(const HexCoord& c, const HexTile& here, uint64_t key) {
        constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;
        for (uint64_t id : here.getCreatures()) {
            const HexCreature* creature = world->getCreature(id);
            Offsets offsets;
            if (id == selectedId || id == targetId) {
                // The selection and target marks reach into every neighbour.
                for (Direction d : HexCoord2d::DIRECTIONS) {
                    offsets.steps[static_cast<size_t>(offsets.count++)] = stepOf(d);
                }
            } else {
                // The extra sprite is measured together with the main one, so an overhang of
                // either brings a copy.
                offsets = getSpriteOverlaps(
                    overlaps, static_cast<uint64_t>(creature->getProperty(HexCreature::GRAPHICS_ID, EFFECTIVE)),
                    static_cast<uint64_t>(creature->getProperty(HexCreature::EXTRA_GRAPHICS_ID, EFFECTIVE)),
                    direction);
            }
            // A stepping creature is drawn between two cells: it also sorts
            // with the other end of its step. Only while it stands on one
            // end: one put down elsewhere mid-step is drawn where it stands
            // (as the interpolator places it), not also at a step it left.
            const HexCoord start = creature->getStartPos();
            const HexCoord target = creature->getTargetPos();
            if (creature->getProperty(HexCreature::MOVE_STATE, EFFECTIVE) == 1 && start != target &&
                (c == start || c == target)) {
                // The end of the step where the creature does not stand. If it stands on the
                // target, this is the start cell. The entry there is pushed without a key test,
                // but the copies around it are still compared with the key of the standing cell.
                const HexCoord e = start != c ? start : target;
                push(e, CREATURE, c, TILE_MASK, id);
                addCopies(e, offsets, key, CREATURE, c, id);
            }
            // The unmasked entry is pushed once, at the standing cell, whether or not the creature
            // is stepping.
            push(c, CREATURE, c, NO_MASK, id);
            addCopies(c, offsets, key, CREATURE, c, id);
        }
    }

    // Neighbours are counted from the given cell, while the key is the caller's and may belong to
    // another cell. Cells drawn no later than that key get no copy.
    void addCopies(const HexCoord& from, const Offsets& offsets, uint64_t key, uint32_t kind, const HexCoord& source,
                   uint64_t creatureId) {
        for (int i = 0; i < offsets.count; ++i) {
            const HexCoord n = from + offsets.steps[static_cast<size_t>(i)];
            if (keyOf(n) > key) {
                push(n, kind, source, TILE_MASK, creatureId);
            }
        }
    }

    void addEffects(const HexCoord& c) {
        if (effects == nullptr) {
            return;
        }
        const auto& all = effects->getAllEffects();
        const auto found = all.find(c);
        if (found == all.end() || found->second.empty()) {
            return;
        }
        // One entry stands for all effects of the cell, however many there are. The three copies
        // go to the viewer's side only, to cells drawn later, so they need no key test.
        push(c, EFFECT, c);
        for (int32_t v = 3; v <= 5; ++v) {
            push(c + stepOf(v + direction + 5), EFFECT, c, TILE_MASK);
        }
    }

    HexTerrain* terrain;
    HexWorld* world;
    const HexVisualEffectManager* effects;
    HexCoord centre;
    Direction direction;
    uint64_t selectedId;
    uint64_t targetId;
    // A reference to the caller's set, read when item copies climb a stack.
    const VisibleTileSet& visible;
    SpriteOverlapManager* overlaps; // null without a world
};

} // namespace

// Packs the fields so that a plain integer comparison sorts by depth, then level, then position
// across the view.
uint64_t packCoordKey(const HexCoord& cell, const HexCoord& reference, HexCoord2d::HexDirection direction) {
    // Widened before the subtraction, so coordinates far apart cannot overflow. The clamp keeps
    // each offset within its 12 bits; cells beyond it share the border value.
    const int64_t dq = std::clamp<int64_t>(static_cast<int64_t>(cell.q) - reference.q, -2048, 2047);
    const int64_t dr = std::clamp<int64_t>(static_cast<int64_t>(cell.r) - reference.r, -2048, 2047);
    const int64_t z = std::clamp<int32_t>(cell.z, 0, 63);
    int64_t depth = 8192;
    // Depth stays between 2048 and 14336, so it is never negative and fits 14 bits. For direction
    // 0, dq = -1 and dr = 1 give 8194, two half steps nearer than the centre; dr = 1 alone gives
    // 8193.
    switch (direction) {
    case HexCoord2d::DIRECTION_0: depth = 8192 + dr - dq; break;
    case HexCoord2d::DIRECTION_1: depth = 8192 - dr - 2 * dq; break;
    case HexCoord2d::DIRECTION_2: depth = 8192 - dq - 2 * dr; break;
    case HexCoord2d::DIRECTION_3: depth = 8192 + dq - dr; break;
    case HexCoord2d::DIRECTION_4: depth = 8192 + dr + 2 * dq; break;
    case HexCoord2d::DIRECTION_5: depth = 8192 + dq + 2 * dr; break;
    }
    return static_cast<uint64_t>(dr + 2048) | static_cast<uint64_t>(2047 - dq) << 12 | static_cast<uint64_t>(z) << 24 |
           static_cast<uint64_t>(depth) << 30;
}

// Sorts small keys that point into the list, then copies the entries out; the input stays
// unchanged.
std::vector<DrawInfo> sortDrawInfoList(const std::vector<DrawInfo>& list, const HexCoord& centre,
                                       HexCoord2d::HexDirection direction) {
    struct DrawKey {
        uint64_t primary;
        uint64_t secondary;
        uint64_t thingId; // the creature or item drawn: two creatures on one cell keep their order
        uint32_t index;
    };
    std::vector<DrawKey> keys;
    keys.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const DrawInfo& info = list[i];
        // An overlay's back graphics share a creature's rank in a cell; the
        // source and then the kind decide between them.
        const uint64_t rank = info.kind == OV_BACK ? CREATURE : info.kind;
        const auto itemIndex = static_cast<uint64_t>(std::clamp(info.itemIndex, 0, 65535));
        // A cell key takes 44 bits. Three more for the rank or kind and sixteen for the item index
        // make 63, so neither product overflows. A kind above 7 would spill into the level and
        // position bits.
        keys.push_back({packCoordKey(info.cell, centre, direction) * 8 + rank,
                        (packCoordKey(info.source, centre, direction) * 8 + info.kind) * 65536 + itemIndex,
                        info.creatureId != 0 ? info.creatureId : info.itemId, static_cast<uint32_t>(i)});
    }
    // Ties end on the thing's id, then on the list order: the same scene
    // gives the same order every frame, whatever order its entries came in.
    std::sort(keys.begin(), keys.end(), [](const DrawKey& a, const DrawKey& b) {
        if (a.primary != b.primary) return a.primary < b.primary;
        if (a.secondary != b.secondary) return a.secondary < b.secondary;
        if (a.thingId != b.thingId) return a.thingId < b.thingId;
        // std::sort does not keep equal elements in order by itself; the unique index makes the
        // order total.
        return a.index < b.index;
    });
    std::vector<DrawInfo> sorted;
    sorted.reserve(list.size());
    for (const DrawKey& key : keys) {
        sorted.push_back(list[key.index]);
    }
    return sorted;
}

// Walks breadth-first through the upright slice below the ray, moving only forward and down. An
// open cell passes the view on in both ways, a blocking one below the start level ends it.
// Neighbours beside the ray are added to the set but never walked from.
void calculateRowVisibility(HexTerrain* terrain, const HexCoord& start, HexCoord2d::HexDirection direction,
                            VisibleTileSet& visible, const std::vector<HexCoord>& effectCells) {
    const HexCoord forward = stepOf(direction);
    const HexCoord sideA = stepOf(direction + 1);
    const HexCoord sideB = stepOf(direction + 5);
    const HexCoord2d startColumn(start);

    // The 93 columns the ray touches, looked up once.
    std::array<HexColumn*, RAY_LENGTH> ahead{};
    std::array<HexColumn*, RAY_LENGTH> besideA{};
    std::array<HexColumn*, RAY_LENGTH> besideB{};
    // The pointers are kept for the whole ray, so the columns must stay in place while others are
    // looked up.
    for (int32_t j = 0; j < RAY_LENGTH; ++j) {
        const HexCoord2d column = startColumn + HexCoord2d(forward) * j;
        ahead[static_cast<size_t>(j)] = &terrain->getColumn(column);
        besideA[static_cast<size_t>(j)] = &terrain->getColumn(column + HexCoord2d(sideA));
        besideB[static_cast<size_t>(j)] = &terrain->getColumn(column + HexCoord2d(sideB));
    }

    // Every (depth, level) is treated once; a cell is queued at most twice
    // (from behind and from above), so the queue never outgrows this.
    std::array<uint64_t, RAY_LENGTH> visited{};
    static thread_local std::vector<HexCoord> queue;
    // Clearing keeps the capacity, so later rays on the same thread need no new allocation.
    queue.clear();
    queue.reserve(2 * RAY_LENGTH * LEVELS + 1);
    queue.push_back(start);

    auto isEffectCell = [&](const HexCoord& cell) {
        return std::binary_search(effectCells.begin(), effectCells.end(), cell);
    };

    for (size_t next = 0; next < queue.size(); ++next) {
        // Copied, not referenced, because the loop appends to the queue it is reading.
        const HexCoord c = queue[next];
        // The walk never leaves the ray's line, so the distance from the start is also the index
        // into the column arrays. A sideways step in the queue would break this.
        const int32_t d = HexCoord2d(c).getDistance(startColumn);
        if (d >= RAY_LENGTH || c.z < 0 || c.z >= LEVELS) {
            continue;
        }
        // One bit per level, which limits LEVELS to 64. The range test above must come first, as a
        // negative or larger shift is undefined.
        const uint64_t bit = uint64_t{1} << c.z;
        if ((visited[static_cast<size_t>(d)] & bit) != 0) {
            continue;
        }
        visited[static_cast<size_t>(d)] |= bit;

        HexColumn& column = *ahead[static_cast<size_t>(d)];
        const Row& tile = rowAt(column, c.z);
        bool shows;
        bool blocks;
        if (tile[HexTile::VALID] != 0) {
            shows = tile[HexTile::VISIBLE] == 1 || isEffectCell(c);
            blocks = tile[HexTile::OPAQUE] == 1;
        } else {
            // Cells of undefined type (off the grid too) are solid ground up
            // to level 31 and empty space above.
            shows = blocks = c.z <= 31;
        }

        // Tiles at the cut never block, even solid ones: the view passes over and down through
        // them. A draw height of 10 therefore shows full tiles up to level 9 only.
        if (c.z == start.z) {
            // At the cut only sprite tiles (trees and the like) show, whole:
            // the sprite tiles stacked on them come along.
            if (shows && tile[HexTile::DRAW_TYPE] == HexTile::SPRITE) {
                visible.insert(c);
                // With the cut at 10 and sprite tiles at 10, 11 and 12, all three are added;
                // another draw type at 13 ends the stack.
                for (int32_t z = c.z + 1; z < LEVELS && rowAt(column, z)[HexTile::DRAW_TYPE] == HexTile::SPRITE;
                     ++z) {
                    visible.insert(HexCoord(c.q, c.r, z));
                }
            }
        } else {
            if (shows) {
                visible.insert(c);
            }
            // Tested after the insertion, so a solid tile is itself seen before it stops the view.
            if (blocks) {
                continue;
            }
        }

        if (d < RAY_LENGTH - 1) {
            queue.push_back(c + forward);
            // Only an open cell below the cut reveals its sides, so walls along a passage appear
            // although no ray runs into them.
            if (c.z != start.z) {
                if (rowAt(*besideA[static_cast<size_t>(d)], c.z)[HexTile::VISIBLE] != 0) {
                    visible.insert(c + sideA);
                }
                if (rowAt(*besideB[static_cast<size_t>(d)], c.z)[HexTile::VISIBLE] != 0) {
                    visible.insert(c + sideB);
                }
            }
        }
        if (c.z > 0) {
            queue.push_back(HexCoord(c.q, c.r, c.z - 1));
        }
    }
}

// The rays share nothing but the set, so their order does not matter. The reset comes first
// because the set still holds the cells of the previous call.
void castVisibleCells(HexTerrain* terrain, const HexCoord& centre, int drawHeight, HexCoord2d::HexDirection direction,
                      VisibleTileSet& visible, const std::vector<HexCoord>& effectCells) {
    visible.reset(centre);
    // Keeps the start inside the terrain; a ray starting outside the levels would see nothing. At
    // height 0 only sprite tiles can show.
    const int32_t height = std::clamp(drawHeight, 0, LEVELS - 1);
    const HexCoord back = stepOf(direction) * RAY_BEHIND;
    for (const HexCoord2d& line :
         HexCoord2d::generateRectangle(1, FAN_WIDTH, wrapDirection(direction), HexCoord2d(centre))) {
        const HexCoord start(line.q - back.q, line.r - back.r, height);
        calculateRowVisibility(terrain, start, direction, visible, effectCells);
    }
}

// A null terrain gives an empty list. The direction should lie in 0..5: the steps wrap other
// values, but the sort key does not.
std::vector<DrawInfo> calculateVisibleTiles(HexTerrain* terrain, HexWorld* world,
                                            const HexVisualEffectManager* effects, const HexCoord& centre,
                                            int drawHeight, HexCoord2d::HexDirection direction, uint64_t selectedId,
                                            uint64_t targetId) {
    if (terrain == nullptr) {
        return {};
    }
    // Must end up ascending, because the rays search it by bisection; the cells are taken in the
    // effect container's own order. Cells with an empty effect list are left out, so they do not
    // make an invisible cell count as seen.
    std::vector<HexCoord> effectCells;
    if (effects != nullptr) {
        for (const auto& [cell, list] : effects->getAllEffects()) {
            if (!list.empty()) {
                effectCells.push_back(cell);
            }
        }
    }
    // Reused from frame to frame; the builder refers to it only during this call.
    static thread_local VisibleTileSet visible;
    castVisibleCells(terrain, centre, drawHeight, direction, visible, effectCells);

    Builder builder(terrain, world, effects, centre, direction, selectedId, targetId, visible);
    for (const HexCoord& c : visible.getSortedCoords()) {
        builder.addCell(c);
    }
    return sortDrawInfoList(builder.list, centre, direction);
}

// The mask tells a tile's own entry from the copies of sprite tiles, which have the same kind but
// stand in neighbouring cells.
bool isDrawnTile(const DrawInfo& info) { return (info.kind == TILE || info.kind == SPRITE) && info.mask == NO_MASK; }

// Works for copies as well, since they keep the source of their piece. A back piece with its
// source at level 4 belongs to an overlay at level 5.
HexCoord overlayTilePos(const DrawInfo& info) {
    return info.kind == OV_BACK ? HexCoord(info.source.q, info.source.r, info.source.z + 1) : info.source;
}

// Copies are passed over, because a sprite reaching into a neighbouring cell does not mean that
// the tile there was seen.
void markDrawnTilesExplored(const std::vector<DrawInfo>& list, HexExploredMap& exploredMap) {
    for (const DrawInfo& info : list) {
        if (isDrawnTile(info)) {
            exploredMap.markExplored(info.cell);
        }
    }
}

} // namespace HexDrawVisibilityCalculator
