#include "graphics/view/HexDrawInterpolator.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <algorithm>

namespace HexDrawInterpolator {

namespace {
// How far past its end a step's glide goes: half a step.
constexpr float MAX_STEP_FRACTION = 1.5f;
} // namespace

float stepFraction(uint32_t startTick, uint32_t endTick, uint32_t tick, float fraction) {
    // Signed differences: an unsigned one would turn a tick a little before
    // the start, or a step whose end precedes its start, into four billion.
    const int32_t duration = static_cast<int32_t>(endTick - startTick);
    if (duration <= 0) {
        return 1.0f;
    }
    const int32_t elapsed = static_cast<int32_t>(tick - startTick);
    if (elapsed < 0) {
        return 0.0f;
    }
    return (static_cast<float>(elapsed) + fraction) / static_cast<float>(duration);
}

WorldPoint calculateCreatureInterpPos(const HexTerrain* /*terrain*/, const HexCreature* creature, const HexCoord& cell,
                                      uint32_t tick, float fraction) {
    const WorldPoint here = WorldPoint::fromFloats(cell.toXYZ());
    constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;
    if (creature == nullptr || creature->getProperty(HexCreature::ALIVE, EFFECTIVE) != 1 ||
        creature->getProperty(HexCreature::MOVE_STATE, EFFECTIVE) != 1) {
        return here;
    }
    // A creature put on another cell while a step was under way (a teleport,
    // or news of it that arrived late) is where it is: the old step would
    // draw it, and a camera that follows it, where it was.
    if (cell != creature->getStartPos() && cell != creature->getTargetPos()) {
        return here;
    }
    const WorldPoint start = WorldPoint::fromFloats(creature->getStartPos().toXYZ());
    const WorldPoint end = WorldPoint::fromFloats(creature->getTargetPos().toXYZ());
    // Past the step's end the figure glides on, so that a walk whose next
    // step arrives a little late does not stop and jump; but only so far: a
    // step whose end never came (its news lost, a brain stopped mid-step)
    // would otherwise carry the figure, and a camera that follows it, off
    // across the world as the ticks pass.
    const float f = std::min(stepFraction(creature->getMoveStartTick(), creature->getMoveEndTick(), tick, fraction),
                             MAX_STEP_FRACTION);

    WorldPoint p;
    p.x = (1.0f - f) * start.x + f * end.x;
    p.y = (1.0f - f) * start.y + f * end.y;
    // A climb rises in the first half of the step, so the figure is never
    // drawn inside the step it climbs; a descent sinks in the second half.
    const bool climb = creature->getStartPos().z < creature->getTargetPos().z;
    if (climb) {
        if (f < 0.5f) {
            const float g = 2.0f * f;
            p.z = (1.0f - g) * start.z + g * end.z;
        } else {
            p.z = end.z;
        }
    } else if (f < 0.5f) {
        p.z = start.z;
    } else {
        const float h = (f - 0.5f) * 2.0f;
        p.z = (1.0f - h) * start.z + h * end.z;
    }
    return p;
}

WorldPoint calculateCreatureInterpPos(const HexTerrain* terrain, const HexCreature* creature, const HexCoord& cell) {
    const TickHandler* ticks = TickHandler::getInstance();
    return calculateCreatureInterpPos(terrain, creature, cell, ticks->getTick(), ticks->getFractionalTick());
}

uint64_t findCreatureUnderMouse(HexWorld* world, const HexCoord& mouseCell, const std::array<float, 3>& mousePoint,
                                uint32_t tick, float fraction) {
    if (world == nullptr || world->getTerrain() == nullptr) {
        return 0;
    }
    HexTerrain* terrain = world->getTerrain();
    const WorldPoint mouse = WorldPoint::fromFloats(mousePoint);
    uint64_t best = 0;
    double bestScore = 0.0;
    for (const HexCoord2d& column : HexCoord2d::generateAreaCoords(1, HexCoord2d(mouseCell))) {
        for (uint64_t id : terrain->getCreaturesOnColumn(column)) {
            const HexCreature* creature = world->getCreature(id);
            const HexCoord cell = creature->getPos();
            const WorldPoint drawn = calculateCreatureInterpPos(terrain, creature, cell, tick, fraction);
            // Move the mouse by as much as the figure is displaced from its
            // cell: the mouse covers the figure when it then lands in the cell.
            const WorldPoint offset = mouse - drawn;
            const WorldPoint moved = WorldPoint::fromFloats(cell.toXYZ()) + offset;
            if (HexCoord::fromXYZ(moved.toFloats()) != cell) {
                continue;
            }
            const double score = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
            if (best == 0 || score < bestScore) {
                best = id;
                bestScore = score;
            }
        }
    }
    return best;
}

uint64_t findCreatureUnderMouse(HexWorld* world, const HexCoord& mouseCell, const std::array<float, 3>& mousePoint) {
    const TickHandler* ticks = TickHandler::getInstance();
    return findCreatureUnderMouse(world, mouseCell, mousePoint, ticks->getTick(), ticks->getFractionalTick());
}

uint64_t findPickedCreature(HexWorld* world, const HexCoord& cell, HexFace::Face face,
                            const std::array<float, 3>& point) {
    if (world == nullptr || world->getTerrain() == nullptr || face != HexFace::FACE_TOP) {
        return 0;
    }
    const HexTile tile = world->getTerrain()->getTile(cell);
    if (tile.getProperty(HexTile::VISIBLE) == 0) {
        return 0;
    }
    if (const uint64_t creature = findCreatureUnderMouse(world, cell, point); creature != 0) {
        return creature;
    }
    // A figure stands up into the space of the cell above the one it stands
    // on. Where that space holds a tile that creatures walk through, the
    // pointer over the figure meets that tile's top first: the creature
    // standing below is looked for at the same point one level lower, where
    // its figure is drawn.
    if (tile.getProperty(HexTile::PASSABLE_CREATURES) != 1) {
        return 0;
    }
    return findCreatureUnderMouse(world, HexCoord(cell.q, cell.r, cell.z - 1), {point[0], point[1], point[2] - 1.0f});
}

} // namespace HexDrawInterpolator
