// The console commands that act on the creatures of a world: "skill",
// "control", "teleport" and "spawn_creature", on a flat server world.
#include "server/HexCommandParser.h"

#include "FlatWorldFixture.h"
#include "HexStringLibrary.h"
#include "behavior/HexCreatureMover.h"
#include "behavior/HexCreaturePathMoveManager.h"
#include "control/HexCreatureControlManager.h"
#include "control/RemoteCreatureHandler.h"
#include "creatures/ShippedCreatureTypes.h"
#include "pathfinding/HexGlobalPathThreader.h"
#include "pathfinding/HexPathThreader.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

using namespace flat_world;

namespace {

using C = HexCreature;

class HexCommandParserWorldTest : public FlatWorldTest {
protected:
    void SetUp() override {
        FlatWorldTest::SetUp();
        parser = std::make_unique<HexCommandParser>(&world, nullptr, std::make_shared<std::istringstream>(""));
        player = addCreature(3001, HexCoord(5, 5, 1));
        EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, 3001));
        drain();
        ASSERT_EQ(world.getCreatureControlManager()->getControlledCreatureId(), 3001u);
    }
    void TearDown() override {
        parser.reset();
        FlatWorldTest::TearDown();
    }

    // Runs the line and dispatches what it posted; returns what it printed.
    std::string run(const std::string& line) {
        testing::internal::CaptureStdout();
        parser->processCommand(line);
        drain();
        return testing::internal::GetCapturedStdout();
    }
    static void name(HexCreature* creature, const std::string& text) {
        const auto id = static_cast<int32_t>(HexStringLibrary::getInstance()->addString(text));
        creature->setProperty(C::NAME, id, C::BASE_PROPERTIES);
        creature->setProperty(C::NAME, id, C::EFFECTIVE_PROPERTIES);
    }
    // The creature ids of the control requests posted by the line.
    std::vector<uint64_t> controlRequests(const std::string& line) {
        EventRecorder requests({HexEvent::CREATURE_CONTROL_REQUEST_EVENT});
        run(line);
        std::vector<uint64_t> ids;
        for (const Recorded& entry : requests.take()) {
            EXPECT_EQ(entry.event->getValue<uint64_t>(HexEvent::CONNECTION_ID), 0u) << "a server's own request";
            EXPECT_EQ(entry.event->getValue<std::string>(HexEvent::PROFILE_UID), "");
            EXPECT_EQ(entry.event->getValue<uint64_t>(HexEvent::CREATURE_TYPE), 0u);
            ids.push_back(entry.event->getValue<uint64_t>(HexEvent::CREATURE_ID));
        }
        return ids;
    }

    // One server tick, with the path workers' answers in before the next.
    void serverTick() {
        runTick(now() + 1);
        world.getPathThreader()->waitEmptyQueue();
        if (HexGlobalPathThreader* global = world.getGlobalPathThreader()) {
            global->waitEmptyQueue();
        }
    }

    std::unique_ptr<HexCommandParser> parser;
    HexCreature* player = nullptr;
};

} // namespace

TEST_F(HexCommandParserWorldTest, SkillSetsADiceLevelInBothArraysOrExplainsItself) {
    struct Case {
        std::string line;
        std::string printed;
        C::Property property; // the property the line sets, with value
        int32_t value;        // 0: nothing changes
    };
    const std::string usage = "usage: skill <melee|ranged|magic> <level>\n";
    const std::vector<Case> cases = {
        {"skill", usage, C::MEELE_DICE_LEVEL, 0},
        {"skill melee", usage, C::MEELE_DICE_LEVEL, 0},
        {"skill fire 3", "unknown skill fire\n", C::MEELE_DICE_LEVEL, 0},
        {"skill Melee 3", "unknown skill Melee\n", C::MEELE_DICE_LEVEL, 0},
        {"skill melee high", "skill: 'high' is not a level (a whole number)\n", C::MEELE_DICE_LEVEL, 0},
        {"skill magic 4", "", C::SPELL_DICE_LEVEL, 4},
        {"skill melee 7th ignored", "", C::MEELE_DICE_LEVEL, 7},
        {"skill ranged 100", "", C::RANGED_DICE_LEVEL, 100},
        // A level is the sides of a bonus die: none below 0, none past the cap.
        {"skill ranged -2", "skill: the level is a whole number from 0 to 100, not -2\n", C::RANGED_DICE_LEVEL, 0},
        {"skill melee 101", "skill: the level is a whole number from 0 to 100, not 101\n", C::MEELE_DICE_LEVEL, 0},
        {"skill melee 2147483647", "skill: the level is a whole number from 0 to 100, not 2147483647\n",
         C::MEELE_DICE_LEVEL, 0},
        {"skill magic -2147483648", "skill: the level is a whole number from 0 to 100, not -2147483648\n",
         C::SPELL_DICE_LEVEL, 0},
    };
    for (const Case& c : cases) {
        for (C::Property p : {C::MEELE_DICE_LEVEL, C::RANGED_DICE_LEVEL, C::SPELL_DICE_LEVEL}) {
            player->setProperty(p, 0, C::BASE_PROPERTIES);
            player->setProperty(p, 0, C::EFFECTIVE_PROPERTIES);
        }
        drain();
        EventRecorder changes({HexEvent::CREATURE_UPDATE_PROPERTY_EVENT});
        EXPECT_EQ(run(c.line), c.printed) << c.line;
        EXPECT_EQ(player->getProperty(c.property, C::BASE_PROPERTIES), c.value) << c.line;
        EXPECT_EQ(player->getProperty(c.property, C::EFFECTIVE_PROPERTIES), c.value) << c.line;
        EXPECT_EQ(changes.take().size(), c.value == 0 ? 0u : 2u) << c.line << ": each change is announced";
    }

    // Without a controlled creature the world's placeholder stays untouched.
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, 0));
    drain();
    EXPECT_EQ(run("skill melee 9"), "skill: no creature is controlled\n");
    EXPECT_EQ(world.getCreature(0)->getProperty(C::MEELE_DICE_LEVEL, C::EFFECTIVE_PROPERTIES), 0);
}

TEST_F(HexCommandParserWorldTest, ControlRequestsAnIdANamedCreatureOrOneOfAType) {
    loadShippedCreatureTypes();
    // An id is requested when the server holds such a creature; digits
    // followed by letters read as the id.
    EXPECT_EQ(controlRequests("control 3001"), (std::vector<uint64_t>{3001}));
    EXPECT_EQ(controlRequests("control 3001abc"), (std::vector<uint64_t>{3001}));
    // No creature 0, no negative ids, none the server does not hold: one line each.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"control 0", "control: '0' is no creature id (a whole number from 1)\n"},
        {"control -1", "control: '-1' is no creature id (a whole number from 1)\n"},
        {"control -3001", "control: '-3001' is no creature id (a whole number from 1)\n"},
        {"control 1234", "control: no creature has the id 1234\n"},
    };
    for (const auto& [line, answer] : refused) {
        EventRecorder requests({HexEvent::CREATURE_CONTROL_REQUEST_EVENT});
        EXPECT_EQ(run(line), answer) << line;
        EXPECT_TRUE(requests.take().empty()) << line;
    }
    EXPECT_TRUE(controlRequests("control").empty());
    EXPECT_TRUE(controlRequests("control nobody").empty());
    EXPECT_EQ(run("control"), "usage: control <id or name>\n");
    EXPECT_EQ(run("control nobody"), "control: no creature or creature type is named 'nobody'\n");

    HexCreature* ann = addCreature(3002, HexCoord(6, 6, 1));
    name(ann, "Ann");
    EXPECT_EQ(controlRequests("control Ann"), (std::vector<uint64_t>{3002}));
    EXPECT_TRUE(controlRequests("control ann").empty()) << "names match exactly";

    // A type name picks one creature of the type from a random start, so
    // repeated requests spread over them.
    const auto goblin = static_cast<int32_t>(HexCreatureLibrary::getInstance()->getCreatureId("goblin"));
    ASSERT_NE(goblin, 0);
    for (uint64_t id : {3010, 3011, 3012}) {
        HexCreature* creature = addCreature(id, HexCoord(static_cast<int32_t>(id - 3005), 2, 1));
        creature->setProperty(C::TYPE, goblin, C::EFFECTIVE_PROPERTIES);
    }
    HexRandom::seed(5);
    std::set<uint64_t> picked;
    for (int i = 0; i < 30; ++i) {
        const std::vector<uint64_t> ids = controlRequests("control goblin");
        ASSERT_EQ(ids.size(), 1u);
        picked.insert(ids[0]);
    }
    EXPECT_EQ(picked, (std::set<uint64_t>{3010, 3011, 3012}));
}

// A logged-in player's creature is the player's own: the server's log-in
// drops the operator's request for it, so the console refuses it with one
// line instead of saying nothing, whether it is named by id, by name or by
// a type of which it is the only creature; a type name picks among the
// creatures that no player holds.
TEST_F(HexCommandParserWorldTest, ControlRefusesALoggedInPlayersCreatureWithOneLine) {
    loadShippedCreatureTypes();
    const auto goblin = static_cast<int32_t>(HexCreatureLibrary::getInstance()->getCreatureId("goblin"));
    ASSERT_NE(goblin, 0);
    HexCreature* sam = addCreature(3002, HexCoord(6, 6, 1));
    name(sam, "Sam");
    sam->setProperty(C::TYPE, goblin, C::BASE_PROPERTIES);
    sam->setProperty(C::TYPE, goblin, C::EFFECTIVE_PROPERTIES);
    world.getRemoteCreatureHandler()->registerRemoteCreature(std::string(100, 's'), 3002, 7);
    drain();
    const std::string refusal = "control: creature 3002 (Sam) belongs to a player\n";
    for (const std::string line : {"control 3002", "control Sam", "control goblin"}) {
        EventRecorder requests({HexEvent::CREATURE_CONTROL_REQUEST_EVENT, HexEvent::CREATURE_CONTROL_EVENT});
        EXPECT_EQ(run(line), refusal) << line;
        EXPECT_TRUE(requests.take().empty()) << line;
    }
    EXPECT_EQ(world.getCreatureControlManager()->getControlledCreatureId(), 3001u);

    HexCreature* free = addCreature(3010, HexCoord(8, 2, 1));
    free->setProperty(C::TYPE, goblin, C::BASE_PROPERTIES);
    free->setProperty(C::TYPE, goblin, C::EFFECTIVE_PROPERTIES);
    HexRandom::seed(5);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(controlRequests("control goblin"), (std::vector<uint64_t>{3010}));
    }
    // The server's own creature stays the operator's to take.
    EXPECT_EQ(controlRequests("control 3001"), (std::vector<uint64_t>{3001}));
}

TEST_F(HexCommandParserWorldTest, TeleportMovesAPlayerCreatureToAnotherOrToACell) {
    HexCreature* ann = addCreature(3002, HexCoord(6, 6, 1));
    HexCreature* bob = addCreature(3003, HexCoord(9, 2, 1));
    HexCreature* stranger = addCreature(3004, HexCoord(1, 1, 1)); // not a player creature
    name(ann, "Ann");
    name(bob, "Bob");
    name(stranger, "Zed");
    for (uint64_t id : {3002, 3003}) EventHandler::addEvent(HexEvent::makeMainCreatureCreatedEvent(id));
    drain();

    struct Case {
        std::string line;
        HexCoord annAfter;
    };
    const std::vector<Case> cases = {
        {"teleport Ann Bob", HexCoord(9, 2, 1)},   {"teleport Ann 10,10,2", HexCoord(10, 10, 2)},
        {"teleport Ann 3,4", HexCoord(10, 10, 2)}, {"teleport Ann 3,x,1", HexCoord(10, 10, 2)},
        {"teleport Ann", HexCoord(10, 10, 2)},     {"teleport Zed Ann", HexCoord(10, 10, 2)},
        {"teleport Bob Ann", HexCoord(10, 10, 2)},
    };
    for (const Case& c : cases) {
        const std::string answer = run(c.line);
        EXPECT_EQ(ann->getPos(), c.annAfter) << c.line;
        // A move says nothing; a refusal says why in one line.
        const bool moved =
            c.line == "teleport Ann Bob" || c.line == "teleport Ann 10,10,2" || c.line == "teleport Bob Ann";
        EXPECT_EQ(std::count(answer.begin(), answer.end(), '\n'), moved ? 0 : 1) << c.line << ": " << answer;
    }
    EXPECT_EQ(run("teleport nobody nowhere"), "teleport: no player creature is named 'nobody'\n");
    EXPECT_EQ(run("teleport Ann nowhere"), "teleport: 'nowhere' is neither a player creature nor a cell q,r,z\n");
    EXPECT_EQ(bob->getPos(), HexCoord(10, 10, 2)) << "Bob joined Ann";
    EXPECT_EQ(stranger->getPos(), HexCoord(1, 1, 1)) << "only player creatures move";

    // An id names a player creature as "control" takes one; a cell stays a cell.
    EXPECT_EQ(run("teleport 3002 4,4,1"), "");
    EXPECT_EQ(ann->getPos(), HexCoord(4, 4, 1));
    EXPECT_EQ(run("teleport 3003 3002"), "");
    EXPECT_EQ(bob->getPos(), HexCoord(4, 4, 1)) << "Bob joined Ann by their ids";
    EXPECT_EQ(run("teleport 3004 Ann"), "teleport: no player creature has the id or the name '3004'\n");
    EXPECT_EQ(run("teleport 99999 Ann"), "teleport: no player creature has the id or the name '99999'\n");
    EXPECT_EQ(run("teleport Ann 3004"), "teleport: '3004' is neither a player creature nor a cell q,r,z\n");
    EXPECT_EQ(stranger->getPos(), HexCoord(1, 1, 1)) << "an id moves only a player creature";
}

TEST_F(HexCommandParserWorldTest, TeleportEndsTheWalkTheCreatureWasOn) {
    HexCreature* ann = addCreature(3002, HexCoord(2, 2, 1));
    name(ann, "Ann");
    EventHandler::addEvent(HexEvent::makeMainCreatureCreatedEvent(3002));
    drain();
    HexCreaturePathMoveManager* walks = world.getCreaturePathMoveManager();
    ASSERT_NE(walks, nullptr);

    // Ann sets out on a long walk and is caught mid-step.
    const HexCoord goal(13, 2, 1);
    EventHandler::addEvent(HexEvent::makeCreaturePathMoveRequestEvent(3002, goal));
    drain();
    for (int i = 0; i < 3000 && ann->getProperty(C::MOVE_STATE, C::EFFECTIVE_PROPERTIES) != 1; ++i) {
        serverTick();
    }
    ASSERT_EQ(ann->getProperty(C::MOVE_STATE, C::EFFECTIVE_PROPERTIES), 1) << "the walk never started";
    ASSERT_TRUE(walks->getMover(3002)->isActive());

    const HexCoord there(4, 12, 1);
    EXPECT_EQ(run("teleport Ann 4,12,1"), "");
    EXPECT_EQ(ann->getPos(), there);
    EXPECT_EQ(ann->getProperty(C::MOVE_STATE, C::EFFECTIVE_PROPERTIES), 0) << "the running step ended";
    EXPECT_EQ(ann->getNextMoveType(), C::MOVE_NONE) << "no step queued from the old place";
    EXPECT_FALSE(walks->getMover(3002)->isActive()) << "the path and its target are dropped";
    // Long enough for the old walk to have taken several steps.
    for (int i = 0; i < 1500; ++i) serverTick();
    EXPECT_EQ(ann->getPos(), there) << "she stays where she was put";

    // A walk asked for afterwards starts from the new cell and arrives.
    EventHandler::addEvent(HexEvent::makeCreaturePathMoveRequestEvent(3002, HexCoord(6, 12, 1)));
    drain();
    for (int i = 0; i < 3000 && walks->getMover(3002)->isActive(); ++i) serverTick();
    EXPECT_EQ(ann->getPos(), HexCoord(6, 12, 1));
}

TEST_F(HexCommandParserWorldTest, SpawnCreatureMakesOneInFrontOfTheControlledCreature) {
    loadShippedCreatureTypes();
    player->setProperty(C::ORIENTATION, HexCoord2d::DIRECTION_1, C::EFFECTIVE_PROPERTIES); // step (1, 0)
    const size_t before = world.getAllCreatures().size();
    EXPECT_EQ(run("spawn_creature no_such_beast"), "spawn_creature: no creature type is named 'no_such_beast'\n");
    EXPECT_EQ(run("spawn_creature"), "usage: spawn_creature <creature type>\n");
    EXPECT_EQ(world.getAllCreatures().size(), before);

    run("spawn_creature goblin");
    ASSERT_EQ(world.getAllCreatures().size(), before + 1);
    const HexCoord front(6, 5, 1);
    const std::set<uint64_t>& there = terrain->getTile(front).getCreatures();
    ASSERT_EQ(there.size(), 1u);
    EXPECT_EQ(world.getCreature(*there.begin())->getProperty(C::TYPE, C::EFFECTIVE_PROPERTIES),
              static_cast<int32_t>(HexCreatureLibrary::getInstance()->getCreatureId("goblin")));
}

TEST_F(HexCommandParserWorldTest, CellsOffTheGridDoNoHarm) {
    loadShippedCreatureTypes();
    HexCreature* ann = addCreature(3002, HexCoord(6, 6, 1));
    name(ann, "Ann");
    EventHandler::addEvent(HexEvent::makeMainCreatureCreatedEvent(3002));
    drain();
    // A creature put off the grid would stand on no column; such cells are refused.
    const int32_t size = terrain->getSize().q;
    const std::vector<HexCoord> outside = {HexCoord(100000, -5, 2), HexCoord(3, 3, -4000), HexCoord(-1, 3, 1),
                                           HexCoord(size, 3, 1),    HexCoord(3, size, 1),  HexCoord(3, 3, 64)};
    for (const HexCoord& cell : outside) {
        const std::string where = std::to_string(cell.q) + "," + std::to_string(cell.r) + "," + std::to_string(cell.z);
        EXPECT_EQ(run("teleport Ann " + where), "teleport: " + cell.toStr() + " is outside the world\n") << where;
        EXPECT_EQ(ann->getPos(), HexCoord(6, 6, 1)) << where;
    }
    EXPECT_EQ(run("teleport Ann " + std::to_string(size - 1) + ",0,63"), "");
    EXPECT_EQ(ann->getPos(), HexCoord(size - 1, 0, 63));
    testing::internal::CaptureStdout();
    for (const char* line : {"teleport Ann 6,6,1"}) {
        parser->processCommand(line);
        drain();
    }
    // Without a controlled creature the spawn cell lies beside the placeholder's.
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, 0));
    drain();
    parser->processCommand("spawn_creature goblin");
    drain();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ann->getPos(), HexCoord(6, 6, 1));
}

// Commands that act through the controlled creature refuse, with one line,
// when there is none (a headless server's usual state): the world's
// placeholder stands nowhere in the world, and a creature made beside it
// would be saved where no save can load it.
TEST_F(HexCommandParserWorldTest, CommandsThatNeedAControlledCreatureSaySoWhenThereIsNone) {
    loadShippedCreatureTypes();
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, 0));
    drain();
    const size_t creatures = world.getAllCreatures().size();
    for (const std::string command : {"goto", "start_brain", "stop_brain", "spawn_creature", "skill"}) {
        const std::string line = command == "goto"             ? "goto 5,6,1"
                                 : command == "spawn_creature" ? "spawn_creature goblin"
                                 : command == "skill"          ? "skill melee 3"
                                                               : command;
        EventRecorder posted({HexEvent::CREATURE_PATH_MOVE_REQUEST, HexEvent::CREATURE_BRAIN_START_REQUEST_EVENT,
                              HexEvent::CREATURE_BRAIN_STOP_REQUEST_EVENT, HexEvent::CREATURE_CREATED_EVENT});
        EXPECT_EQ(run(line), command + ": no creature is controlled\n") << line;
        EXPECT_TRUE(posted.take().empty()) << line;
    }
    EXPECT_EQ(world.getAllCreatures().size(), creatures);
    EXPECT_EQ(world.getCreature(0)->getProperty(C::MEELE_DICE_LEVEL, C::EFFECTIVE_PROPERTIES), 0);

    // A controlled creature that has gone is no controlled creature either.
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, 987654));
    drain();
    EXPECT_EQ(run("start_brain"), "start_brain: no creature is controlled\n");
}

// Nothing the console asks for leaves the world: a goto to a cell outside
// it, or a spawn on the far side of the edge the creature faces.
TEST_F(HexCommandParserWorldTest, GotoAndSpawnsStayInsideTheWorld) {
    loadShippedCreatureTypes();
    {
        EventRecorder requests({HexEvent::CREATURE_PATH_MOVE_REQUEST});
        EXPECT_EQ(run("goto 7,5,1"), "");
        const std::vector<Recorded> posted = requests.take();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].event->getValue<uint64_t>(HexEvent::CREATURE_ID), 3001u);
        EXPECT_EQ(posted[0].event->getValue<HexCoord>(HexEvent::POS), HexCoord(7, 5, 1));
    }
    const int32_t size = terrain->getSize().q;
    for (const HexCoord& cell : {HexCoord(-1, 5, 1), HexCoord(size, 5, 1), HexCoord(5, 5, 64), HexCoord(5, 5, -1)}) {
        const std::string where = std::to_string(cell.q) + "," + std::to_string(cell.r) + "," + std::to_string(cell.z);
        EventRecorder requests({HexEvent::CREATURE_PATH_MOVE_REQUEST});
        EXPECT_EQ(run("goto " + where), "goto: " + cell.toStr() + " is outside the world\n") << where;
        EXPECT_TRUE(requests.take().empty()) << where;
    }

    // On the last column, facing out of the world.
    world.setCreature(3001, HexCoord(size - 1, 5, 1));
    player->setProperty(C::ORIENTATION, HexCoord2d::DIRECTION_1, C::EFFECTIVE_PROPERTIES); // step (1, 0)
    const size_t creatures = world.getAllCreatures().size();
    EXPECT_EQ(run("spawn_creature goblin"),
              "spawn_creature: " + HexCoord(size, 5, 1).toStr() + " is outside the world\n");
    EXPECT_EQ(world.getAllCreatures().size(), creatures);
}
