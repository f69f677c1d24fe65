/*
 * Drives an ability that places stone walls in a flat test world, then reads the terrain back to
 * see where a wall appeared, or that none did. Each test makes an ability with its own height
 * offset and executes it at a hex position. It calls drain() before reading tiles, messages or
 * recorded effects, because these follow from queued events. A refused build shows as an unchanged
 * tile plus a message to the builder.
 */
#include "abilities/BuildAbility.h"

#include "AbilityWorldFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace ability_world;
using E = HexEvent;
using flat_world::EventRecorder;
using flat_world::Recorded;
using flat_world::tileId;

constexpr uint64_t BUILDER = 2611;
constexpr uint64_t BYSTANDER = 2612;
constexpr uint64_t EFFECT = 43;

class BuildAbilityTest : public AbilityWorldTest {
protected:
    void SetUp() override {
        AbilityWorldTest::SetUp();
        // The range cases below are measured from this cell.
        addCaster(BUILDER, HexCoord(8, 8, 1));
        wall = tileId("stone_wall");
        ASSERT_NE(wall, 0u);
    }
    // The ability is returned by value and executed directly, without being added to the world.
    BuildAbility make(int32_t heightOffset, uint64_t effectId = 0) {
        return BuildAbility(&world, 1, HexAbility::TARGET_GROUND, HexAbility::NO_GROUP, 0, 0, effectId,
                            static_cast<int32_t>(wall), 1, heightOffset);
    }
    uint64_t typeAt(const HexCoord& pos) { return terrain->getTile(pos).getTypeId(); }

    uint64_t wall = 0;
};

TEST_F(BuildAbilityTest, BuildsOnlyWithinRangeOnAFreeTile) {
    InfoMessages messages;
    BuildAbility build = make(0);
    struct Case {
        std::string name;
        HexCoord target;
        bool built;
    };
    const Case cases[] = {
        {"two columns away", HexCoord(10, 8, 1), false},
        {"three levels up", HexCoord(8, 8, 4), false},
        {"where the builder stands", HexCoord(8, 8, 1), false},
        {"one column away and one level up", HexCoord(9, 8, 2), true},
        {"the next column's ground", HexCoord(8, 9, 1), true},
    };
    for (const Case& c : cases) {
        // Read afresh for each case, because a refused build must leave whatever was there, be it
        // ground, air or the builder's own tile.
        const uint64_t before = typeAt(c.target);
        runTick(now() + 1); // past the last use
        build.execute(BUILDER, c.target, HexFace::FACE_TOP, 0);
        drain();
        if (c.built) {
            EXPECT_EQ(typeAt(c.target), wall) << c.name;
            EXPECT_TRUE(messages.take().empty()) << c.name;
        } else {
            EXPECT_EQ(typeAt(c.target), before) << c.name;
            // take() also empties the collector, so each case sees only the message it caused.
            EXPECT_EQ(messages.take(), std::vector<Message>{refusal(BUILDER, "You can't reach there")}) << c.name;
        }
    }
    addCaster(BYSTANDER, HexCoord(7, 9, 1)); // a neighbouring column
    runTick(now() + 1);
    // The cell is near enough to build on, so only the creature there can cause this refusal,
    // which has the same text as one for distance.
    build.execute(BUILDER, HexCoord(7, 9, 1), HexFace::FACE_TOP, 0);
    drain();
    EXPECT_EQ(messages.take(), std::vector<Message>{refusal(BUILDER, "You can't reach there")})
        << "a creature stands on it";
}

TEST_F(BuildAbilityTest, AHeightOffsetBuildsAcrossTheTargetedFace) {
    BuildAbility build = make(1, EFFECT);
    const HexCoord floor(9, 8, 1);
    const uint64_t grass = typeAt(floor);
    EventRecorder effects({E::TRIGGER_EFFECT_EVENT});

    build.execute(BUILDER, floor, HexFace::FACE_TOP, 0);
    drain();
    EXPECT_EQ(typeAt(floor), grass);
    EXPECT_EQ(typeAt(floor + HexCoord(0, 0, 1)), wall) << "one level above the floor";
    std::vector<Recorded> recorded = effects.take();
    ASSERT_EQ(recorded.size(), 1u);
    // The effect is reported at the built cell, not at the targeted one, and is tied to no
    // creature.
    EXPECT_EQ(recorded[0].event->getValue<HexCoord>(E::POS), floor + HexCoord(0, 0, 1));
    EXPECT_EQ(recorded[0].event->getValue<uint64_t>(E::CREATURE_ID), 0u);
    EXPECT_EQ(recorded[0].event->getValue<uint64_t>(E::EFFECT_ID), EFFECT);

    // A side face builds in the column beyond it, even one out of range.
    EXPECT_EQ(build.getBuildPos(floor, HexFace::FACE_0),
              floor + HexCoord(HexCoord2d::HexCoord2dFromDirection(HexFace::FACE_TO_DIRECTION.at(HexFace::FACE_0))));
    EXPECT_EQ(build.getBuildPos(floor, HexFace::FACE_BOTTOM), floor + HexCoord(0, 0, -1));
    // A value that matches no face leaves the target unshifted, even with an offset of 1.
    EXPECT_EQ(build.getBuildPos(floor, HexFace::Face(9)), floor);
    EXPECT_EQ(make(0).getBuildPos(floor, HexFace::FACE_TOP), floor);

    // Without an effect the built cell is still announced, with effect id 0.
    BuildAbility plain = make(0);
    runTick(now() + 1);
    // The wall built earlier one level higher does not prevent building here.
    plain.execute(BUILDER, floor, HexFace::FACE_TOP, 0);
    drain();
    EXPECT_EQ(typeAt(floor), wall) << "no offset: the targeted tile itself";
    recorded = effects.take();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].event->getValue<uint64_t>(E::EFFECT_ID), 0u);
}

} // namespace
