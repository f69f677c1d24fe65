// The server's log-in: profile set-up of stored and new players, new player
// creatures (name, brain, city room, start cell, starting items), control of
// existing creatures and who may take it, and the registry of remote players.
#include "control/RemoteCreatureHandler.h"

#include "../cities/ShippedCityDefinitions.h"
#include "FlatWorldFixture.h"
#include "HexStringLibrary.h"
#include "TemporaryFolder.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "cities/HexRoom.h"
#include "control/HexCreatureControlManager.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "random/HexRandom.h"
#include "server/ServerRemoteActionHandler.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace flat_world;

namespace {

using C = HexCreature;
using E = HexEvent;

const std::string PLAYER_A(100, 'a');
const std::string PLAYER_B(100, 'b');

// A flat server world whose saved games live in a temporary "bin/../saves".
class RemoteCreatureHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        loadShippedCityLibrary();
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->setTick(1000);
        HexRandom::seed(11);
    }
    void TearDown() override {
        world.reset();
        EventHandler::getInstance()->reset();
    }

    void build(HexTerrainType terrainType = FLAT_TERRAIN) {
        world.reset();
        world = std::make_unique<HexWorld>(16, true, "w", 1, argv);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(world->initializeWithoutEvents(terrainType));
        testing::internal::GetCapturedStdout();
        handler = world->getRemoteCreatureHandler();
        ASSERT_NE(handler, nullptr);
        drain();
    }
    static void drain() {
        testing::internal::CaptureStdout();
        EventHandler::getInstance()->processEvents();
        testing::internal::GetCapturedStdout();
    }
    // The (kind, creature or connection id) of the log-in events the event
    // causes; with a gate, the event comes from a client whose connection
    // controls the given creature, as the network hands it in.
    std::vector<std::pair<E::EventType, uint64_t>> answer(std::unique_ptr<HexEvent> event,
                                                          ServerRemoteActionHandler* gate = nullptr,
                                                          uint64_t connectionControls = 0) {
        EventRecorder recorder({E::CREATURE_CONTROL_EVENT, E::MAIN_CREATURE_CREATED_EVENT,
                                E::CREATURE_SETUP_REQUEST_EVENT, E::CREATURE_INFO_EVENT});
        if (gate != nullptr) {
            gate->processEvent(std::move(event), connectionControls);
        } else {
            EventHandler::addEvent(std::move(event));
        }
        drain();
        std::vector<std::pair<E::EventType, uint64_t>> result;
        for (const Recorded& entry : recorder.take()) {
            const bool connection = entry.type == E::CREATURE_SETUP_REQUEST_EVENT;
            result.emplace_back(entry.type,
                                entry.event->getValue<uint64_t>(connection ? E::CONNECTION_ID : E::CREATURE_ID));
            if (entry.type == E::CREATURE_CONTROL_EVENT) {
                lastControlConnection = entry.event->getValue<uint64_t>(E::CONNECTION_ID);
            }
        }
        return result;
    }
    static std::unique_ptr<HexEvent> newCreature(uint64_t connection, const std::string& uid,
                                                 const std::string& type = "human", const std::string& name = "Ada") {
        return E::makeCreatureControlRequestEvent(connection, uid, 0,
                                                  HexCreatureLibrary::getInstance()->getCreatureId(type), name);
    }
    // The id of the creature a new-creature request made.
    uint64_t makePlayer(uint64_t connection, const std::string& uid, const std::string& name = "Ada") {
        const auto events = answer(newCreature(connection, uid, "human", name));
        EXPECT_FALSE(events.empty());
        return events.empty() ? 0 : events.front().second;
    }
    uint64_t controlled() const { return world->getCreatureControlManager()->getControlledCreatureId(); }
    // The item type names the creature carries, in its inventory and in the
    // containers it carries there, in the order the items were made.
    std::vector<std::string> carried(uint64_t creatureId) {
        std::set<uint64_t> items;
        std::vector<uint64_t> containers = {
            static_cast<uint64_t>(world->getCreature(creatureId)->getProperty(C::INVENTORY_ID, EFFECTIVE))};
        while (!containers.empty()) {
            const HexContainer* container = world->getContainerManager()->getContainer(containers.back());
            containers.pop_back();
            for (uint64_t item : container->getAllSlots()) {
                if (item == 0) continue;
                items.insert(item);
                if (const uint64_t inner = world->getItem(item)->getContainerId()) containers.push_back(inner);
            }
        }
        std::vector<std::string> names;
        for (uint64_t item : items) {
            names.push_back(HexItemLibrary::getInstance()->getItemName(
                static_cast<uint64_t>(world->getItem(item)->getProperty(HexItem::TYPE))));
        }
        return names;
    }
    // A city of the shipped human definition with rooms of the given types, each one cell at (q, 2, 1).
    HexCity* addCity(const std::vector<std::string>& roomTypes, int32_t q) {
        auto city = std::make_unique<HexCity>(world.get());
        city->setTypeId(HexCityLibrary::getInstance()->getCityTypeId("human_city"));
        for (const std::string& type : roomTypes) {
            auto room = std::make_unique<HexRoom>(world.get());
            room->setType(type);
            room->setShape({HexCoord(q, 2, 1)});
            city->addRoom(std::move(room));
            ++q;
        }
        HexCity* raw = city.get();
        world->getCityManager()->addCity(std::move(city));
        drain();
        return raw;
    }

    TemporaryFolder folder;
    std::string executable = (folder.path() / "bin" / "quillmarsh").string();
    char* argv[1] = {executable.data()};
    std::unique_ptr<HexWorld> world;
    RemoteCreatureHandler* handler = nullptr;
    uint64_t lastControlConnection = 99;
};

} // namespace

TEST_F(RemoteCreatureHandlerTest, ANewCreatureIsNamedBrainlessAnnouncedAndEquipped) {
    build();
    EXPECT_TRUE(answer(newCreature(0, PLAYER_A, "no_such_type")).empty());

    const uint64_t local = makePlayer(0, PLAYER_A);
    ASSERT_NE(local, 0u);
    EXPECT_EQ(lastControlConnection, 0u);
    EXPECT_EQ(controlled(), local);
    const HexCreature* creature = world->getCreature(local);
    const auto adaId = static_cast<int32_t>(HexStringLibrary::getInstance()->addString("Ada"));
    for (auto set : {C::BASE_PROPERTIES, C::EFFECTIVE_PROPERTIES}) {
        EXPECT_EQ(creature->getProperty(C::NAME, set), adaId);
        EXPECT_EQ(creature->getProperty(C::BRAIN, set), 0) << "a player's creature runs no brain";
    }
    EXPECT_EQ(world->getAllBrains().count(local), 0u);
    EXPECT_EQ(carried(local), (std::vector<std::string>{"leather_bag", "adventuring_manual"}));
    EXPECT_EQ(creature->getPos(), world->getGlobalCenter()) << "without a city";
    EXPECT_EQ(world->getTerrain()->getTile(creature->getPos()).getCreatures().count(local), 1u);
    EXPECT_TRUE(handler->getAllRemoteCreatures().empty()) << "the local player is not a remote one";
    EXPECT_EQ(world->getMainCreatures().count(local), 1u);

    // A remote player's creature: announced for its connection and registered.
    const auto events = answer(newCreature(3, PLAYER_A, "human", "Bo"));
    ASSERT_EQ(events.size(), 3u);
    const uint64_t remote = events[0].second;
    EXPECT_EQ(events, (std::vector<std::pair<E::EventType, uint64_t>>{
                          {E::CREATURE_INFO_EVENT, remote},
                          {E::CREATURE_CONTROL_EVENT, remote},
                          {E::MAIN_CREATURE_CREATED_EVENT, remote}}));
    EXPECT_EQ(lastControlConnection, 3u);
    EXPECT_EQ(handler->getAllRemoteCreatures(), (std::set<uint64_t>{remote}));
    EXPECT_EQ(handler->getCreatureProfileUid(remote), PLAYER_A);
    EXPECT_EQ(world->getPlayerCreatures().count(remote), 1u);
    EXPECT_NE(controlled(), remote) << "a remote player's control leaves this process's player alone";
}

TEST_F(RemoteCreatureHandlerTest, ABlueprintPlayerAlsoGetsTheAtlasAndTheRuler) {
    build(BLUEPRINT_TERRAIN);
    const uint64_t player = makePlayer(0, PLAYER_A);
    EXPECT_EQ(carried(player), (std::vector<std::string>{"leather_bag", "adventuring_manual", "the_atlas", "ruler"}));
}

TEST_F(RemoteCreatureHandlerTest, ControlOfAnExistingCreatureMovesButNeverFromAnotherPlayer) {
    build();
    const uint64_t npc = world->createCreature(HexCreatureLibrary::getInstance()->getCreatureId("goblin"),
                                               HexCoord(3, 3, 1));
    drain();
    using Events = std::vector<std::pair<E::EventType, uint64_t>>;
    EXPECT_EQ(answer(E::makeCreatureControlRequestEvent(0, "", npc, 0, "")),
              (Events{{E::CREATURE_CONTROL_EVENT, npc}}));
    EXPECT_EQ(controlled(), npc);
    EXPECT_TRUE(handler->getAllRemoteCreatures().empty()) << "taking control registers nothing";
    EXPECT_TRUE(answer(E::makeCreatureControlRequestEvent(0, "", 987654, 0, "")).empty()) << "no such creature";

    // The local player's creature is not handed to a remote connection.
    EXPECT_TRUE(answer(E::makeCreatureControlRequestEvent(4, PLAYER_B, npc, 0, "")).empty());
    // A remote player's creature goes to no one but that player's profile.
    const uint64_t remote = makePlayer(3, PLAYER_A, "Bo");
    EXPECT_TRUE(answer(E::makeCreatureControlRequestEvent(0, "", remote, 0, "")).empty());
    EXPECT_TRUE(answer(E::makeCreatureControlRequestEvent(5, PLAYER_B, remote, 0, "")).empty());
    EXPECT_EQ(controlled(), npc);
    EXPECT_EQ(answer(E::makeCreatureControlRequestEvent(6, PLAYER_A, remote, 0, "")),
              (Events{{E::CREATURE_CONTROL_EVENT, remote}}));
    EXPECT_EQ(lastControlConnection, 6u);
}

TEST_F(RemoteCreatureHandlerTest, OneProfilePlaysOnOneConnectionAndStartsOnlyOnce) {
    build();
    using Events = std::vector<std::pair<E::EventType, uint64_t>>;
    const uint64_t player = makePlayer(3, PLAYER_A, "Bo");
    // The same connection asking again (its answer was lost) is told its creature; no second one is made.
    EXPECT_EQ(answer(newCreature(3, PLAYER_A)), (Events{{E::CREATURE_CONTROL_EVENT, player}}));
    EXPECT_EQ(answer(E::makeProfileSetupRequestEvent(PLAYER_A, 3)), (Events{{E::CREATURE_CONTROL_EVENT, player}}));
    // Another connection with the same uid is refused: the first player keeps playing.
    EXPECT_TRUE(answer(E::makeProfileSetupRequestEvent(PLAYER_A, 4)).empty());
    EXPECT_TRUE(answer(newCreature(4, PLAYER_A)).empty());
    EXPECT_EQ(handler->getAllRemoteCreatures(), std::set<uint64_t>{player});

    // A stored player logs in; it does not start afresh.
    world->disconnectPlayerCreature(player);
    drain();
    EXPECT_TRUE(answer(newCreature(5, PLAYER_A)).empty());
    EXPECT_TRUE(handler->getAllRemoteCreatures().empty());
}

// A client repeats its log-in requests until they are answered; over a lossy
// link the server may see each several times, before and after its
// connection learnt the creature. Each repeat is answered with the creature
// already made or logged in: none is made or loaded twice, and the player
// stays logged in.
TEST_F(RemoteCreatureHandlerTest, RepeatedLogInRequestsFromTheNetworkAreAnsweredWithTheSameCreature) {
    build();
    ServerRemoteActionHandler gate(world.get());
    using Events = std::vector<std::pair<E::EventType, uint64_t>>;
    const uint64_t human = HexCreatureLibrary::getInstance()->getCreatureId("human");
    auto request = [&](uint64_t connection, const std::string& uid) {
        return E::makeCreatureControlRequestEvent(connection, uid, 0, human, "Ann");
    };

    EXPECT_EQ(answer(E::makeProfileSetupRequestEvent(PLAYER_A, 3), &gate),
              (Events{{E::CREATURE_SETUP_REQUEST_EVENT, 3}}));
    const Events made = answer(request(3, PLAYER_A), &gate);
    ASSERT_EQ(made.size(), 3u);
    const uint64_t player = made.front().second;
    const size_t creatures = world->getAllCreatures().size();

    struct Repeat {
        const char* label;
        bool profile;         // the profile set-up, else the request for a new creature
        uint64_t connectionKnows; // the creature the connection controls when it arrives
    };
    for (const Repeat& repeat : {Repeat{"a request before the connection learnt its creature", false, 0},
                                 Repeat{"a request after", false, player},
                                 Repeat{"a profile set-up before", true, 0},
                                 Repeat{"a profile set-up after", true, player}}) {
        SCOPED_TRACE(repeat.label);
        const Events again = answer(repeat.profile ? E::makeProfileSetupRequestEvent(PLAYER_A, 3)
                                                   : request(3, PLAYER_A),
                                    &gate, repeat.connectionKnows);
        EXPECT_EQ(again, (Events{{E::CREATURE_CONTROL_EVENT, player}}));
        EXPECT_EQ(lastControlConnection, 3u);
        EXPECT_EQ(world->getAllCreatures().size(), creatures);
        EXPECT_EQ(handler->getAllRemoteCreatures(), std::set<uint64_t>{player});
        EXPECT_EQ(world->getPlayerCreatures().count(player), 1u) << "still logged in";
    }

    // A returning player: logged in once, its repeats told the same creature.
    world->disconnectPlayerCreature(player);
    drain();
    ASSERT_TRUE(handler->isStoredPlayerCreature(PLAYER_A));
    const Events back = answer(E::makeProfileSetupRequestEvent(PLAYER_A, 8), &gate);
    ASSERT_FALSE(back.empty());
    const size_t loggedIn = world->getAllCreatures().size();
    for (uint64_t connectionKnows : {uint64_t{0}, player}) {
        EXPECT_EQ(answer(E::makeProfileSetupRequestEvent(PLAYER_A, 8), &gate, connectionKnows),
                  (Events{{E::CREATURE_CONTROL_EVENT, player}}));
        EXPECT_EQ(world->getAllCreatures().size(), loggedIn);
    }
    EXPECT_EQ(answer(request(8, PLAYER_A), &gate, player), (Events{{E::CREATURE_CONTROL_EVENT, player}}));
    EXPECT_EQ(world->getAllCreatures().size(), loggedIn);
    EXPECT_EQ(handler->getAllRemoteCreatures(), std::set<uint64_t>{player});
}

TEST_F(RemoteCreatureHandlerTest, AStoredPlayerLogsInAndANewOneIsAskedToSetUp) {
    build();
    using Events = std::vector<std::pair<E::EventType, uint64_t>>;
    EXPECT_EQ(answer(E::makeProfileSetupRequestEvent(PLAYER_A, 3)), (Events{{E::CREATURE_SETUP_REQUEST_EVENT, 3}}));
    EXPECT_TRUE(answer(E::makeProfileSetupRequestEvent("../etc", 4)).empty())
        << "a remote uid that could name no player folder gets nothing: its creature could never be stored";
    EXPECT_TRUE(answer(newCreature(4, "../etc")).empty());
    EXPECT_TRUE(answer(newCreature(4, PLAYER_B, "skeleton")).empty()) << "a remote player starts as a human";

    // The player leaves: its creature is stored under its uid and leaves the registry.
    const uint64_t player = makePlayer(3, PLAYER_A, "Bo");
    testing::internal::CaptureStdout();
    world->disconnectPlayerCreature(player);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find(PLAYER_A), std::string::npos) << "uids are never printed:\n" << out;
    drain();
    EXPECT_TRUE(handler->getAllRemoteCreatures().empty());
    EXPECT_EQ(handler->getCreatureProfileUid(player), "");
    ASSERT_TRUE(handler->isStoredPlayerCreature(PLAYER_A));
    EXPECT_FALSE(handler->isStoredPlayerCreature(PLAYER_B));

    // Back again on another connection: logged in (the loader marks it a main
    // creature again), announced and registered.
    const Events back = answer(E::makeProfileSetupRequestEvent(PLAYER_A, 8));
    EXPECT_EQ(back, (Events{{E::MAIN_CREATURE_CREATED_EVENT, player},
                            {E::CREATURE_INFO_EVENT, player},
                            {E::CREATURE_CONTROL_EVENT, player},
                            {E::MAIN_CREATURE_CREATED_EVENT, player}}));
    EXPECT_EQ(lastControlConnection, 8u);
    EXPECT_EQ(handler->getCreatureProfileUid(player), PLAYER_A);
    EXPECT_EQ(world->getCreature(player)->getProperty(C::ALIVE, EFFECTIVE), 1);

    // A stored folder without a creature announces nothing.
    std::filesystem::create_directories(folder.path() / "saves" / "w" / "players" / PLAYER_B);
    testing::internal::CaptureStdout();
    EventHandler::addEvent(E::makeProfileSetupRequestEvent(PLAYER_B, 9));
    EventRecorder recorder({E::CREATURE_CONTROL_EVENT, E::MAIN_CREATURE_CREATED_EVENT});
    EventHandler::getInstance()->processEvents();
    const std::string failed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_NE(failed.find("Error. "), std::string::npos) << failed;
    EXPECT_EQ(failed.find(PLAYER_B), std::string::npos) << failed;
}

TEST_F(RemoteCreatureHandlerTest, ANewCreatureJoinsTheFirstCityInARoomThatBringsCitizens) {
    build();
    // The storehouse brings no citizens; the house does.
    HexCity* first = addCity({"storehouse", "house", "storehouse"}, 2);
    HexCity* second = addCity({"house"}, 10);
    const uint64_t player = makePlayer(0, PLAYER_A);
    EXPECT_EQ(first->getAllInhabitants().count(player), 1u);
    EXPECT_EQ(second->getAllInhabitants().count(player), 0u);
    const uint64_t room = first->getAllInhabitantsRooms().at(player);
    EXPECT_EQ(first->getRoom(room)->getType(), "house");
    EXPECT_EQ(world->getCreature(player)->getPos(), HexCoord(3, 2, 1)) << "the first walkable cell of its room";

    // Rooms that bring no citizens: the tenth draw stands.
    build();
    HexCity* stores = addCity({"storehouse", "storehouse"}, 2);
    const uint64_t settler = makePlayer(0, PLAYER_A);
    ASSERT_EQ(stores->getAllInhabitantsRooms().count(settler), 1u);
    EXPECT_EQ(stores->getRoom(stores->getAllInhabitantsRooms().at(settler))->getType(), "storehouse");

    // A city without rooms: room 0, and the start falls back to the world's centre.
    build();
    HexCity* empty = addCity({}, 2);
    const uint64_t homeless = makePlayer(0, PLAYER_A);
    EXPECT_EQ(empty->getAllInhabitantsRooms().at(homeless), 0u);
    EXPECT_EQ(world->getCreature(homeless)->getPos(), world->getGlobalCenter());
}

TEST_F(RemoteCreatureHandlerTest, TheDebugTraceNamesTheFieldsOfItsEventsAndIgnoresTheRest) {
    build();
    auto trace = [this](std::unique_ptr<HexEvent> event) {
        testing::internal::CaptureStdout();
        handler->processDebugEvent(event.get());
        const std::string out = testing::internal::GetCapturedStdout();
        // The source line differs per kind; the text after the tick is what matters.
        const size_t tickEnd = out.find(") ");
        return tickEnd == std::string::npos ? out : out.substr(tickEnd + 2);
    };
    EXPECT_EQ(trace(E::makeCreatureEnterProximityEvent(42)), "CREATURE_ENTER_PROXIMITY_EVENT creature_id: 42 \n");
    EXPECT_EQ(trace(E::makeTileEnterProximityEvent(HexCoord(1, -2, 3), 5)),
              "TILE_ENTER_PROXIMITY_EVENT pos: " + HexCoord(1, -2, 3).toStr() + " \n");
    EXPECT_EQ(trace(E::makeCityStockUpdateEvent(7, 8, -9)), "city_id: 7 item_type_id: 8 item_count: -9 \n");
    EXPECT_EQ(trace(E::makeCreatureControlEvent(0, 1)), "");
}
