// Drawn positions between ticks (climbs rise first, descents sink last, past
// the end the glide overshoots, out-of-step ticks and zero-length steps are
// held), the creature under the mouse, and the mouse ray's crossing of a level.
#include "graphics/view/HexDrawInterpolator.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "graphics/view/HexCast.h"
#include "terrain/HexTerrain.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace HexDrawInterpolator;

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

class HexDrawInterpolatorTest : public testing::Test {
protected:
    void SetUp() override {
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->setTick(1000);
        ASSERT_TRUE(world.initializeWithoutEvents(GENERATED_TERRAIN));
    }
    void TearDown() override { EventHandler::getInstance()->reset(); }

    // A living creature at cell, stepping to target over ticks 1000..1010 when they differ.
    HexCreature* place(uint64_t id, const HexCoord& cell, const HexCoord& target) {
        auto creature = std::make_unique<HexCreature>(id);
        HexCreature::Properties values = creature->getAllProperties(EFFECTIVE);
        values[HexCreature::ALIVE] = 1;
        values[HexCreature::MOVE_STATE] = cell != target ? 1 : 0;
        creature->setAllProperties(values, EFFECTIVE);
        world.addCreature(std::move(creature));
        HexCreature* placed = world.getCreature(id);
        placed->setPos(cell);
        world.getTerrain()->addCreatureToTile(id, cell);
        if (cell != target) {
            placed->setMove(cell, target, 1000, 1010);
            HexCreature::Properties stepping = placed->getAllProperties(EFFECTIVE);
            stepping[HexCreature::MOVE_STATE] = 1;
            placed->setAllProperties(stepping, EFFECTIVE);
        }
        return placed;
    }
    static WorldPoint at(const HexCoord& cell) { return WorldPoint::fromFloats(cell.toXYZ()); }

    HexWorld world{16, false, "", 0, nullptr};
};

} // namespace

TEST_F(HexDrawInterpolatorTest, ClimbsRiseInTheFirstHalfAndDescentsSinkInTheSecond) {
    const HexCoord low(4, 4, 3);
    const HexCoord high(5, 4, 4);
    const HexCreature* climber = place(1, low, high);
    const HexCreature* descender = place(2, HexCoord(8, 8, 4), HexCoord(9, 8, 3));
    struct Case {
        uint32_t tick;
        float fraction;
        double climb;
        double descend;
    };
    const Case cases[] = {
        {1000, 0.0f, 3.0, 4.0}, {1002, 0.5f, 3.5, 4.0}, {1005, 0.0f, 4.0, 4.0},
        {1007, 0.5f, 4.0, 3.5}, {1010, 0.0f, 4.0, 3.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(calculateCreatureInterpPos(nullptr, climber, low, c.tick, c.fraction).z, c.climb) << c.tick;
        EXPECT_DOUBLE_EQ(calculateCreatureInterpPos(nullptr, descender, HexCoord(8, 8, 4), c.tick, c.fraction).z,
                         c.descend)
            << c.tick;
    }
    // x and y glide evenly: a quarter of the way at a quarter of the step.
    const WorldPoint quarter = calculateCreatureInterpPos(nullptr, climber, low, 1002, 0.5f);
    EXPECT_NEAR(quarter.x, 0.75 * at(low).x + 0.25 * at(high).x, 1e-6);
    EXPECT_NEAR(quarter.y, 0.75 * at(low).y + 0.25 * at(high).y, 1e-6);
}

TEST_F(HexDrawInterpolatorTest, TheGlideOvershootsAfterItsEndAndHoldsTicksOutOfStep) {
    const HexCoord from(4, 4, 3);
    const HexCoord to(5, 4, 3);
    HexCreature* walker = place(1, from, to);
    const WorldPoint late = calculateCreatureInterpPos(nullptr, walker, from, 1015, 0.0f);
    EXPECT_NEAR(late.x, at(from).x + 1.5 * (at(to).x - at(from).x), 1e-5) << "f = 1.5";
    EXPECT_DOUBLE_EQ(late.z, 3.0) << "a level step moves only in x and y";
    // A step whose end never came glides no further than half a step on.
    const WorldPoint stuck = calculateCreatureInterpPos(nullptr, walker, from, 5000, 0.0f);
    EXPECT_NEAR(stuck.x, late.x, 1e-5);
    EXPECT_NEAR(stuck.y, late.y, 1e-5);
    // A tick before the step's start would wrap an unsigned difference to
    // four billion: it is held at the start.
    EXPECT_EQ(calculateCreatureInterpPos(nullptr, walker, from, 990, 0.0f), at(from));
    // A step whose end tick equals its start tick has no length to divide by: it is done.
    TickHandler::getInstance()->setTick(900); // a step ending now would end at once
    walker->setMove(from, to, 1000, 1000);
    const WorldPoint instant = calculateCreatureInterpPos(nullptr, walker, from, 1000, 0.5f);
    EXPECT_TRUE(std::isfinite(instant.x));
    EXPECT_EQ(instant, at(to));
    EXPECT_FLOAT_EQ(stepFraction(1000, 1010, 1002, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(stepFraction(0xFFFFFFF0u, 0x0000000Au, 0xFFFFFFFAu, 0.0f), 10.0f / 26.0f) << "across the wrap";
}

TEST_F(HexDrawInterpolatorTest, ADeadOrStandingCreatureIsDrawnAtItsCell) {
    const HexCoord from(4, 4, 3);
    HexCreature* walker = place(1, from, HexCoord(5, 4, 4));
    HexCreature::Properties values = walker->getAllProperties(EFFECTIVE);
    values[HexCreature::ALIVE] = 0;
    walker->setAllProperties(values, EFFECTIVE);
    EXPECT_EQ(calculateCreatureInterpPos(nullptr, walker, from, 1005, 0.0f), at(from));
    const HexCreature* standing = place(2, HexCoord(7, 7, 2), HexCoord(7, 7, 2));
    // Put far away in the middle of a step (a teleport): drawn where it is
    // now, not between the old step's cells.
    HexCreature* moved = place(3, HexCoord(2, 2, 3), HexCoord(3, 2, 3));
    const HexCoord teleported(12, 12, 3);
    moved->setPos(teleported);
    EXPECT_EQ(calculateCreatureInterpPos(nullptr, moved, teleported, 1005, 0.0f), at(teleported));
    EXPECT_EQ(calculateCreatureInterpPos(nullptr, standing, HexCoord(7, 7, 2), 1005, 0.0f), at(HexCoord(7, 7, 2)));
}

TEST_F(HexDrawInterpolatorTest, TheMousePicksTheNearestDrawnFigureOnItsColumnOrANeighbour) {
    const HexCoord mouseCell(6, 6, 2);
    const WorldPoint mouse = at(mouseCell);
    const std::array<float, 3> point = mouse.toFloats();
    EXPECT_EQ(findCreatureUnderMouse(&world, mouseCell, point, 1000, 0.0f), 0u);

    // Two creatures on the mouse's column: equally near, the lower id wins.
    place(30, mouseCell, mouseCell);
    place(20, mouseCell, mouseCell);
    EXPECT_EQ(findCreatureUnderMouse(&world, mouseCell, point, 1000, 0.0f), 20u);

    // Elsewhere, a neighbour stepping onto the mouse's cell: though its
    // registered cell is not the mouse's, its figure is drawn under the
    // mouse and nearer than the figure standing there.
    const HexCoord other(11, 4, 2);
    const HexCoord next(12, 4, 2);
    place(50, other, other);
    const HexCreature* stepper = place(40, next, other);
    const WorldPoint drawn = calculateCreatureInterpPos(nullptr, stepper, next, 1008, 0.0f);
    EXPECT_EQ(findCreatureUnderMouse(&world, other, drawn.toFloats(), 1008, 0.0f), 40u);
    EXPECT_EQ(findCreatureUnderMouse(&world, other, at(other).toFloats(), 1000, 0.0f), 50u)
        << "before its step the neighbour's figure is at its own cell";
    // Far from every figure nothing is picked.
    EXPECT_EQ(findCreatureUnderMouse(&world, HexCoord(12, 12, 2), at(HexCoord(12, 12, 2)).toFloats(), 1000, 0.0f),
              0u);
}

TEST_F(HexDrawInterpolatorTest, TheMouseRayCrossesTheFloorOfALevel) {
    HexCast cast;
    cast.setRay(WorldPoint{0, 0, 10}, WorldPoint{4, 2, 0});
    EXPECT_EQ(cast.findCastAtHeight(6), (WorldPoint{2, 1, 5}));
    cast.setRay(WorldPoint{0, 0, 3}, WorldPoint{4, 2, 3});
    const WorldPoint parallel = cast.findCastAtHeight(6);
    EXPECT_FALSE(std::isfinite(parallel.x)) << "a ray parallel to the levels crosses none";

    // Unprojecting through an orthographic view straight down: the window's
    // middle lies over the origin, near and far at the depth range's ends.
    const std::array<double, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_TRUE(cast.setWindowPos(50, 50, identity, identity, {0, 0, 100, 100}));
    EXPECT_EQ(cast.getNearPoint(), (WorldPoint{0, 0, -1}));
    EXPECT_EQ(cast.getFarPoint(), (WorldPoint{0, 0, 1}));
    ASSERT_TRUE(cast.setWindowPos(100, 0, identity, identity, {0, 0, 100, 100}));
    EXPECT_EQ(cast.getNearPoint(), (WorldPoint{1, -1, -1}));
    const std::array<double, 16> singular{};
    EXPECT_FALSE(cast.setWindowPos(10, 10, identity, singular, {0, 0, 100, 100}));
    EXPECT_EQ(cast.getNearPoint(), (WorldPoint{1, -1, -1})) << "left as it was";
}
