// The character creation window in a server's own process: only its own
// player's events (connection 0) open, close or customise through it; a
// remote player's set-up or new creature leaves the local choices alone.
#include "FlatWorldFixture.h"

#include "graphics/GlTestContext.h"
#include "graphics/menus/DebugCreatureSetupMenu.h"

namespace {

using CreatureSetupServerTest = flat_world::FlatWorldTest;

TEST_F(CreatureSetupServerTest, OnlyTheServersOwnPlayerOpensClosesAndCustomisesThroughTheWindow) {
    // Opening builds the preview, which may recolour a loaded sheet.
    GL_TEST_CONTEXT(gl, 640, 480);
    DebugCreatureSetupMenu setup(0, nullptr, &world);
    setup.setBorders({320, 240}, {320, 360});
    flat_world::EventRecorder looks({HexEvent::CUSTOMIZE_CREATURE_GRAPHICS_REQUEST_EVENT});

    EventHandler::addEvent(HexEvent::makeCreatureSetupRequestEvent(5));
    drain();
    EXPECT_FALSE(setup.isActive()) << "a remote player's set-up";
    EventHandler::addEvent(HexEvent::makeCreatureSetupRequestEvent(0));
    drain();
    ASSERT_TRUE(setup.isActive()) << "the local player has no creature yet";

    EventHandler::addEvent(HexEvent::makeNewClientConnectionEvent(9));
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(5, 777));
    drain();
    EXPECT_TRUE(setup.isActive()) << "a remote player's new creature";
    EXPECT_EQ(setup.getConnectionId(), 0u) << "a server keeps connection 0";
    EXPECT_TRUE(looks.take().empty());

    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, 778));
    drain();
    EXPECT_FALSE(setup.isActive());
    EXPECT_EQ(looks.take().size(), 1u) << "the looks of its own new creature";
}

} // namespace
