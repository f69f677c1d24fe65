// What a server's connection tells its client: the answers to information
// requests, events near the client's creature only, and property changes
// gathered once per tick. A raw loopback peer stands for the client.
#include "network/ConnectionHandler.h"
#include "server/ServerConnectionHandler.h"

#include "FlatWorldFixture.h"
#include "HexTerrainType.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "network/NetworkTestPeer.h"
#include "network/PeerRequestCheck.h"
#include "network/UdpSocket.h"
#include "random/HexDiceRoll.h"
#include "random/HexDiceRollManager.h"
#include "server/ServerRemoteActionHandler.h"
#include "terrain/HexTerrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using E = HexEvent;
constexpr uint64_t PLAYER = 8001;
constexpr uint64_t OTHER = 8002;
const HexCoord HOME{5, 30, 1};

class ServerConnectionHandlerMirrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        flat_world::loadShippedTiles();
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->setTick(1000);
        TickHandler::getInstance()->resumeTicking();
        testing::internal::CaptureStdout();
        world = std::make_unique<HexWorld>(64, true, "mirror_world", 0, nullptr);
        ASSERT_TRUE(world->initializeWithoutEvents(FLAT_TERRAIN));
        gate = std::make_unique<ServerRemoteActionHandler>(world.get());
        socket->bind(0, NetworkTestPeer::LOOPBACK);
        connection = std::make_unique<ServerConnectionHandler>(peer.endpoint(), socket, world.get(), gate.get());
        auto request = E::makeVersionCheckRequestEvent();
        const uint32_t one = 1;
        request->setField(E::COUNT, &one, sizeof(one));
        connection->handleRemoteEvent(std::move(request));
        for (uint64_t id : {PLAYER, OTHER}) {
            HexCreature::Properties values{};
            values[HexCreature::VALID] = 1;
            values[HexCreature::ALIVE] = 1;
            values[HexCreature::MAX_HEALTH] = 10;
            values[HexCreature::CURRENT_HEALTH] = 10;
            values[HexCreature::HEALTH_TICK] = 1000;
            world->addCreature(std::make_unique<HexCreature>(id, values));
        }
        world->setCreature(PLAYER, HOME);
        world->setCreature(OTHER, HexCoord(7, 30, 1));
        drain();
        testing::internal::GetCapturedStdout();
        peer.receiveAll(std::chrono::milliseconds(50)); // the accepting answer
    }
    void TearDown() override {
        connection.reset();
        gate.reset();
        world.reset();
        EventHandler::getInstance()->reset();
    }
    static void drain() { EventHandler::getInstance()->processEvents(); }
    void takeControl() {
        EventHandler::addEvent(E::makeCreatureControlEvent(connection->getConnectionId(), PLAYER));
        drain();
        peer.receiveAll(std::chrono::milliseconds(50));
    }
    std::vector<E::EventType> received() {
        std::vector<E::EventType> types;
        for (const auto& event : peer.receiveAll(std::chrono::milliseconds(50))) types.push_back(event->getType());
        return types;
    }
    // The creature's information as a request answers it: the creature, one
    // message per stat effect, and the abilities for the player's own creature.
    std::vector<E::EventType> creatureAnswer(uint64_t creatureId) const {
        std::vector<E::EventType> types{E::CREATURE_INFO_EVENT};
        types.insert(types.end(), world->getCreature(creatureId)->getEffects().size(), E::STAT_EFFECT_UPDATE_EVENT);
        if (creatureId == PLAYER) types.push_back(E::CREATURE_ABILITY_INFO_EVENT);
        return types;
    }
    // News of tiles far from anything the tests look at, sent and taken:
    // repairs spend a budget that what the connection sends earns.
    void earnRepairBudget() {
        for (int32_t q = 40; q < 60; ++q) {
            for (int32_t r = 44; r < 64; ++r) connection->sendTileInfoEvent(HexCoord(q, r, 1));
        }
        for (int round = 0; round < 20; ++round) {
            TickHandler::getInstance()->tick();
            drain();
            connection->sendQueuedPackets();
        }
        peer.receiveAll(std::chrono::milliseconds(50));
    }
    // The client's request for lost datagrams, with this link's key.
    std::unique_ptr<HexEvent> lostRequest(uint32_t first, uint32_t amount) const {
        return E::makeLostPacketsRequestEvent(first, amount, connection->getLinkKey());
    }
    void request(std::unique_ptr<HexEvent> event) {
        event->setField(E::COUNT, &++count, sizeof(count));
        connection->handleRemoteEvent(std::move(event));
    }

    std::unique_ptr<HexWorld> world;
    std::unique_ptr<RemoteActionHandler> gate;
    NetworkTestPeer peer;
    std::shared_ptr<UdpSocket> socket = std::make_shared<UdpSocket>();
    std::unique_ptr<ServerConnectionHandler> connection;
    uint32_t count = 1;
};

TEST_F(ServerConnectionHandlerMirrorTest, ControlIsMirroredOnlyToItsConnectionWithTheCreaturesInformation) {
    EventHandler::addEvent(E::makeCreatureControlEvent(connection->getConnectionId() + 1, PLAYER));
    drain();
    EXPECT_TRUE(received().empty());
    EXPECT_EQ(connection->getControlledCreatureId(), 0u);

    // The training announced when the other connection took the creature came
    // nowhere here; the player's own control brings it after the control.
    EventHandler::addEvent(E::makeCreatureControlEvent(connection->getConnectionId(), PLAYER));
    drain();
    EXPECT_EQ(received(), (std::vector<E::EventType>{E::CREATURE_INFO_EVENT, E::CREATURE_CONTROL_EVENT,
                                                     E::EXPERIENCE_STAT_SCORE_EVENT}));
    EXPECT_EQ(connection->getControlledCreatureId(), PLAYER);
    EXPECT_TRUE(connection->isWatching(PLAYER));
}

// A player who takes control of another creature no longer sees around the
// old one: its watches end and the client is told the creatures left.
TEST_F(ServerConnectionHandlerMirrorTest, AControlChangeEndsTheWatchesAroundTheOldCreature) {
    takeControl();
    ASSERT_TRUE(connection->isWatching(PLAYER));
    world->setCreature(OTHER, HexCoord(50, 50, 1));
    drain();
    received();
    EventHandler::addEvent(E::makeCreatureControlEvent(connection->getConnectionId(), OTHER));
    drain();
    const std::vector<E::EventType> told = received();
    EXPECT_NE(std::find(told.begin(), told.end(), E::CREATURE_OUT_OF_RANGE_EVENT), told.end());
    EXPECT_FALSE(connection->isWatching(PLAYER));
    EXPECT_TRUE(connection->isWatching(OTHER));
    // The old creature walks: nothing of it reaches the client any more.
    EventHandler::addEvent(E::makeCreatureStartMoveEvent(PLAYER, HOME, HexCoord(6, 30, 1), 1000, 1010));
    drain();
    EXPECT_TRUE(received().empty());
}

TEST_F(ServerConnectionHandlerMirrorTest, PositionedEventsReachTheClientOnlyNearItsCreature) {
    // Before any creature is controlled nothing positioned is sent.
    EventHandler::addEvent(E::makeItemPlacedEvent(9001, HOME));
    drain();
    EXPECT_TRUE(received().empty());
    takeControl();
    struct Case {
        HexCoord pos;
        bool sent;
    };
    for (const Case& c : {Case{{30, 30, 1}, true}, Case{{31, 30, 1}, false}, Case{{30, 30, 2}, false},
                          Case{{5, 5, 1}, true}, Case{{5, 30, 26}, true}}) {
        EventHandler::addEvent(E::makeItemPlacedEvent(9001, c.pos));
        drain();
        EXPECT_EQ(received().size(), c.sent ? 1u : 0u) << c.pos.toStr();
    }
    // A tile changed 25 columns away and ten levels up still reaches the client:
    // tile updates count columns only. An item added sends the tile's items too.
    HexTerrain* terrain = world->getTerrain();
    terrain->setTileOverlay(HexCoord(30, 30, 11), 0);
    terrain->setTile(HexCoord(30, 30, 11), 1);
    drain();
    EXPECT_EQ(received(), std::vector<E::EventType>{E::TILE_INFO_EVENT});
    world->addItem(std::make_unique<HexItem>(9002));
    terrain->addItemToTile(HexCoord(30, 30, 2), 9002, -1);
    drain();
    EXPECT_EQ(received(), (std::vector<E::EventType>{E::TILE_INFO_EVENT, E::TILE_ITEMS_EVENT}));
    // Its last item taken, the tile's empty list goes out too: the item's own
    // removal is too many levels away to be sent, and the client holds the
    // column, so it would keep the item there for good.
    terrain->removeItemFromTile(HexCoord(30, 30, 2), 9002);
    drain();
    EXPECT_EQ(received(), (std::vector<E::EventType>{E::TILE_INFO_EVENT, E::TILE_ITEMS_EVENT}));
    terrain->setTile(HexCoord(31, 30, 2), 1);
    drain();
    EXPECT_TRUE(received().empty());
}

TEST_F(ServerConnectionHandlerMirrorTest, PropertyChangesAreSentOncePerTickAndType) {
    takeControl();
    HexCreature* creature = world->getCreature(PLAYER);
    for (int32_t value : {3, 4, 5})
        creature->setProperty(HexCreature::MAX_HEALTH, value, HexCreature::EFFECTIVE_PROPERTIES);
    creature->setProperty(HexCreature::MAX_HEALTH, 6, HexCreature::BASE_PROPERTIES);
    drain();
    peer.receiveAll(std::chrono::milliseconds(50)); // stat effects the server's managers gave it
    TickHandler::getInstance()->tick();
    drain();
    const auto events = peer.receiveAll(std::chrono::milliseconds(50));
    std::vector<uint32_t> kinds;
    for (const auto& event : events) {
        if (event->getType() == E::CREATURE_INFO_EVENT) {
            kinds.push_back(event->getValue<uint32_t>(E::CREATURE_PROPERTY_TYPE_TYPE));
        }
    }
    EXPECT_EQ(kinds, (std::vector<uint32_t>{HexCreature::BASE_PROPERTIES, HexCreature::EFFECTIVE_PROPERTIES}));
    // The server's own managers change properties every tick; still at most
    // one message per creature and kind of properties goes out in a tick.
    for (int tick = 0; tick < 5; ++tick) {
        TickHandler::getInstance()->tick();
        drain();
        std::set<std::pair<uint64_t, uint32_t>> seen;
        for (const auto& event : peer.receiveAll(std::chrono::milliseconds(30))) {
            if (event->getType() != E::CREATURE_INFO_EVENT) continue;
            EXPECT_TRUE(seen.emplace(event->getValue<uint64_t>(E::CREATURE_ID),
                                     event->getValue<uint32_t>(E::CREATURE_PROPERTY_TYPE_TYPE))
                            .second);
        }
    }
}

// A creature's record goes out after a property change only when it tells
// the client something it lacks: not when the values came back to what the
// client holds, not for the facing and move state of a step (the step event
// carries them), and the attack roll rides along only when the client has
// not had its text.
TEST_F(ServerConnectionHandlerMirrorTest, ARecordGoesOutOnlyWithAChangeTheClientLacks) {
    constexpr uint64_t ROLL = 7301;
    world->getDiceRollManager()->registerRoll(ROLL, HexDiceRoll::parse("1d6"));
    HexCreature* creature = world->getCreature(PLAYER);
    creature->setProperty(HexCreature::ATTACK_ID, static_cast<int32_t>(ROLL), HexCreature::EFFECTIVE_PROPERTIES);
    creature->setProperty(HexCreature::MOVE_DELAY, 100, HexCreature::EFFECTIVE_PROPERTIES);
    drain();
    takeControl();
    const auto effective = HexCreature::EFFECTIVE_PROPERTIES;
    // The records and rolls that go out until the next tick has passed.
    auto nextTick = [&] {
        drain();
        TickHandler::getInstance()->tick();
        drain();
        std::vector<E::EventType> kinds;
        for (const auto& event : peer.receiveAll(std::chrono::milliseconds(50))) {
            if (event->getType() == E::CREATURE_INFO_EVENT || event->getType() == E::ATTACK_STAT_EVENT) {
                kinds.push_back(event->getType());
            }
        }
        return kinds;
    };
    const std::vector<E::EventType> nothing;
    const std::vector<E::EventType> record{E::CREATURE_INFO_EVENT};
    // The creatures around come into view first.
    for (int tick = 0; tick < 20; ++tick) nextTick();

    creature->setProperty(HexCreature::LEVEL, 0, effective); // as it was
    EXPECT_EQ(nextTick(), nothing);
    creature->setProperty(HexCreature::LEVEL, 2, effective);
    creature->setProperty(HexCreature::LEVEL, 0, effective); // and back within the tick
    EXPECT_EQ(nextTick(), nothing);
    creature->setProperty(HexCreature::LEVEL, 2, effective);
    EXPECT_EQ(nextTick(), record) << "the roll's text went with the record at control";

    // A step east: turned and moving, which the step event says.
    creature->setProperty(HexCreature::ORIENTATION, HexCoord2d::DIRECTION_1, effective);
    creature->startMove(HexCoord(HOME.q + 1, HOME.r, HOME.z), 100);
    EXPECT_EQ(nextTick(), nothing);
    for (int tick = 0; tick < 120; ++tick) {
        TickHandler::getInstance()->tick();
        drain();
    }
    ASSERT_EQ(creature->getProperty(HexCreature::MOVE_STATE, effective), 0);
    EXPECT_EQ(nextTick(), nothing) << "the step's end is the client's own";
    // Pushed west while facing east: the step does not say which way it faces.
    creature->setProperty(HexCreature::ORIENTATION, HexCoord2d::DIRECTION_1, effective);
    creature->startMove(HOME, 100);
    EXPECT_EQ(nextTick(), record);

    // A new text of the roll goes out with the next record, once.
    world->getDiceRollManager()->registerRoll(ROLL, HexDiceRoll::parse("2d6"));
    creature->setProperty(HexCreature::CURRENT_HEALTH, 7, effective);
    EXPECT_EQ(nextTick(), (std::vector<E::EventType>{E::CREATURE_INFO_EVENT, E::ATTACK_STAT_EVENT}));
    creature->setProperty(HexCreature::CURRENT_HEALTH, 6, effective);
    EXPECT_EQ(nextTick(), record);

    // A request is answered in full whatever the client holds.
    request(E::makeCreatureInfoRequestEvent(PLAYER));
    EXPECT_EQ(received(), creatureAnswer(PLAYER));
}

TEST_F(ServerConnectionHandlerMirrorTest, BeforeLogInNeitherNewsNorAnswersAboutTheWorldGoOut) {
    world->addItem(std::make_unique<HexItem>(9005));
    auto news = [&] {
        EventHandler::addEvent(E::makeGamePauseEvent(0, false, 1000));
        EventHandler::addEvent(E::makeItemDeletedEvent(9006));
        EventHandler::addEvent(E::makeContainerDeletedEvent(1501));
        EventHandler::addEvent(E::makeItemUpdatePropertyEvent(9005, HexItem::CURRENT_STACK_SIZE));
        drain();
        TickHandler::getInstance()->tick();
        drain();
    };
    auto questions = [&] {
        request(E::makeColumnInfoRequestEvent(HexCoord2d(HOME.q, HOME.r)));
        request(E::makeItemInfoRequestEvent(9005));
        request(E::makeStringInfoRequestEvent(1));
        request(E::makeTerrainSizeRequestEvent());
    };
    news();
    questions();
    EXPECT_EQ(received(), std::vector<E::EventType>{E::TERRAIN_SIZE_EVENT});
    EXPECT_FALSE(connection->isLoggedIn());

    // A new player's set-up logs the connection in, as a control does.
    EventHandler::addEvent(E::makeCreatureSetupRequestEvent(connection->getConnectionId()));
    drain();
    EXPECT_EQ(received(), std::vector<E::EventType>{E::CREATURE_SETUP_REQUEST_EVENT});
    EXPECT_TRUE(connection->isLoggedIn());
    news();
    std::set<E::EventType> kinds;
    for (E::EventType type : received()) kinds.insert(type);
    // A player still making its creature holds no item: news of items is not
    // its. A pause comes with the server's tick, should one of them be lost.
    EXPECT_EQ(kinds, (std::set<E::EventType>{E::PAUSE_GAME_EVENT, E::TICK_EVENT, E::CONTAINER_DELETED_EVENT}));
    // The creature on the column is named but not placed: a player who
    // controls none yet has nothing watched around it.
    questions();
    kinds.clear();
    for (E::EventType type : received()) kinds.insert(type);
    EXPECT_EQ(kinds,
              (std::set<E::EventType>{E::COLUMN_INFO_EVENT, E::CREATURE_INFO_EVENT, E::CREATURE_OUT_OF_RANGE_EVENT,
                                      E::ITEM_INFO_EVENT, E::STRING_INFO_EVENT, E::TERRAIN_SIZE_EVENT}));
}

TEST_F(ServerConnectionHandlerMirrorTest, RequestsAreAnsweredOnThisConnection) {
    takeControl();
    // A column: its state first, then what stands on it; nothing off the grid.
    request(E::makeColumnInfoRequestEvent(HexCoord2d(HOME.q, HOME.r)));
    EXPECT_EQ(received(), (std::vector<E::EventType>{E::COLUMN_INFO_EVENT, E::CREATURE_INFO_EVENT}));
    request(E::makeColumnInfoRequestEvent(HexCoord2d(64, 0)));
    EXPECT_TRUE(received().empty());

    // Its own creature comes with its abilities; another creature without.
    request(E::makeCreatureInfoRequestEvent(PLAYER));
    EXPECT_EQ(received(), creatureAnswer(PLAYER));
    connection->subscribeToCreatureEvents(OTHER);
    request(E::makeCreatureInfoRequestEvent(OTHER));
    EXPECT_EQ(received(), creatureAnswer(OTHER));
    request(E::makeCreatureInfoRequestEvent(123456));
    EXPECT_TRUE(received().empty());

    // An item in a slot is described by its slot, one on the ground by its position.
    world->getContainerManager()->addContainer(std::make_unique<HexContainer>(1500, 4, world.get()));
    world->addItem(std::make_unique<HexItem>(9003));
    world->getItem(9003)->setPos(1500, 2);
    world->addItem(std::make_unique<HexItem>(9004));
    world->getItem(9004)->setPos(HOME);
    request(E::makeItemInfoRequestEvent(9003));
    request(E::makeItemInfoRequestEvent(9004));
    const auto items = peer.receiveAll(std::chrono::milliseconds(50));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->getValue<uint64_t>(E::CONTAINER_ID), 1500u);
    EXPECT_FALSE(items[0]->hasField(E::POS));
    EXPECT_EQ(items[1]->getValue<HexCoord>(E::POS), HOME);
    EXPECT_FALSE(items[1]->hasField(E::CONTAINER_ID));
    request(E::makeContainerInfoRequestEvent(1500));
    EXPECT_EQ(received(), std::vector<E::EventType>{E::CONTAINER_INFO_EVENT});
}

// A client that lost datagrams names their numbers, and gets the present
// state of each thing they carried news of: a creature's record where it
// stands now, a column's answer, a tile with its items (none left is news
// too). Each number is answered once: a repeated request costs nothing.
TEST_F(ServerConnectionHandlerMirrorTest, WhatAClientLostComesAgainAsItStandsNowAndOnce) {
    takeControl();
    earnRepairBudget();
    connection->subscribeToCreatureEvents(OTHER);
    received();
    const HexCoord from(7, 30, 1);
    const HexCoord to(8, 30, 1);
    const HexCoord tile(6, 30, 1);
    // The news the client is to lose: a step, an item placed, a column answer.
    EventHandler::addEvent(E::makeCreatureStartMoveEvent(OTHER, from, to, 1000, 1010));
    EventHandler::addEvent(E::makeItemPlacedEvent(9005, tile));
    drain();
    request(E::makeColumnInfoRequestEvent(HexCoord2d(10, 30)));
    const auto lost = peer.receiveAll(std::chrono::milliseconds(50));
    ASSERT_EQ(lost.size(), 3u);
    const uint32_t first = lost.front()->getValue<uint32_t>(E::COUNT);
    ASSERT_EQ(lost.back()->getValue<uint32_t>(E::COUNT), first + 2);
    // Meanwhile the step ended; the item was never there to stay.
    world->setCreature(OTHER, to);
    drain();
    received();

    request(lostRequest(first, 3));
    const auto again = peer.receiveAll(std::chrono::milliseconds(50));
    std::vector<E::EventType> types;
    for (const auto& event : again) types.push_back(event->getType());
    ASSERT_EQ(types, (std::vector<E::EventType>{E::CREATURE_INFO_EVENT, E::TILE_INFO_EVENT, E::TILE_ITEMS_EVENT,
                                                E::COLUMN_INFO_EVENT}));
    EXPECT_EQ(again[0]->getValue<uint64_t>(E::CREATURE_ID), OTHER);
    EXPECT_EQ(again[0]->getValue<HexCoord>(E::POS), to);
    EXPECT_EQ(again[2]->getValue<HexCoord>(E::POS), tile);
    EXPECT_TRUE(again[2]->getValue<std::vector<uint64_t>>(E::ITEM_LIST).empty());
    EXPECT_EQ(again[3]->getValue<HexCoord2d>(E::POS2D), HexCoord2d(10, 30));

    // Asked again: nothing. Numbers never sent are no client's to name.
    request(lostRequest(first, 3));
    EXPECT_TRUE(received().empty());
    EXPECT_THROW(request(lostRequest(first + 100000, 50)), PeerRequestCheck::Refused);
    EXPECT_TRUE(received().empty());

    // No request can bring a repair again, so the repair of a thing that no
    // later news may touch (the tile and its items, the column) comes again
    // by itself twice, in case it was lost too; the creature's next news
    // mends it anyway. Then no more, named or not.
    const auto steadyTicks = [&](uint32_t ticks) {
        for (uint32_t tick = 0; tick < ticks; ++tick) {
            TickHandler::getInstance()->tick();
            drain();
            connection->sendQueuedPackets();
            connection->updateTimeout();
        }
    };
    // A column's copy leaves out its answer, which would clear the column on
    // the client again before its contents (an empty column here).
    const std::vector<E::EventType> copy{E::TILE_INFO_EVENT, E::TILE_ITEMS_EVENT};
    std::vector<std::unique_ptr<HexEvent>> copies;
    uint32_t waited = 0;
    for (const uint32_t delay : ServerConnectionHandler::REPAIR_COPY_DELAYS) {
        steadyTicks(delay - waited - 1);
        for (E::EventType type : received()) {
            EXPECT_NE(type, E::TILE_ITEMS_EVENT) << "a copy came before " << delay << " steady ticks";
        }
        steadyTicks(1);
        waited = delay;
        auto got = peer.receiveAll(std::chrono::milliseconds(50));
        std::erase_if(got, [](const auto& event) { return event->getType() == E::CREATURE_INFO_EVENT; });
        types.clear();
        for (auto& event : got) {
            types.push_back(event->getType());
            copies.push_back(std::move(event));
        }
        EXPECT_EQ(types, copy) << "the copy at " << delay;
    }
    ASSERT_FALSE(copies.empty());
    steadyTicks(2 * ServerConnectionHandler::REPAIR_COPY_DELAYS.back());
    EXPECT_TRUE(received().empty());
    for (const auto& event : copies) {
        request(lostRequest(event->getValue<uint32_t>(E::COUNT), 1));
    }
    steadyTicks(2 * ServerConnectionHandler::REPAIR_COPY_DELAYS.back());
    EXPECT_TRUE(received().empty());

    // A creature in the middle of a step: its record, and the step, which
    // holds its target cell and ends on the client by itself.
    const uint32_t now = TickHandler::getInstance()->getTick();
    world->setCreature(OTHER, to, from, now, now + 10);
    drain();
    const auto step = peer.receiveAll(std::chrono::milliseconds(50));
    ASSERT_FALSE(step.empty());
    request(
        lostRequest(step.front()->getValue<uint32_t>(E::COUNT), static_cast<uint32_t>(step.size())));
    const auto stepAgain = peer.receiveAll(std::chrono::milliseconds(50));
    ASSERT_EQ(stepAgain.size(), 2u);
    EXPECT_EQ(stepAgain[0]->getType(), E::CREATURE_INFO_EVENT);
    EXPECT_EQ(stepAgain[1]->getType(), E::CREATURE_START_MOVE_EVENT);
    EXPECT_EQ(stepAgain[1]->getValue<HexCoord>(E::POS), to);
    EXPECT_EQ(stepAgain[1]->getValue<HexCoord>(E::TARGET_POS), from);
    // A creature's repair that was lost in turn is repaired once more when
    // named (a creature standing still may have no news that would mend it),
    // and that repair never.
    const auto nameLost = [&](const std::vector<std::unique_ptr<HexEvent>>& lost) {
        request(lostRequest(lost.front()->getValue<uint32_t>(E::COUNT), static_cast<uint32_t>(lost.size())));
        return peer.receiveAll(std::chrono::milliseconds(50));
    };
    const auto stepOnceMore = nameLost(stepAgain);
    ASSERT_EQ(stepOnceMore.size(), 2u);
    EXPECT_EQ(stepOnceMore[0]->getType(), E::CREATURE_INFO_EVENT);
    EXPECT_EQ(stepOnceMore[1]->getType(), E::CREATURE_START_MOVE_EVENT);
    EXPECT_TRUE(nameLost(stepOnceMore).empty());

    // A creature gone from the world since is taken off the client's terrain.
    connection->sendCreatureInfoEvent(OTHER, HexCreature::EFFECTIVE_PROPERTIES);
    const auto record = peer.receiveAll(std::chrono::milliseconds(50));
    ASSERT_EQ(record.size(), 1u);
    connection->unsubscribeFromCreatureEvents(OTHER);
    world->removeCreature(OTHER);
    for (int tick = 0; tick <= 1000 && world->isCreature(OTHER); ++tick) {
        TickHandler::getInstance()->tick();
        drain();
        connection->updateTimeout(); // the client is heard meanwhile
    }
    ASSERT_FALSE(world->isCreature(OTHER));
    received();
    request(lostRequest(record.front()->getValue<uint32_t>(E::COUNT), 1));
    EXPECT_EQ(received(), std::vector<E::EventType>{E::CREATURE_OUT_OF_RANGE_EVENT});

    // A player's pause, lost with the clock sent after it: the clock comes
    // again, paused (not the record of the player who paused it).
    TickHandler::getInstance()->pauseTicking();
    EventHandler::addEvent(E::makeGamePauseEvent(PLAYER, true, TickHandler::getInstance()->getTick()));
    drain();
    const auto pause = peer.receiveAll(std::chrono::milliseconds(50));
    ASSERT_EQ(pause.size(), 2u);
    request(lostRequest(pause.front()->getValue<uint32_t>(E::COUNT), 2));
    const auto clock = peer.receiveAll(std::chrono::milliseconds(50));
    TickHandler::getInstance()->resumeTicking();
    ASSERT_EQ(clock.size(), 1u);
    EXPECT_EQ(clock[0]->getType(), E::TICK_EVENT);
    EXPECT_TRUE(clock[0]->getValue<bool>(E::PAUSED));
    EXPECT_EQ(clock[0]->getValue<uint32_t>(E::TICK), TickHandler::getInstance()->getTick());
}

// A peer that names lost datagrams cannot make the server a reflector: a
// request without the link's key (a forged source never saw it) is refused,
// each number is repaired at most once and a repair never, and the repairs
// spend a budget that grows with the news the connection is sent, so that
// naming everything again and again draws out about half as much again.
TEST_F(ServerConnectionHandlerMirrorTest, RepairsCannotBeForgedRepeatedOrDrawnOutBeyondTheirBudget) {
    takeControl();
    // Everything the connection sends, through its pacing, until it is quiet
    // and the copies of its repairs are due.
    const auto collect = [&] {
        std::vector<std::unique_ptr<HexEvent>> all;
        for (uint32_t round = 0; round < 200; ++round) {
            TickHandler::getInstance()->tick();
            drain();
            connection->sendQueuedPackets();
            auto got = peer.receiveAll(std::chrono::milliseconds(5));
            if (got.empty() && connection->getQueuedPacketCount() == 0 &&
                round > ServerConnectionHandler::REPAIR_COPY_DELAYS.back()) {
                break;
            }
            for (auto& event : got) all.push_back(std::move(event));
        }
        return all;
    };
    const auto bytesOf = [](const std::vector<std::unique_ptr<HexEvent>>& events) {
        std::size_t bytes = 0;
        for (const auto& event : events) {
            std::array<uint8_t, ConnectionHandler::PACKET_SIZE> buffer;
            bytes += static_cast<std::size_t>(
                HexEventSerializer::serializeEvent(*event, buffer.data(), buffer.data() + buffer.size()) -
                buffer.data());
        }
        return bytes;
    };
    const auto tileNews = [&](int32_t r0) {
        for (int32_t q = 0; q < 20; ++q) {
            for (int32_t r = r0; r < r0 + 10; ++r) connection->sendTileInfoEvent(HexCoord(20 + q, r, 1));
        }
        return collect();
    };
    // News of 200 tiles, each a thing of its own.
    auto news = tileNews(10);
    std::erase_if(news, [](const auto& event) { return event->getType() != E::TILE_INFO_EVENT; });
    ASSERT_EQ(news.size(), 200u);
    const uint32_t first = news.front()->getValue<uint32_t>(E::COUNT);
    ASSERT_EQ(news.back()->getValue<uint32_t>(E::COUNT), first + 199);

    EXPECT_THROW(request(E::makeLostPacketsRequestEvent(first, 200, connection->getLinkKey() ^ 1)),
                 PeerRequestCheck::Refused);
    EXPECT_TRUE(collect().empty());

    // All 200 named, ten times over.
    const double budget = connection->getRepairAllowance();
    EXPECT_GT(budget, 0.0);
    EXPECT_LE(budget, ServerConnectionHandler::REPAIR_SAVINGS_BYTES);
    std::vector<std::unique_ptr<HexEvent>> repairs;
    for (int i = 0; i < 10; ++i) {
        request(lostRequest(first, 200));
        for (auto& event : collect()) repairs.push_back(std::move(event));
    }
    ASSERT_FALSE(repairs.empty());
    const std::size_t oneTile = 2 * bytesOf(news) / news.size() + 64; // its information and its item list
    EXPECT_LE(static_cast<double>(bytesOf(repairs)), budget + static_cast<double>(oneTile));
    // A tile comes at most three times: its repair and the repair's copies.
    std::map<HexCoord, int> repaired;
    for (const auto& event : repairs) {
        ASSERT_TRUE(event->getType() == E::TILE_INFO_EVENT || event->getType() == E::TILE_ITEMS_EVENT);
        ++repaired[event->getValue<HexCoord>(E::POS)];
    }
    EXPECT_LT(repaired.size(), news.size()) << "the budget let every tile come again";
    const int most = 2 * (1 + static_cast<int>(ServerConnectionHandler::REPAIR_COPY_DELAYS.size()));
    for (const auto& [pos, events] : repaired) {
        EXPECT_TRUE(events % 2 == 0 && events <= most) << events << " events of one tile";
    }

    // The repairs, named in turn, draw out nothing.
    request(lostRequest(repairs.front()->getValue<uint32_t>(E::COUNT), static_cast<uint32_t>(repairs.size())));
    EXPECT_TRUE(collect().empty());

    // Fresh news brings a fresh share: the tiles the budget left come as it
    // grows, without another request, before the copies that waited for it;
    // still no tile more than three times.
    const auto later = tileNews(40);
    std::set<HexCoord> left;
    for (const auto& event : later) {
        const auto pos = event->getValue<HexCoord>(E::POS);
        if (pos.r >= 20) continue; // the fresh news
        if (repaired.count(pos) == 0) left.insert(pos);
        EXPECT_LE(++repaired[pos], most) << "a tile came more than three times";
    }
    EXPECT_FALSE(left.empty()) << "the tiles the budget left never came";
}

// A creature this connection does not watch (out of range, or not yet told
// in range) is named to the client but not placed: none of its moves would
// follow it there, and the client would keep it standing where it was. The
// same holds for one found on a column the client asks for.
TEST_F(ServerConnectionHandlerMirrorTest, ARecordOfACreatureNotWatchedTellsTheClientItIsOutOfRange) {
    takeControl();
    ASSERT_FALSE(connection->isWatching(OTHER));
    request(E::makeCreatureInfoRequestEvent(OTHER));
    std::vector<E::EventType> expected = creatureAnswer(OTHER);
    expected.insert(expected.begin() + 1, E::CREATURE_OUT_OF_RANGE_EVENT);
    EXPECT_EQ(received(), expected);

    request(E::makeColumnInfoRequestEvent(HexCoord2d(7, 30)));
    EXPECT_EQ(received(), (std::vector<E::EventType>{E::COLUMN_INFO_EVENT, E::CREATURE_INFO_EVENT,
                                                     E::CREATURE_OUT_OF_RANGE_EVENT}));

    // Watched, it is placed.
    connection->subscribeToCreatureEvents(OTHER);
    request(E::makeColumnInfoRequestEvent(HexCoord2d(7, 30)));
    EXPECT_EQ(received(), (std::vector<E::EventType>{E::COLUMN_INFO_EVENT, E::CREATURE_INFO_EVENT}));
}

// News of an item, a container or an ability reaches the peer only when its
// copy holds the thing: lying near its creature, carried by it (or by a
// creature it sees), inside a bag that lies near; never one 35 columns away.
TEST_F(ServerConnectionHandlerMirrorTest, NewsOfItemsContainersAndAbilitiesReachOnlyAPeerThatHoldsThem) {
    takeControl();
    HexContainerManager* containers = world->getContainerManager();
    auto item = [&](uint64_t id, uint64_t ability) {
        auto made = std::make_unique<HexItem>(id);
        made->addAbility(ability);
        world->addItem(std::move(made));
        return world->getItem(id);
    };
    auto container = [&](uint64_t id, uint64_t creatureOwner, uint64_t itemOwner) {
        auto made = std::make_unique<HexContainer>(id, 4, world.get());
        if (creatureOwner != 0) made->setCreatureOwner(creatureOwner);
        if (itemOwner != 0) made->setItemOwner(itemOwner);
        containers->addContainer(std::move(made));
    };
    item(9101, 7101)->setPos(HexCoord(10, 30, 1));   // near
    item(9102, 7102)->setPos(HexCoord(40, 30, 1));   // 35 columns away
    container(1601, PLAYER, 0);                       // the player's own
    container(1602, OTHER, 0);                        // a creature it sees
    container(1603, 0, 9101);                         // a bag lying near
    container(1604, 0, 9102);                         // a bag lying far
    container(1605, 0, 9106);                         // a pouch inside the far bag
    item(9103, 7103)->setPos(1601, 0);
    item(9104, 7104)->setPos(1602, 0);
    item(9105, 7105)->setPos(1603, 0);
    item(9106, 7106)->setPos(1604, 0);
    item(9107, 7107)->setPos(1605, 0);
    world->getCreature(PLAYER)->addAbility(7100);
    // The other creature, two columns off, comes into view.
    for (int tick = 0; tick < 3000 && !connection->isWatching(OTHER); ++tick) {
        TickHandler::getInstance()->tick();
        drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(connection->isWatching(OTHER));
    drain();
    TickHandler::getInstance()->tick();
    drain();
    received();
    const std::set<uint64_t> heldItems{9101, 9103, 9104, 9105};
    const std::set<uint64_t> heldContainers{1601, 1602, 1603};
    const std::set<uint64_t> heldAbilities{7100, 7101, 7103, 7104, 7105};

    auto idsOf = [&](E::EventType type, E::DataType field) {
        std::set<uint64_t> ids;
        for (const auto& event : peer.receiveAll(std::chrono::milliseconds(50))) {
            EXPECT_EQ(event->getType(), type);
            if (event->getType() == type) ids.insert(event->getValue<uint64_t>(field));
        }
        return ids;
    };
    for (uint64_t id = 9101; id <= 9107; ++id) {
        EventHandler::addEvent(E::makeItemUpdatePropertyEvent(id, HexItem::CURRENT_STACK_SIZE));
    }
    drain();
    TickHandler::getInstance()->tick();
    drain();
    // The held items that carry an ability come with it: only items are counted here.
    std::set<uint64_t> updated;
    for (const auto& event : peer.receiveAll(std::chrono::milliseconds(50))) {
        if (event->getType() == E::ITEM_INFO_EVENT) updated.insert(event->getValue<uint64_t>(E::ITEM_ID));
    }
    EXPECT_EQ(updated, heldItems);

    for (uint64_t id = 1601; id <= 1605; ++id) {
        EventHandler::addEvent(E::makeContainerInfoEvent(id, {0, 0, 0, 0}, std::vector<HexContainer::ContainerSlotType>(4)));
    }
    drain();
    EXPECT_EQ(idsOf(E::CONTAINER_INFO_EVENT, E::CONTAINER_ID), heldContainers);

    for (uint64_t id : {7100ull, 7101ull, 7102ull, 7103ull, 7104ull, 7105ull, 7106ull, 7107ull, 7999ull}) {
        EventHandler::addEvent(E::makeAbilityStateEvent(id, 1));
    }
    drain();
    EXPECT_EQ(idsOf(E::ABILITY_STATE_EVENT, E::ABILITY_ID), heldAbilities);

    // Deleted items keep their last place until they leave the world.
    for (uint64_t id = 9101; id <= 9107; ++id) world->eraseItem(id);
    EventHandler::addEvent(E::makeItemDeletedEvent(9999)); // one the world never had
    drain();
    EXPECT_EQ(idsOf(E::ITEM_DELETED_EVENT, E::ITEM_ID), heldItems);
}

} // namespace
