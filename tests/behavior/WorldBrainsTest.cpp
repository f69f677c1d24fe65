/*
 * Checks how the world gives a creature a brain from the process-wide library, replaces it and
 * stops it. The world's table of brains changes at once, while starting and stopping travel as
 * events and show only after drain().
 */
#include "BrainTestSupport.h"
#include "behavior/HexBrainLibrary.h"
#include "behavior/HexCreatureBrain.h"

using namespace brain_test;

namespace {

class WorldBrainsTest : public BrainWorldTest {
protected:
    // A brain of the process-wide library, defined once per process.
    static uint64_t sharedBrain(const std::string& name, const HexFileLoader::Entries& entries) {
        // The library outlives each fixture, so a name is looked up first and defined only when
        // its id is still 0.
        HexBrainLibrary* library = HexBrainLibrary::getInstance();
        const uint64_t known = library->getBrainId(name);
        return known != 0 ? known : library->defineBrain(name, entries);
    }
};

} // namespace

TEST_F(WorldBrainsTest, TheWorldMakesAMainBrainThroughTheLibraryAndAsksItToStart) {
    const uint64_t brainId = sharedBrain("world_test_watcher", {{"conditionHasTarget", ""}, {"conditionAlways", ""}});
    world.changeCreatureBrain(CREATURE, brainId);
    EXPECT_EQ(world.getCreature(CREATURE)->getProperty(HexCreature::BRAIN, HexCreature::EFFECTIVE_PROPERTIES),
              static_cast<int32_t>(brainId));
    HexCreatureBrain* brain = world.getBrain(CREATURE);
    ASSERT_EQ(world.getAllBrains().count(CREATURE), 1u);
    EXPECT_TRUE(brain->isStopped()) << "started by the request, not at once";
    drain();
    EXPECT_FALSE(brain->isStopped());
    EXPECT_EQ(brain->getCurrentBehavior()->getName(), "ConditionAlways");

    // A new brain replaces the old one, which stops first; brain 0 leaves none.
    world.changeCreatureBrain(CREATURE, 0);
    EXPECT_EQ(world.getAllBrains().count(CREATURE), 0u);
    // Even without an entry in the table getBrain returns an object, whose current behaviour is
    // the plain HexBehavior.
    EXPECT_EQ(world.getBrain(CREATURE)->getCurrentBehavior()->getName(), "HexBehavior");
    drain();
}

TEST_F(WorldBrainsTest, TheConsolesStopRequestReachesTheWorldsBrain) {
    world.changeCreatureBrain(CREATURE, sharedBrain("world_test_always", {{"conditionAlways", ""}}));
    // Without this drain the brain would not have started, and the final check would hold even if
    // the stop request did nothing.
    drain();
    EventHandler::addEvent(HexEvent::makeCreatureBrainStopRequestEvent(CREATURE));
    drain();
    EXPECT_TRUE(world.getBrain(CREATURE)->isStopped());
}
