// Which neighbouring cells a sprite's pixels reach, and whether an item's
// sprite stays within a disc of 12 pixels around its cell's centre. The draw
// list puts a clipped copy of a large sprite into every neighbour it reaches
// so that the pieces sort into the right places of the drawing order.
//
// Measuring visits every pixel of every frame, so each answer is measured
// once per sprite id (per sprite id and directional flag for items) and kept
// for the life of the world; a sprite's answer reflects its pixels at the
// first request. Directions are screen directions (1 pointing up the
// screen); the draw list turns them into world directions.
//
// The world owns one. The pixels come from a SpriteFrameSource that the
// renderer installs once its sheets are loaded; until then nothing reaches
// beyond its cell and every item fits, and nothing is cached.
//
// Threads: main thread only (the renderer's source reads textures back from
// the graphics context); the caches have no lock.
#pragma once

#include "geometry/HexCoord.h"
#include "graphics/view/SpriteFrameSource.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class SpriteOverlapManager {
public:
    SpriteOverlapManager();
    explicit SpriteOverlapManager(std::unique_ptr<SpriteFrameSource> source);
    virtual ~SpriteOverlapManager();

    // Installs the pixel source; answers measured so far stay.
    void setFrameSource(std::unique_ptr<SpriteFrameSource> source);

    // The neighbour steps the sprite reaches, ascending by (q, r). The
    // reference stays valid for the life of the manager.
    const std::vector<HexCoord2d>& getAdjacentSpriteOverlap(uint64_t spriteId);
    bool itemFitsInTile(uint64_t spriteId, bool directional);

    // Uncached measurements.
    std::vector<HexCoord2d> calculateSpriteOverlap(uint64_t spriteId);
    bool calculateItemFitsInTile(uint64_t spriteId, bool directional);

    // The pure measurements, on one frame of w x h pixels laid out as
    // SpriteFrameSource::getFramePixels gives them.
    // The neighbour steps of one frame, ascending by direction, given the
    // tile mask's frame width and top row.
    static std::vector<HexCoord2d> calculateFrameOverlap(const std::vector<uint8_t>& pixels, int32_t width,
                                                         int32_t height, int32_t maskWidth, int32_t maskTopRow);
    // The topmost row of a tile mask frame that holds an opaque pixel; the
    // top row itself when none does.
    static int32_t findMaskTopRow(const std::vector<uint8_t>& pixels, int32_t width, int32_t height);
    // Whether every opaque pixel of an item frame lies within 12 pixels of
    // the frame's reference point.
    static bool frameFitsInTile(const std::vector<uint8_t>& pixels, const SpriteFrameSource::Sheet& sheet,
                                bool directional);

private:
    // The tile mask's frame width and top row, taken on the first frame
    // measurement and kept; false when the source has no mask.
    bool loadTileMask();

    std::unique_ptr<SpriteFrameSource> source;                     // null until the renderer installs one
    std::map<uint64_t, std::vector<HexCoord2d>> spriteOverlaps;    // sprite id -> neighbour steps
    std::map<std::pair<uint64_t, bool>, bool> itemFits;            // (sprite id, directional) -> fits
    bool maskLoaded = false;                                       // maskWidth and maskTopRow are set
    int32_t maskWidth = 0;                                         // pixels of the tile mask's frame width
    int32_t maskTopRow = 0;                                        // its topmost opaque row, from the bottom
    const std::vector<HexCoord2d> none;                            // the answer without a source
};
