// The controlled creature of a server and of a client world: which control
// events each takes, and the trace of each change.
#include "control/HexCreatureControlManager.h"

#include "FlatWorldFixture.h"

#include <gtest/gtest.h>

using namespace flat_world;

namespace {

class HexCreatureControlManagerTest : public FlatWorldTest {
protected:
    // Posts the event, dispatches it and returns what was printed.
    static std::string post(std::unique_ptr<HexEvent> event) {
        // The capture has to span the drain, because the manager prints while the event is
        // dispatched and not while it is posted.
        testing::internal::CaptureStdout();
        EventHandler::addEvent(std::move(event));
        drain();
        return testing::internal::GetCapturedStdout();
    }
};

} // namespace

TEST_F(HexCreatureControlManagerTest, AServerTakesOnlyItsOwnPlayersControlEvents) {
    const HexCreatureControlManager* control = world.getCreatureControlManager();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->getControlledCreatureId(), 0u);

    EXPECT_EQ(post(HexEvent::makeCreatureControlEvent(7, 1005)), "") << "a remote player's creature";
    EXPECT_EQ(control->getControlledCreatureId(), 0u);

    // The trace is compared in full, number and trailing space included, so any change to what the
    // manager prints shows up here.
    EXPECT_EQ(post(HexEvent::makeCreatureControlEvent(0, 1005)),
              "HexCreatureControlManager:processCreatureControlEvent:24 (1000) controlled_creature_id: 1005 \n");
    EXPECT_EQ(control->getControlledCreatureId(), 1005u);
    post(HexEvent::makeCreatureControlEvent(0, 1006));
    EXPECT_EQ(control->getControlledCreatureId(), 1006u) << "the later event wins";
    EXPECT_TRUE(world.isPlayerCreature(1006));
    EXPECT_FALSE(world.isPlayerCreature(0)) << "id 0 is a player's only while nothing is controlled";
    EXPECT_EQ(world.getPlayerCreatures(), (std::set<uint64_t>{1006}));

    // An event without its creature changes nothing.
    auto incomplete = std::make_unique<HexEvent>(HexEvent::CREATURE_CONTROL_EVENT);
    // Only the connection is set. It is 0, which the server would accept, so the missing creature
    // id is the one reason for the event to have no effect.
    incomplete->addValue<uint64_t>(HexEvent::CONNECTION_ID, 0);
    post(std::move(incomplete));
    EXPECT_EQ(control->getControlledCreatureId(), 1006u);

    // Unlike the incomplete event above, this one does carry a creature id, and its value 0
    // replaces 1006.
    post(HexEvent::makeCreatureControlEvent(0, 0));
    EXPECT_EQ(control->getControlledCreatureId(), 0u) << "creature 0 gives control up";
}

TEST_F(HexCreatureControlManagerTest, AClientTakesEveryControlEventFromItsServer) {
    // A second world beside the fixture's server world, and both exist while the event is
    // dispatched. Connection 7, which the server ignores in the test above, is accepted here.
    HexWorld client(16, false, "", 0, nullptr);
    ASSERT_TRUE(client.initializeWithoutEvents(GENERATED_TERRAIN));
    post(HexEvent::makeCreatureControlEvent(7, 1005));
    EXPECT_EQ(client.getCreatureControlManager()->getControlledCreatureId(), 1005u);
    // A client world has no handler for remote creatures, so callers must expect a null pointer.
    EXPECT_EQ(client.getRemoteCreatureHandler(), nullptr);
}
