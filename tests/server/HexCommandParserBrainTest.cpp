/*
 * Runs start_brain and stop_brain through the parser and checks the brain's stopped flag and the
 * log its one behaviour writes. The bus is drained after a command, so what the command posts has
 * reached the brain before the checks.
 */
#include "server/HexCommandParser.h"

#include "behavior/BrainTestSupport.h"
#include "behavior/HexCreatureBrain.h"

#include <sstream>

using namespace brain_test;

namespace {

// The console's brain commands against the main brain of the controlled creature.
class HexCommandParserBrainTest : public BrainWorldTest {
protected:
    void SetUp() override {
        BrainWorldTest::SetUp();
        brain.setCreature(CREATURE);
        brain.setAsMainBrain();
        brain.addBehavior(probe("wander", 1));
        // Made after the bus was reset, so its subscriptions hold.
        parser = std::make_unique<HexCommandParser>(&world, nullptr, std::make_shared<std::istringstream>(""));
    }
    void command(const std::string& line) {
        parser->processCommand(line);
        drain();
    }

    HexCreatureBrain brain{&world};
    std::unique_ptr<HexCommandParser> parser;
};

} // namespace

TEST_F(HexCommandParserBrainTest, StartAndStopTheControlledCreaturesBrain) {
    command("start_brain");
    EXPECT_TRUE(brain.isStopped()) << "no creature is controlled yet: the request names id 0";

    // Control changes by an event, so it has to be dispatched before the next line asks for the
    // controlled creature.
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, CREATURE));
    drain();
    command("start_brain");
    EXPECT_FALSE(brain.isStopped());
    EXPECT_EQ(log, (std::vector<std::string>{"start wander"}));
    // The log is not cleared in between, so the stop adds a second entry to it.
    command("stop_brain extra words");
    EXPECT_TRUE(brain.isStopped());
    EXPECT_EQ(log, (std::vector<std::string>{"start wander", "stop wander"}));
}
