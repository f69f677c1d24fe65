/*
 * Exercises door switching, the search for a door a creature can step through, and ladder use, on
 * the fixture's flat world. Tiles are placed and used through helpers that drain the event queue,
 * so each check sees a settled world. Results are read in two ways: tile types from the terrain,
 * and recorded events, whose order and count show which cells really changed. Nearly all action
 * happens in column (9, 8), beside the creature in column (8, 8).
 */
#include "terrain/HexDoorManager.h"

#include "FlatWorldFixture.h"
#include "geometry/HexFace.h"
#include "terrain/HexLadderManager.h"

#include <gtest/gtest.h>

#include <limits>

using namespace flat_world;

namespace {

using E = HexEvent;
// Leads from the creature's column (8, 8) to (9, 8), where the doors stand.
constexpr auto EAST = HexCoord2d::DIRECTION_1;

class HexDoorManagerTest : public FlatWorldTest {
protected:
    void SetUp() override {
        FlatWorldTest::SetUp();
        closed = tileId("wooden_door_closed");
        open = tileId("wooden_door_open");
        doors = world.getDoorManager();
        // Height 1 is the floor level here, so a door one column over starts at height 2, within
        // reach.
        user = addCreature(4001, HexCoord(8, 8, 1));
    }
    void set(const HexCoord& pos, uint64_t type) {
        terrain->setTile(pos, type);
        drain();
    }
    // Sends a request event rather than calling the door manager, so the reach and creature checks
    // take part in the result.
    void use(const HexCoord& pos, uint64_t creatureId = 4001) {
        EventHandler::addEvent(E::makeTileUseRequestEvent(pos, HexFace::FACE_0, creatureId));
        drain();
    }
    uint64_t typeAt(int z, int q = 9) { return terrain->getTile(HexCoord(q, 8, z)).getTypeId(); }
    // The positions of the TYPE_CHANGED updates, in order.
    static std::vector<HexCoord> switched(EventRecorder& recorder) {
        std::vector<HexCoord> cells;
        for (const Recorded& entry : recorder.take()) {
            // Tile updates of other kinds are dropped, leaving one entry per switched tile.
            if (entry.event->getValue<uint32_t>(E::TILE_UPDATE_TYPE) == HexTile::TYPE_CHANGED) {
                cells.push_back(entry.event->getValue<HexCoord>(E::POS));
            }
        }
        return cells;
    }

    uint64_t closed = 0;
    uint64_t open = 0;
    HexDoorManager* doors = nullptr;
    HexCreature* user = nullptr;
};

TEST_F(HexDoorManagerTest, UsingADoorOrItsFloorSwitchesTheWholeRun) {
    set(HexCoord(9, 8, 2), closed);
    set(HexCoord(9, 8, 3), closed);
    // Created after the doors are placed, so that placing them is not recorded.
    EventRecorder recorder({E::TILE_UPDATE_EVENT});
    use(HexCoord(9, 8, 2));
    EXPECT_EQ(switched(recorder), (std::vector<HexCoord>{HexCoord(9, 8, 2), HexCoord(9, 8, 3)}));
    EXPECT_EQ(typeAt(2), open);
    EXPECT_EQ(typeAt(3), open);
    EXPECT_TRUE(doors->isDoorOpen(HexCoord(9, 8, 1))) << "the floor under an open door";

    use(HexCoord(9, 8, 1)); // the floor is no door: the door on it switches
    // Holds only the second switch, because the earlier take() emptied the recorder.
    EXPECT_EQ(switched(recorder), (std::vector<HexCoord>{HexCoord(9, 8, 2), HexCoord(9, 8, 3)}));
    EXPECT_EQ(typeAt(2), closed);
    EXPECT_FALSE(doors->isDoorOpen(HexCoord(9, 8, 2)));
}

TEST_F(HexDoorManagerTest, RunOrderIsUsedTileThenUpwardsThenDownwards) {
    for (int z = 2; z <= 4; ++z) {
        set(HexCoord(9, 8, z), closed);
    }
    set(HexCoord(9, 8, 5), open); // another door type directly above
    EventRecorder recorder({E::TILE_UPDATE_EVENT});
    use(HexCoord(9, 8, 3));
    // From height 3 the run goes up to 4, then down to 2. Height 5 held a different type when the
    // run was gathered, so it stays out.
    EXPECT_EQ(switched(recorder), (std::vector<HexCoord>{HexCoord(9, 8, 3), HexCoord(9, 8, 4), HexCoord(9, 8, 2)}));
    EXPECT_EQ(typeAt(5), open);
    // The two now match, which shows that the run is bounded by the types found before switching.
    EXPECT_EQ(typeAt(5), typeAt(4));
}

TEST_F(HexDoorManagerTest, OutOfReachOrUnknownCreaturesSwitchNothing) {
    set(HexCoord(10, 8, 2), closed);
    set(HexCoord(9, 8, 5), closed);
    set(HexCoord(0, 0, 1), closed);
    EventRecorder recorder({E::TILE_UPDATE_EVENT});
    use(HexCoord(10, 8, 2)); // two columns away
    use(HexCoord(9, 8, 5));  // four levels up: more than clearance + 1
    use(HexCoord(0, 0, 1), 999); // the placeholder of an unknown id stands at (0, 0, 0)
    EXPECT_TRUE(switched(recorder).empty());
    // Called directly, without a creature, so the false comes from the position alone.
    EXPECT_FALSE(doors->switchDoor(HexCoord(40, 40, 1))) << "off the grid";
}

TEST_F(HexDoorManagerTest, StepThroughADoor) {
    const HexCoord from(8, 8, 1);
    set(HexCoord(9, 8, 2), closed);
    set(HexCoord(9, 8, 3), closed);
    using T = HexDoorManager::DoorTarget;
    // When no door is found, pos is expected to be a default HexCoord.
    auto check = [&](int clearance, int step, bool found, const HexCoord& pos) {
        const T target = doors->getMoveTargetDoor(from, EAST, clearance, step);
        EXPECT_EQ(target.found, found) << clearance << " " << step;
        EXPECT_EQ(target.pos, pos) << clearance << " " << step;
    };
    // The result is the floor under the door, not the door tile. The run of two fits clearance 2
    // but not 3.
    check(2, 1, true, HexCoord(9, 8, 1));
    check(3, 1, false, HexCoord());
    check(2, -1, false, HexCoord());

    // The same door two levels higher.
    set(HexCoord(9, 8, 2), tileId("stone"));
    set(HexCoord(9, 8, 3), tileId("stone"));
    set(HexCoord(9, 8, 4), closed);
    set(HexCoord(9, 8, 5), closed);
    check(2, 1, false, HexCoord());
    // The floor is now at height 3, two above the creature, so step 1 fails and step 2 succeeds.
    check(2, 2, true, HexCoord(9, 8, 3));

    // A door too low met first ends the search.
    set(HexCoord(9, 8, 2), closed);
    set(HexCoord(9, 8, 3), tileId("air"));
    // The single door tile at height 2 is too low for clearance 2, and the fitting door at 4 and 5
    // is not considered. With clearance 1 that lower door is itself the target.
    check(2, 2, false, HexCoord());
    EXPECT_EQ(HexDoorManager::getMoveTargetDoor(from, EAST, 1, 2, terrain).pos, HexCoord(9, 8, 1));
}

TEST_F(HexDoorManagerTest, LadderExtentAndUse) {
    for (int z = 2; z <= 5; ++z) {
        set(HexCoord(9, 8, z), tileId("ladder"));
    }
    const HexLadderManager::LadderExtent middle = HexLadderManager::getLadderBaseAndHeight(HexCoord(9, 8, 3), terrain);
    // The base is the tile below the lowest rung, so base plus height, 1 + 4, gives the top rung
    // at 5. Without a ladder, the queried position comes back with height 0.
    EXPECT_EQ(middle.base, HexCoord(9, 8, 1));
    EXPECT_EQ(middle.height, 4);
    const HexLadderManager::LadderExtent none = HexLadderManager::getLadderBaseAndHeight(HexCoord(8, 8, 1), terrain);
    EXPECT_EQ(none.base, HexCoord(8, 8, 1));
    EXPECT_EQ(none.height, 0);

    // Keep the climb itself out of this test: the creature is busy stepping.
    user->startMove(HexCoord(8, 9, 1), 1);
    EventRecorder recorder({E::CREATURE_LADDER_MOVE_REQUEST_EVENT});
    // A rung and the floor under the ladder must both request the same full climb, from 1 to 5.
    for (const HexCoord& used : {HexCoord(9, 8, 4), HexCoord(9, 8, 1)}) {
        use(used);
        const std::vector<Recorded> requests = recorder.take();
        // Stops the test here if nothing was recorded, since requests[0] is read next.
        ASSERT_EQ(requests.size(), 1u) << used;
        EXPECT_EQ(requests[0].event->getValue<HexCoord>(E::BOT_POS), HexCoord(9, 8, 1));
        EXPECT_EQ(requests[0].event->getValue<HexCoord>(E::TOP_POS), HexCoord(9, 8, 5));
    }
    use(HexCoord(9, 8, 0)); // two below the ladder: neither it nor the tile above is a ladder
    use(HexCoord(9, 8, 5)); // out of reach: four levels up
    // Looking at the tile above would need z + 1, which does not fit in int32_t.
    use(HexCoord(9, 8, std::numeric_limits<int32_t>::max())); // a peer's height at the top of the range
    EXPECT_TRUE(recorder.take().empty());
}

} // namespace
