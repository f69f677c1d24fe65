/*
 * Pins down the behaviour of hexagon columns and tiles, and of the hash table keyed by tiles. The
 * coordinate tests cover directions, rotations, distances, ordering, text and the conversion to
 * and from world positions; UNIT_STEPS and angleOf let them state expected steps and angles apart
 * from the direction functions. Several tests feed extreme values, such as the ends of the 32-bit
 * range, infinities and NaN, where plain arithmetic or conversion would be undefined. The table
 * tests compare it with a std::map, then check reserving room and restarting.
 */
#include "geometry/HexCoord.h"
#include "geometry/HexCoordTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <unordered_set>

namespace {

using Dir = HexCoord2d::HexDirection;

// Indexed by direction number. Entries three apart are opposites, and the following entry lies 60
// degrees further round, which the rotation test relies on.
const HexCoord2d UNIT_STEPS[6] = {{1, -1}, {1, 0}, {0, 1}, {-1, 1}, {-1, 0}, {0, -1}};

// Angle of a column's world position from +x towards +y, in degrees 0..360.
double angleOf(const HexCoord2d& c) {
    std::array<float, 2> xy = c.toXY();
    double degrees = std::atan2(xy[1], xy[0]) * 180.0 / std::numbers::pi;
    // atan2 answers between -180 and 180, so direction 0, at -30 degrees, is moved to 330.
    return degrees < 0 ? degrees + 360.0 : degrees;
}

} // namespace

TEST(HexCoordTest, DirectionsHaveTheirUnitStepsAnglesAndOrder) {
    for (int d = 0; d < 6; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(HexCoord2d::DIRECTIONS[d], d);
        HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(static_cast<Dir>(d));
        EXPECT_EQ(step, UNIT_STEPS[d]);
        EXPECT_EQ(step.getModule(), 1);
        // Adding 360 before fmod keeps the value from going negative: direction 0 gives 330 as
        // angleOf does, and direction 1 gives 390, reduced to 30.
        EXPECT_NEAR(angleOf(step), std::fmod(60.0 * d - 30.0 + 360.0, 360.0), 1e-4);
        // Opposite directions cancel.
        EXPECT_EQ(step + HexCoord2d::HexCoord2dFromDirection(static_cast<Dir>((d + 3) % 6)), HexCoord2d());
    }
}

TEST(HexCoordTest, InvalidDirectionWarnsWithStackAndGivesZeroStep) {
    // One value just past the last direction, one below the first and one far out.
    for (int value : {6, -1, 1000}) {
        testing::internal::CaptureStdout();
        HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(static_cast<Dir>(value));
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(step, HexCoord2d(0, 0));
        // The warning is compared literally, including the number after HexCoord, so a change to
        // that text must be repeated here.
        std::string expected = "Warning. HexCoord:283 direction: " + std::to_string(value) + " Error: Invalid direction\n";
        ASSERT_GE(out.size(), expected.size());
        EXPECT_EQ(out.substr(0, expected.size()), expected);
        EXPECT_GT(out.size(), expected.size()) << "the stack trace follows the warning";
    }
}

TEST(HexCoordTest, DirectionFromOffset) {
    struct Case {
        HexCoord2d offset;
        int direction;
    };
    // In the ties, (1, 1) lies at 60 degrees, halfway between direction 1 at 30 and direction 2 at
    // 90, and gives 1. The rule wraps: (1, -2) at 300 degrees lies between 5 and 0 and gives 5.
    // The zero offset has no angle and gives 0.
    const Case cases[] = {
        // Unit steps and their multiples give their own direction.
        {{1, -1}, 0}, {{1, 0}, 1}, {{0, 1}, 2}, {{-1, 1}, 3}, {{-1, 0}, 4}, {{0, -1}, 5},
        {{5, -5}, 0}, {{7, 0}, 1}, {{0, 3}, 2}, {{-2, 2}, 3}, {{-9, 0}, 4}, {{0, -4}, 5},
        // Exactly between d and d + 1: d.
        {{1, 1}, 1}, {{-1, 2}, 2}, {{-2, 1}, 3}, {{-1, -1}, 4}, {{1, -2}, 5}, {{2, -1}, 0},
        {{0, 0}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexCoord2d::directionFromHexCoord2d(c.offset), c.direction) << c.offset;
}

TEST(HexCoordTest, DirectionFromOffsetPicksTheSectorOfTheAngle) {
    // Every offset strictly inside a sector of ±30 degrees around a direction's
    // angle gets that direction.
    for (int q = -8; q <= 8; ++q) {
        for (int r = -8; r <= 8; ++r) {
            HexCoord2d offset(q, r);
            // The zero offset has no angle to compare.
            if (offset == HexCoord2d()) continue;
            int direction = HexCoord2d::directionFromHexCoord2d(offset);
            double centre = 60.0 * direction - 30.0;
            // remainder brings the difference into -180 to 180. For direction 0 the centre is -30
            // while angleOf gives 330, and the result is 0 rather than 360.
            double diff = std::remainder(angleOf(offset) - centre, 360.0);
            EXPECT_LE(std::abs(diff), 30.0 + 1e-4) << offset << " gave " << direction;
            // On a border the lower direction wins, so +30 is inside, -30 is not.
            EXPECT_GT(diff, -30.0 + 1e-4) << offset << " gave " << direction;
        }
    }
}

TEST(HexCoordTest, AngularDistance) {
    struct Case {
        int a, b, expected;
    };
    // The result is the signed number of sixth turns from b to a, taking the shorter way: 5 from 0
    // is -1, not 5. Opposite directions are three turns apart either way, and the sign then
    // follows a - b, so 3 from 0 gives 3 and 0 from 3 gives -3.
    const Case cases[] = {{3, 0, 3}, {0, 3, -3}, {5, 0, -1}, {0, 5, 1}, {2, 2, 0},
                          {4, 0, -2}, {0, 4, 2}, {1, 5, 2}, {5, 1, -2}, {4, 1, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(HexCoord2d::getAngularDistance(static_cast<Dir>(c.a), static_cast<Dir>(c.b)), c.expected)
            << c.a << " from " << c.b;
    // Out-of-range values from a peer still give a turn count.
    int32_t far = HexCoord2d::getAngularDistance(static_cast<Dir>(std::numeric_limits<int32_t>::max()),
                                                 static_cast<Dir>(std::numeric_limits<int32_t>::min()));
    // The difference of these two values does not fit in 32 bits. Only the range of the answer is
    // fixed, not which turn count comes out.
    EXPECT_GE(far, -3);
    EXPECT_LE(far, 3);
}

TEST(HexCoordTest, Rotations) {
    // A positive count turns towards lower direction numbers, as getNegRotation does, and leaves
    // the height alone.
    EXPECT_EQ(HexCoord(2, -1, 5).getRotation(1), HexCoord(1, -2, 5));
    const HexCoord tiles[] = {{2, -1, 5}, {0, 0, 0}, {-3, 7, -2}, {4, 4, 1}};
    for (const HexCoord& t : tiles) {
        EXPECT_EQ(t.getRotation(6), t);
        EXPECT_EQ(t.getRotation(-6), t);
        EXPECT_EQ(t.getRotation(0), t);
        EXPECT_EQ(t.getRotation(1).getRotation(-1), t);
        EXPECT_EQ(t.getRotation(3), t.getRotation(-3));
        // The smallest int32_t cannot be negated without overflow, so the count has to be reduced
        // modulo 6 first; the remainder is -2.
        EXPECT_EQ(t.getRotation(std::numeric_limits<int32_t>::min()),
                  t.getRotation(std::numeric_limits<int32_t>::min() % 6));
        HexCoord2d column(t);
        EXPECT_EQ(column.getRotation(2), column.getNegRotation().getNegRotation());
        EXPECT_EQ(column.getRotation(-2), column.getPosRotation().getPosRotation());
        EXPECT_EQ(column.getRotation(1).getModule(), column.getModule());
    }
    for (int d = 0; d < 6; ++d) {
        HexCoord2d step = UNIT_STEPS[d];
        EXPECT_EQ(step.getPosRotation(), UNIT_STEPS[(d + 1) % 6]);
        EXPECT_EQ(step.getNegRotation(), UNIT_STEPS[(d + 5) % 6]);
        EXPECT_EQ(step.getRotation(1), UNIT_STEPS[(d + 5) % 6]);
    }
}

TEST(HexCoordTest, ArithmeticAndDistances) {
    EXPECT_EQ(HexCoord(1, 2, 3) + HexCoord(-4, 5, 6), HexCoord(-3, 7, 9));
    EXPECT_EQ(HexCoord(1, 2, 3) - HexCoord(-4, 5, 6), HexCoord(5, -3, -3));
    EXPECT_EQ(HexCoord(1, -2, 3) * 3, HexCoord(3, -6, 9));
    EXPECT_EQ(HexCoord2d(1, -2) * -2, HexCoord2d(-2, 4));
    // The third coordinate makes q + r + s zero: 3 + 4 - 7.
    EXPECT_EQ(HexCoord2d(3, 4).getS(), -7);

    // The distance is the largest absolute difference among q, r and s. From (2, 2) to (-1, -1) q
    // and r differ by 3 each but s by 6, so the answer is 6.
    EXPECT_EQ(HexCoord2d(0, 0).getDistance({3, -1}), 3);
    EXPECT_EQ(HexCoord2d(2, 2).getDistance({-1, -1}), 6);
    EXPECT_EQ(HexCoord2d(1, -1).getDistance({-1, 1}), 2);
    EXPECT_EQ(HexCoord2d(-2, 5).getDistance({-2, 5}), 0);
    EXPECT_EQ(HexCoord2d(-3, 1).getModule(), 3);
    // Heights do not count: the 40 levels between these tiles leave the distance at 3.
    EXPECT_EQ(HexCoord(0, 0, 0).getDistance2d({2, 1, 40}), 3);
    EXPECT_EQ(HexCoord(0, 0, -9).getDistance2d({0, 0, 9}), 0);
}

// Coordinates arrive from peers and files: a distance across the whole
// 32-bit range must come out long and positive, never overflow.
TEST(HexCoordTest, DistancesAtTheEdgesOfTheRangeDoNotOverflow) {
    constexpr int32_t MAX = 2147483647;
    // Written as a subtraction because the literal 2147483648 does not fit in a 32-bit int, even
    // with a minus sign in front.
    constexpr int32_t MIN = -2147483647 - 1;
    const struct {
        HexCoord2d a;
        HexCoord2d b;
        int32_t distance;
    } cases[] = {
        {{MAX, 0}, {0, 0}, MAX},
        {{MAX, 0}, {10, 10}, MAX - 10},
        {{MIN, 0}, {0, 0}, MAX},     // 2^31 steps, held to the largest value
        {{MAX, 0}, {MIN, 0}, MAX},   // 2^32 - 1 steps
        {{MAX, MIN}, {MIN, MAX}, MAX},
        {{MAX, MIN}, {0, 0}, MAX},   // a cell far in two axes that cancel in the third
        {{MAX, -MAX}, {MAX - 3, -MAX + 3}, 3},
        {{MIN, MIN}, {MIN, MIN}, 0},
        {{2047, 2047}, {0, 0}, 4094},
    };
    // Each pair is measured both ways, since saturation must not depend on the order of the
    // operands, and once more as tiles whose differing heights must have no effect.
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.getDistance(c.b), c.distance) << c.a << " to " << c.b;
        EXPECT_EQ(c.b.getDistance(c.a), c.distance) << c.b << " to " << c.a;
        EXPECT_EQ(HexCoord(c.a.q, c.a.r, 0).getDistance2d(HexCoord(c.b.q, c.b.r, 63)), c.distance);
    }
    EXPECT_EQ(HexCoord2d(MAX, MAX).getModule(), MAX);
    EXPECT_EQ(HexCoord2d(MIN, 0).getModule(), MAX);
    // The r axis alone is 2^31 steps long, one more than the largest int32_t, so the length is
    // held at MAX.
    EXPECT_EQ(HexCoord2d(MAX, MIN).getModule(), MAX);
    EXPECT_EQ(HexCoord2d(-5, 2).getModule(), 5);
}

TEST(HexCoordTest, ConstructorsAndArrays) {
    EXPECT_EQ(HexCoord(), HexCoord(0, 0, 0));
    // A column becomes a tile at height 0, and a tile turned into a column loses its height.
    EXPECT_EQ(HexCoord(HexCoord2d(4, -2)), HexCoord(4, -2, 0));
    EXPECT_EQ(HexCoord2d(HexCoord(4, -2, 9)), HexCoord2d(4, -2));
    EXPECT_EQ(HexCoord(std::array<int32_t, 3>{7, 8, 9}), HexCoord(7, 8, 9));
    EXPECT_EQ(HexCoord2d(std::array<int32_t, 2>{7, 8}), HexCoord2d(7, 8));
    EXPECT_EQ(HexCoord(7, 8, 9).toArray(), (std::array<int32_t, 3>{7, 8, 9}));
    EXPECT_EQ(HexCoord2d(-7, 8).toArray(), (std::array<int32_t, 2>{-7, 8}));
}

TEST(HexCoordTest, OrderingEqualityAndHash) {
    std::set<HexCoord> tiles = {{1, 0, 0}, {0, 2, 1}, {0, 2, -1}, {-1, 5, 0}, {0, -3, 4}, {1, -1, 9}};
    std::vector<HexCoord> walked(tiles.begin(), tiles.end());
    // Tiles sort by q, then r, then z, with negative values first: (0, 2, -1) comes before (0, 2,
    // 1), and both before (1, -1, 9).
    EXPECT_EQ(walked, (std::vector<HexCoord>{{-1, 5, 0}, {0, -3, 4}, {0, 2, -1}, {0, 2, 1}, {1, -1, 9}, {1, 0, 0}}));
    std::set<HexCoord2d> columns = {{1, 0}, {0, 2}, {0, -3}, {-1, 5}};
    EXPECT_EQ(std::vector<HexCoord2d>(columns.begin(), columns.end()),
              (std::vector<HexCoord2d>{{-1, 5}, {0, -3}, {0, 2}, {1, 0}}));
    EXPECT_TRUE(HexCoord(1, 2, 3) != HexCoord(1, 2, 4));
    EXPECT_FALSE(HexCoord(1, 2, 3) != HexCoord(1, 2, 3));
    EXPECT_TRUE(HexCoord2d(1, 2) != HexCoord2d(2, 1));

    // The combination formula fixes these values on every machine.
    std::hash<HexCoord> hash;
    // Being literals, these values also reveal a changed formula that would leave the containers
    // below working.
    EXPECT_EQ(hash({1, 2, 3}), 0xcd94bf3ecef64cfbULL);
    EXPECT_EQ(hash({-1, 0, 5}), 0x3903aaadcc6d63cfULL);
    EXPECT_EQ(hash({0, 0, 0}), 0xcd94bf3ecef65c4fULL);
    // Equal sizes show that no two distinct tiles were taken for one another.
    std::unordered_set<HexCoord> unorderedTiles(tiles.begin(), tiles.end());
    EXPECT_EQ(unorderedTiles.size(), tiles.size());
    std::unordered_set<HexCoord2d> unorderedColumns(columns.begin(), columns.end());
    EXPECT_EQ(unorderedColumns.size(), columns.size());
}

TEST(HexCoordTest, TextForms) {
    EXPECT_EQ(HexCoord(-1, 2, 0).toStr(), "(-1,2,0)");
    EXPECT_EQ(HexCoord2d(3, -40).toStr(), "(3,-40)");
    std::ostringstream out;
    out << HexCoord(5, 6, -7) << ' ' << HexCoord2d(0, 0);
    // The stream operators must give the same form as toStr, without spaces inside the brackets.
    EXPECT_EQ(out.str(), "(5,6,-7) (0,0)");
}

TEST(HexCoordTest, WorldPositions) {
    std::array<float, 2> xy = HexCoord2d(2, -1).toXY();
    // x is 1.5 * q and y is sqrt(3) * (r + q / 2), so for (2, -1) the two parts of y cancel to 0.
    // The height passes through unscaled.
    EXPECT_FLOAT_EQ(xy[0], 3.0f);
    EXPECT_FLOAT_EQ(xy[1], static_cast<float>(-std::sqrt(3.0) + std::sqrt(3.0)));
    std::array<float, 3> xyz = HexCoord(0, 1, -4).toXYZ();
    EXPECT_FLOAT_EQ(xyz[0], 0.0f);
    EXPECT_FLOAT_EQ(xyz[1], static_cast<float>(std::sqrt(3.0)));
    EXPECT_FLOAT_EQ(xyz[2], -4.0f);

    std::array<float, 3> fraction = HexCoord::toFractionCoord(HexCoord(3, -5, 2).toXYZ());
    // The way back from floats is inexact in q and r, hence the tolerance; the height needs no
    // scaling.
    EXPECT_NEAR(fraction[0], 3.0f, 1e-5);
    EXPECT_NEAR(fraction[1], -5.0f, 1e-5);
    EXPECT_FLOAT_EQ(fraction[2], 2.0f);
}

TEST(HexCoordTest, WorldPositionRoundTripsAndPointsInsideAHexagon) {
    for (int q = -30; q <= 30; q += 3) {
        for (int r = -30; r <= 30; r += 3) {
            for (int z : {-5, 0, 7}) {
                HexCoord tile(q, r, z);
                std::array<float, 3> centre = tile.toXYZ();
                // The centre lies exactly on the level's top and must still belong to this level,
                // not the next one up.
                ASSERT_EQ(HexCoord::fromXYZ(centre), tile);
                // Any point well inside the hexagon (circumradius 1) and
                // slightly below the level's top maps to the tile.
                for (int k = 0; k < 12; ++k) {
                    // The points lie 0.8 from the centre, less than the hexagon's inner radius of
                    // about 0.866, so they are inside at any angle. Half a level down, 6.5 rounds
                    // up to level 7.
                    double angle = k * std::numbers::pi / 6.0 + 0.1;
                    std::array<float, 3> p = {centre[0] + static_cast<float>(0.8 * std::cos(angle)),
                                              centre[1] + static_cast<float>(0.8 * std::sin(angle)),
                                              static_cast<float>(z) - 0.5f};
                    ASSERT_EQ(HexCoord::fromXYZ(p), tile) << "angle " << angle;
                }
            }
        }
    }
}

TEST(HexCoordTest, FractionalCoordinatesRoundToNearestTile) {
    struct Case {
        double q, r, z;
        HexCoord expected;
    };
    // In the first case s is -0.8 and rounding gives 0, 0, -1, which no longer sums to zero;
    // recomputing r from the other two gives 0 + 1 = 1. In the second, 0.6, 0.3 and -0.9 round to
    // 1, 0 and -1, which already sum to zero and stay.
    const Case cases[] = {
        {0.4, 0.4, 0, {0, 1, 0}},   // equal errors in q and r: r is recomputed
        {0.6, 0.3, 1.2, {1, 0, 2}},
        {0.0, 0.0, 2.1, {0, 0, 3}}, // heights round up
        {0.0, 0.0, 2.0, {0, 0, 2}},
        {0.0, 0.0, -1.5, {0, 0, -1}},
        {-0.5, 0.0, 0, {-1, 0, 0}},  // halves round away from zero
        {2.9, -1.1, 0, {3, -1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexCoord::fromFractionalCoord(c.q, c.r, c.z), c.expected) << c.q << ' ' << c.r << ' ' << c.z;
}

// Converting NaN or a value beyond the int32_t range to an integer is undefined in C++, so NaN
// must become 0 and huge values must stop at the nearest limit before the conversion.
TEST(HexCoordTest, NonFinitePositionsGiveATileWithoutUndefinedConversions) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(HexCoord::fromXYZ({nan, nan, nan}), HexCoord(0, 0, 0));
    HexCoord high = HexCoord::fromXYZ({0.0f, 0.0f, inf});
    EXPECT_EQ(high.z, std::numeric_limits<int32_t>::max());
    HexCoord low = HexCoord::fromFractionalCoord(0.0, 0.0, -1e300);
    EXPECT_EQ(low.z, std::numeric_limits<int32_t>::min());
}

// The searches' visited table: through many doublings, with coordinates that
// collide in the low bits and ones far off the grid, it answers exactly as an
// ordered map fed the same insertions.
TEST(HexCoordTableTest, AgreesWithAnOrderedMapThroughGrowth) {
    HexCoordTable<int> table;
    std::map<HexCoord, int> reference;
    int value = 0;
    for (int q = -40; q < 40; q += 3) {
        for (int r = -1024; r <= 1024; r += 64) {
            // 27 values of q, 33 of r and 6 of z make 5346 distinct tiles, so each insertion in
            // these loops is a fresh one.
            for (int z : {-129, 0, 1, 63, 64, 1 << 20}) {
                const HexCoord c(q, r, z);
                const auto [entry, inserted] = table.tryEmplace(c, value);
                const bool fresh = reference.emplace(c, value).second;
                EXPECT_EQ(inserted, fresh);
                EXPECT_EQ(*entry, reference.at(c));
                ++value;
            }
        }
    }
    // Inserting again changes nothing; assign overwrites.
    EXPECT_FALSE(table.tryEmplace(HexCoord(-40, -1024, 0), -5).second);
    table.assign(HexCoord(-40, -1024, 0), -5);
    // The map gets the same overwrite, or the comparison below would fail at this key, which went
    // in second with the value 1.
    reference[HexCoord(-40, -1024, 0)] = -5;
    EXPECT_EQ(table.size(), reference.size());
    for (const auto& [c, v] : reference) {
        ASSERT_NE(table.find(c), nullptr) << c;
        EXPECT_EQ(table.at(c), v) << c;
    }
    // A stray key makes reference.at throw, and an entry visited twice or skipped shows in the
    // count.
    std::size_t walked = 0;
    table.forEach([&](const HexCoord& c, int v) {
        EXPECT_EQ(reference.at(c), v);
        ++walked;
    });
    EXPECT_EQ(walked, reference.size());
    // r was a multiple of 64 throughout, so this tile was never inserted: find answers with a null
    // pointer, at with an exception.
    EXPECT_EQ(table.find(HexCoord(1, 1, 1)), nullptr);
    EXPECT_THROW(table.at(HexCoord(1, 1, 1)), std::out_of_range);
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.find(HexCoord(-40, -1024, 0)), nullptr);
}

// Reserving room moves the entries once, into a table large enough for what
// was asked: every entry stays findable, and the table then takes the
// reserved count without losing or duplicating one.
TEST(HexCoordTableTest, ReserveKeepsEveryEntry) {
    HexCoordTable<int> table;
    for (int i = 0; i < 40; ++i) {
        table.assign(HexCoord(i, -i, i % 7), i);
    }
    // Room is asked for while 40 entries are present, so they have to survive the move.
    table.reserve(5000);
    table.reserve(10); // smaller than the table: nothing moves
    ASSERT_EQ(table.size(), 40u);
    for (int i = 0; i < 40; ++i) {
        ASSERT_NE(table.find(HexCoord(i, -i, i % 7)), nullptr) << i;
        EXPECT_EQ(table.at(HexCoord(i, -i, i % 7)), i);
    }
    // These 4960 new keys bring the table to the 5000 entries it was asked to hold.
    for (int i = 40; i < 5000; ++i) {
        EXPECT_TRUE(table.tryEmplace(HexCoord(i, -i, i % 7), i).second) << i;
    }
    EXPECT_EQ(table.size(), 5000u);
    EXPECT_EQ(table.at(HexCoord(4999, -4999, 4999 % 7)), 4999);
    EXPECT_EQ(table.at(HexCoord(3, -3, 3)), 3);
}

// A restarted table is empty but keeps its room; what it held before never
// shows again, neither in look-ups nor in a walk, nor when the table grows.
TEST(HexCoordTableTest, RestartEmptiesAndKeepsTheRoom) {
    HexCoordTable<int> table;
    for (int i = 0; i < 1000; ++i) {
        table.assign(HexCoord(i, -i, i % 5), i);
    }
    const std::size_t room = table.capacity();
    table.restart();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.capacity(), room);
    // This tile was stored with i = 7, since 7 % 5 is 2.
    EXPECT_EQ(table.find(HexCoord(7, -7, 2)), nullptr);
    int walked = 0;
    table.forEach([&](const HexCoord&, int) { ++walked; });
    EXPECT_EQ(walked, 0);

    // Old keys come back as new entries, with their new values.
    EXPECT_TRUE(table.tryEmplace(HexCoord(7, -7, 2), -7).second);
    EXPECT_EQ(table.at(HexCoord(7, -7, 2)), -7);
    // The count exceeds the old capacity, which forces growth. Height 9 keeps these keys apart
    // from the earlier ones, whose heights were 0 to 4.
    for (int i = 0; i < 3 * static_cast<int>(room); ++i) {
        table.assign(HexCoord(i, i, 9), i);
    }
    EXPECT_GT(table.capacity(), room);
    // The extra entry is (7, -7, 2), put back after the restart.
    EXPECT_EQ(table.size(), 3 * room + 1);
    // Stored before the restart and not since: growing the table must not bring it back.
    EXPECT_EQ(table.find(HexCoord(8, -8, 3)), nullptr);
    EXPECT_EQ(table.at(HexCoord(7, -7, 2)), -7);
    // A leftover entry would have a height of 0 to 4 and a value that is not negative, so it would
    // fail both conditions.
    table.forEach([&](const HexCoord& c, int v) { EXPECT_TRUE(c.z == 9 || v == -7) << c; });
}
