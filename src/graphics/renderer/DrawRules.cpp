/*
 * Answers the renderer's per-frame questions as free functions that keep no state: results depend
 * on the arguments and on the terrain or creature read through them. The draw height comes from a
 * climbing scan of nearby columns or from a hand-set offset, both in levels. Sheet helpers turn
 * ticks and pixel heights into rows and sizes. Picking helpers narrow a ray segment to a cell's
 * boundary and name the face a point lies on, while the effect test probes towards the viewer for
 * a roof.
 */
#include "graphics/renderer/DrawRules.h"

#include "creatures/HexCreature.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <algorithm>
#include <cmath>

namespace DrawRules {

bool isDefined(const HexTile& tile) {
    return tile.getProperty(HexTile::VALID) == 1;
}

bool isCovered(HexTerrain* terrain, const HexCoord& cell) {
    const HexTile tile = terrain->getTile(cell);
    if (isDefined(tile)) {
        return tile.getProperty(HexTile::OPAQUE) == 1;
    }
    // OPAQUE is not consulted for an undefined tile; its level alone decides, so 31 is covered and
    // 32 is open.
    return cell.z <= LAST_SOLID_LEVEL;
}

int getMaxDrawHeight(HexTerrain* terrain, const HexCoord& creatureCell, HexCoord2d::HexDirection direction) {
    const int z = creatureCell.z;
    const HexCoord2d centre(creatureCell);
    const auto stepOf = [](int d) { return HexCoord2d::HexCoord2dFromDirection(static_cast<HexCoord2d::HexDirection>(d)); };
    const HexCoord2d starts[3] = {centre, centre - stepOf((direction + 1) % 6), centre - stepOf((direction + 5) % 6)};
    const HexCoord2d back = stepOf(direction);
    int result = TOP_LEVEL;
    for (const HexCoord2d& start : starts) {
        HexCoord2d column = start;
        for (int i = 1; i <= 9; ++i) {
            // The scan rises with distance: step i starts i + 1 levels above the creature. With z
            // = 10, the first column is read from level 12 and the ninth from 20.
            for (int j = z + i + 1; j <= TOP_LEVEL; ++j) {
                const HexTile tile = terrain->getTile(HexCoord(column.q, column.r, j));
                // An undefined tile stops the scan just as a visible one does. Higher tiles in the
                // column could not lower the minimum, hence the break. For z = 10, a hit at 12
                // gives 12 and one at 20 gives 15.
                if (tile.getProperty(HexTile::VISIBLE) == 1 || tile.getProperty(HexTile::VALID) == 0) {
                    result = std::min({result, z + 5, j});
                    break;
                }
            }
            column = column - back;
        }
    }
    return std::max(result, z + 2);
}

int overrideDrawHeight(int32_t levels, int32_t creatureLevel) {
    // The sum is taken in 64 bits so that extreme levels cannot overflow before the clamp.
    const int64_t height = static_cast<int64_t>(levels) + creatureLevel;
    return static_cast<int>(std::clamp<int64_t>(height, 0, TOP_LEVEL));
}

int frameHeight(int imageHeight, int rows) {
    return rows > 0 ? (imageHeight - rows - 1) / rows : 0;
}

double spriteSize(int frameHeight) {
    return frameHeight * SHEET_PIXEL;
}

uint32_t getItemAnimationStep(int rows, uint32_t tick) {
    if (rows < 2) {
        return 0;
    }
    // With 3 rows the cycle is 30 ticks: tick 47 leaves 17, which shows row 1.
    return (tick % (static_cast<uint32_t>(rows) * 10u)) / 10u;
}

uint32_t getCreatureAnimationStep(const HexCreature& creature, uint32_t tick) {
    if (creature.getProperty(HexCreature::MOVE_STATE, HexCreature::EFFECTIVE_PROPERTIES) != 1) {
        return 0;
    }
    const uint32_t start = creature.getMoveStartTick();
    const uint32_t duration = creature.getMoveEndTick() - start;
    // Shorter steps would make duration / 4 zero and the division below invalid.
    if (duration <= 3) {
        return 0;
    }
    // The quarter is rounded down, so the remainder keeps the row in 1..4: with duration 10 each
    // row lasts 2 ticks, and elapsed tick 8 wraps to row 1.
    return ((tick - start) / (duration / 4)) % 4 + 1;
}

float lifeBarFraction(int32_t currentHealth, int32_t maxHealth) {
    if (maxHealth <= 0) {
        return 0.0f;
    }
    // Health can lie outside 0..maximum (a buff that ended, a peer's values):
    // the bar never reaches out of its frame or backwards.
    return std::clamp(static_cast<float>(currentHealth) / static_cast<float>(maxHealth), 0.0f, 1.0f);
}

HexFace::Face getMouseTileFace(const HexDraw::vec3d& point, const HexCoord& cell) {
    // The negated comparison also sends a NaN height to the top face.
    if (!(cell.z - 0.1 > point.z)) {
        return HexFace::FACE_TOP;
    }
    const std::array<float, 3> centre = cell.toXYZ();
    const double angle = std::atan2(point.y - centre[1], point.x - centre[0]);
    const int degrees = static_cast<int>(angle * 57.29577951308232);
    // Moves negative angles into 0..359: -90 becomes 270, which selects direction 5.
    const int bearing = (degrees + 360) % 360;
    const auto direction = static_cast<HexCoord2d::HexDirection>((bearing / 60 + 1) % 6);
    const auto found = HexFace::DIRECTION_TO_FACE.find(direction);
    return found != HexFace::DIRECTION_TO_FACE.end() ? found->second : HexFace::FACE_TOP;
}

HexDraw::vec3d getTileIntersection(HexDraw::vec3d inside, HexDraw::vec3d outside, const HexCoord& cell) {
    const auto middle = [](const HexDraw::vec3d& a, const HexDraw::vec3d& b) {
        return HexDraw::vec3d{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
    };
    HexDraw::vec3d m = middle(inside, outside);
    // Each pass keeps one end inside the cell and the other outside, so ten passes shrink the gap
    // to 1/1024. The returned midpoint may fall on either side.
    for (int i = 0; i < 10; ++i) {
        const HexCoord at = HexCoord::fromXYZ(
            {static_cast<float>(m.x), static_cast<float>(m.y), static_cast<float>(m.z)});
        if (at == cell) {
            inside = m;
        } else {
            outside = m;
        }
        m = middle(inside, outside);
    }
    return m;
}

bool isEffectHidden(HexTerrain* terrain, const HexCoord& source, HexCoord2d::HexDirection viewDirection,
                    int drawHeight) {
    const HexCoord2d d = HexCoord2d::HexCoord2dFromDirection(viewDirection);
    for (int i = 1; i <= 6; ++i) {
        // Integer division truncates towards zero: a component of 1 gives offsets 0, 0, -1, -1,
        // -1, -2 for i = 1 to 6.
        const HexCoord probe = source + HexCoord(-d.q * i / 3, -d.r * i / 3, i);
        // Probes only climb, so the remaining ones would be at or above the draw height too.
        if (probe.z >= drawHeight) {
            return false;
        }
        const HexTile tile = terrain->getTile(probe);
        if (tile.getProperty(HexTile::VISIBLE) == 1 && tile.getProperty(HexTile::OPAQUE) == 1) {
            return true;
        }
    }
    return false;
}

} // namespace DrawRules
