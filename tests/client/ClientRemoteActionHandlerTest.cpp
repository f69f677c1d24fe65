// A client applying its server's events to its copy of the world: creatures,
// containers, stat effects, columns and items as the server describes them,
// and the refusals that keep a hostile or broken server from harming the
// client (sizes, folder names, kinds a server never sends).
#include "client/ClientRemoteActionHandler.h"

#include "client/HexTerrainNetworkLoader.h"

#include "HexTerrainType.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "terrain/HexColumn.h"
#include "terrain/HexTerrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using E = HexEvent;

class ClientRemoteActionHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventHandler* bus = EventHandler::getInstance();
        bus->reset();
        bus->initialize();
        testing::internal::CaptureStdout();
        world = std::make_unique<HexWorld>(16, false, "", 0, nullptr);
        ASSERT_TRUE(world->initializeWithoutEvents(FLAT_TERRAIN));
        gate = std::make_unique<ClientRemoteActionHandler>(world.get());
        testing::internal::GetCapturedStdout();
        recorder = EventHandler::subscribeToEvent(
            E::CREATURE_INFO_REQUEST_EVENT, [this](HexEvent* event) { requests.push_back(event->getType()); },
            subscriptionLabel());
    }
    void TearDown() override {
        recorder.reset();
        gate.reset();
        world.reset();
        EventHandler::getInstance()->reset();
    }
    void apply(std::unique_ptr<HexEvent> event) {
        gate->processEvent(std::move(event), 0);
        EventHandler::getInstance()->processEvents();
    }
    // Brings the clock to the tick, each tick between announced, and runs
    // what the ticks set off.
    static void runTo(uint32_t tick) {
        TickHandler::getInstance()->syncToTick(tick);
        EventHandler::getInstance()->processEvents();
    }
    static HexCreature::Properties creatureProperties(int32_t health) {
        HexCreature::Properties values{};
        values[HexCreature::VALID] = 1;
        values[HexCreature::ALIVE] = 1;
        values[HexCreature::MAX_HEALTH] = health;
        return values;
    }

    std::unique_ptr<HexWorld> world;
    std::unique_ptr<RemoteActionHandler> gate;
    std::unique_ptr<EventSubscription> recorder;
    std::vector<E::EventType> requests;
};

TEST_F(ClientRemoteActionHandlerTest, CreatureInformationCreatesOnceThenOverwritesAndPlaces) {
    constexpr uint64_t ID = 5001;
    apply(E::makeCreatureCreatedEvent(ID));
    EXPECT_EQ(requests, std::vector<E::EventType>{E::CREATURE_INFO_REQUEST_EVENT});

    apply(E::makeCreatureInfoEvent(ID, HexCoord(3, 4, 1), creatureProperties(20), HexCreature::EFFECTIVE_PROPERTIES));
    ASSERT_TRUE(world->isCreature(ID));
    HexCreature* creature = world->getCreature(ID);
    EXPECT_EQ(creature->getPos(), HexCoord(3, 4, 1));
    EXPECT_EQ(creature->getProperty(HexCreature::MAX_HEALTH, HexCreature::EFFECTIVE_PROPERTIES), 20);
    EXPECT_EQ(world->getTerrain()->getTile(HexCoord(3, 4, 1)).getCreatures().count(ID), 1u);

    apply(E::makeCreatureInfoEvent(ID, HexCoord(5, 4, 1), creatureProperties(35), HexCreature::EFFECTIVE_PROPERTIES));
    EXPECT_EQ(world->getCreature(ID), creature); // the same creature, not a second one
    EXPECT_EQ(creature->getPos(), HexCoord(5, 4, 1));
    EXPECT_EQ(creature->getProperty(HexCreature::MAX_HEALTH, HexCreature::EFFECTIVE_PROPERTIES), 35);

    requests.clear();
    apply(E::makeCreatureCreatedEvent(ID));
    EXPECT_TRUE(requests.empty());

    // Out of range: off the terrain, still known.
    apply(E::makeCreatureOutOfRangeEvent(ID));
    EXPECT_TRUE(world->isCreature(ID));
    EXPECT_EQ(world->getTerrain()->getTile(HexCoord(5, 4, 1)).getCreatures().count(ID), 0u);
}

TEST_F(ClientRemoteActionHandlerTest, ACreatureTheServerPutsDownElsewhereStandsThereAndAStepsOwnTargetIsLeftToTheStep) {
    constexpr uint64_t ID = 5002;
    const HexCoord from(3, 4, 1);
    const HexCoord there(9, 2, 1);
    apply(E::makeCreatureInfoEvent(ID, from, creatureProperties(20), HexCreature::EFFECTIVE_PROPERTIES));
    HexCreature* creature = world->getCreature(ID);
    const auto standsOn = [&](const HexCoord& cell) {
        return world->getTerrain()->getTile(cell).getCreatures().count(ID) == 1;
    };

    // A teleport on the server: no step, only the new position.
    apply(E::makeCreatureUpdatePosEvent(ID, from, there));
    EXPECT_EQ(creature->getPos(), there);
    EXPECT_TRUE(standsOn(there));
    EXPECT_FALSE(standsOn(from));

    // The halfway report of a step the client replays already is dropped.
    const HexCoord next(10, 2, 1);
    const uint32_t now = TickHandler::getInstance()->getTick();
    apply(E::makeCreatureStartMoveEvent(ID, there, next, now, now + 100));
    ASSERT_EQ(creature->getProperty(HexCreature::MOVE_STATE, HexCreature::EFFECTIVE_PROPERTIES), 1);
    apply(E::makeCreatureUpdatePosEvent(ID, there, next));
    EXPECT_EQ(creature->getPos(), there) << "the step reaches its target at its own halfway tick";
    EXPECT_TRUE(standsOn(there));
}

// The server sends no record for a creature that only turned to step: the
// step turns it here. A step within its column (a climb) keeps the facing.
TEST_F(ClientRemoteActionHandlerTest, AStepTurnsTheCreatureTheWayItGoes) {
    constexpr uint64_t ID = 5003;
    apply(E::makeCreatureInfoEvent(ID, HexCoord(5, 5, 1), creatureProperties(20), HexCreature::EFFECTIVE_PROPERTIES));
    HexCreature* creature = world->getCreature(ID);
    struct Case {
        HexCoord from, to;
        int32_t facing;
    };
    const Case cases[] = {
        {HexCoord(5, 5, 1), HexCoord(6, 5, 1), HexCoord2d::DIRECTION_1},
        {HexCoord(6, 5, 1), HexCoord(6, 4, 2), HexCoord2d::DIRECTION_5}, // one up on the way
        {HexCoord(6, 4, 2), HexCoord(5, 5, 2), HexCoord2d::DIRECTION_3},
        {HexCoord(5, 5, 2), HexCoord(5, 5, 3), HexCoord2d::DIRECTION_3}, // straight up: as it was
    };
    for (const Case& step : cases) {
        const uint32_t now = TickHandler::getInstance()->getTick();
        apply(E::makeCreatureStartMoveEvent(ID, step.from, step.to, now, now + 100));
        EXPECT_EQ(creature->getProperty(HexCreature::ORIENTATION, HexCreature::EFFECTIVE_PROPERTIES), step.facing)
            << step.from << " to " << step.to;
    }
}

// Every tile of the copy that lists the creature.
std::vector<HexCoord> listingsOf(HexWorld& world, uint64_t creatureId) {
    std::vector<HexCoord> cells;
    HexTerrain* terrain = world.getTerrain();
    const HexCoord2d size = terrain->getSize();
    for (int32_t q = 0; q < size.q; ++q) {
        for (int32_t r = 0; r < size.r; ++r) {
            for (int32_t z = 0; z < HexColumn::TILES_PER_COLUMN; ++z) {
                const HexCoord cell(q, r, z);
                if (terrain->getTile(cell).getCreatures().count(creatureId) != 0) cells.push_back(cell);
            }
        }
    }
    return cells;
}

// News of a step that comes late, after a jump of the clock or from a cell
// where this copy does not hold the creature: whatever the order, the
// creature ends up listed on one tile, that of the cell where it stands, and
// a step whose ticks passed is over.
TEST_F(ClientRemoteActionHandlerTest, LateOrMisplacedStepsLeaveTheCreatureOnTheOneTileOfItsCell) {
    constexpr uint64_t ID = 5010;
    constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;
    TickHandler* clock = TickHandler::getInstance();
    const HexCoord a(3, 4, 1);
    const HexCoord b(4, 4, 1);
    const HexCoord c(5, 4, 1);
    struct Case {
        const char* what;
        // Applies the news, the clock at now; the cell where the creature
        // then stands and whether it still steps.
        std::function<void(uint32_t now)> news;
        HexCoord cell;
        bool stepping;
    };
    const std::vector<Case> cases = {
        {"a step from a cell this copy does not hold it on",
         [&](uint32_t now) { apply(E::makeCreatureStartMoveEvent(ID, b, c, now, now + 100)); }, b, true},
        {"a step that arrives after its halfway tick",
         [&](uint32_t now) { apply(E::makeCreatureStartMoveEvent(ID, a, b, now - 60, now + 40)); }, b, true},
        {"a step that arrives after its end",
         [&](uint32_t now) { apply(E::makeCreatureStartMoveEvent(ID, a, b, now - 200, now - 100)); }, b, false},
        {"a late step from a cell this copy does not hold it on",
         [&](uint32_t now) { apply(E::makeCreatureStartMoveEvent(ID, b, c, now - 200, now - 100)); }, c, false},
        {"a step under way when the clock jumps to the server's",
         [&](uint32_t now) {
             apply(E::makeCreatureStartMoveEvent(ID, a, b, now, now + 100));
             apply(E::makeServerTickEvent(now + 5000, false));
         },
         b, false},
        {"a record taken mid-step on the server, after the step ended here",
         [&](uint32_t now) {
             apply(E::makeCreatureStartMoveEvent(ID, a, b, now, now + 100));
             runTo(now + 150);
             HexCreature::Properties midStep = creatureProperties(20);
             midStep[HexCreature::MOVE_STATE] = 1;
             apply(E::makeCreatureInfoEvent(ID, b, midStep, EFFECTIVE));
         },
         b, false},
    };
    for (const Case& drift : cases) {
        SCOPED_TRACE(drift.what);
        const uint32_t start = clock->getTick() + 1000;
        runTo(start);
        apply(E::makeCreatureInfoEvent(ID, a, creatureProperties(20), EFFECTIVE));
        ASSERT_EQ(listingsOf(*world, ID), std::vector<HexCoord>{a});
        drift.news(clock->getTick());
        const HexCreature* creature = world->getCreature(ID);
        EXPECT_EQ(creature->getPos(), drift.cell);
        EXPECT_EQ(listingsOf(*world, ID), std::vector<HexCoord>{drift.cell});
        EXPECT_EQ(creature->getProperty(HexCreature::MOVE_STATE, EFFECTIVE), drift.stepping ? 1 : 0);
        // A step still under way reaches its end by its own ticks.
        runTo(clock->getTick() + 200);
        EXPECT_EQ(creature->getProperty(HexCreature::MOVE_STATE, EFFECTIVE), 0);
        EXPECT_EQ(listingsOf(*world, ID), std::vector<HexCoord>{creature->getPos()});
        apply(E::makeCreatureOutOfRangeEvent(ID));
        EXPECT_TRUE(listingsOf(*world, ID).empty());
    }
}

// A pause reaches a client late when its news is lost on the way (the clock
// that follows it comes at the next heartbeat): the client's clock ran on,
// and a step passed its halfway here that has not on the paused server. The
// creature stands where the server holds it for as long as the pause lasts,
// and moves on when the server's step does.
TEST_F(ClientRemoteActionHandlerTest, APauseThatComesLateTakesBackTheStepsThisClockRanAheadOf) {
    constexpr uint64_t ID = 5011;
    constexpr uint64_t EARLIER = 5013;
    constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;
    TickHandler* clock = TickHandler::getInstance();
    const HexCoord a(3, 4, 1);
    const HexCoord b(4, 4, 1);
    const HexCoord c(6, 4, 1);
    const HexCoord d(7, 4, 1);
    const uint32_t start = clock->getTick() + 1000;
    runTo(start);
    apply(E::makeCreatureInfoEvent(ID, a, creatureProperties(20), EFFECTIVE));
    apply(E::makeCreatureInfoEvent(EARLIER, c, creatureProperties(20), EFFECTIVE));
    // Halfway at start + 50 and start + 20.
    apply(E::makeCreatureStartMoveEvent(ID, a, b, start, start + 100));
    apply(E::makeCreatureStartMoveEvent(EARLIER, c, d, start - 30, start + 70));
    runTo(start + 60);
    ASSERT_EQ(world->getCreature(ID)->getPos(), b);
    ASSERT_EQ(world->getCreature(EARLIER)->getPos(), d);

    // The server paused at start + 40: past the one halfway, short of the other.
    apply(E::makeServerTickEvent(start + 40, true));
    EXPECT_EQ(world->getCreature(ID)->getPos(), a);
    EXPECT_EQ(listingsOf(*world, ID), std::vector<HexCoord>{a});
    EXPECT_EQ(world->getCreature(EARLIER)->getPos(), d);
    EXPECT_EQ(listingsOf(*world, EARLIER), std::vector<HexCoord>{d});

    // The server's step reaches its halfway after the pause.
    apply(E::makeServerTickEvent(start + 40, false));
    runTo(start + 60);
    apply(E::makeCreatureUpdatePosEvent(ID, a, b));
    EXPECT_EQ(world->getCreature(ID)->getPos(), b);
    EXPECT_EQ(listingsOf(*world, ID), std::vector<HexCoord>{b});
    runTo(start + 200);
    EXPECT_EQ(world->getCreature(ID)->getProperty(HexCreature::MOVE_STATE, EFFECTIVE), 0);
    EXPECT_EQ(listingsOf(*world, ID), std::vector<HexCoord>{b});
}

// The server's last news of a creature before it leaves the client's range
// often comes in one batch with the news that it left: a move, then out of
// range (or removed, as at a log-out). The move's position event is still
// queued when the next one is applied; the creature must not end up listed
// on the cell it moved to, where nothing would ever take it off again.
TEST_F(ClientRemoteActionHandlerTest, ACreatureMovedAndTakenOffInOneBatchIsListedNowhere) {
    constexpr uint64_t ID = 5012;
    const HexCoord from(3, 4, 1);
    const HexCoord there(4, 4, 1);
    for (const auto& [what, off] : std::vector<std::pair<const char*, std::unique_ptr<HexEvent> (*)(uint64_t)>>{
             {"out of range", &E::makeCreatureOutOfRangeEvent}, {"removed", &E::makeCreatureRemovedEvent}}) {
        SCOPED_TRACE(what);
        apply(E::makeCreatureInfoEvent(ID, from, creatureProperties(20), HexCreature::EFFECTIVE_PROPERTIES));
        ASSERT_EQ(listingsOf(*world, ID), std::vector<HexCoord>{from});
        gate->processEvent(E::makeCreatureUpdatePosEvent(ID, from, there), 0);
        gate->processEvent(off(ID), 0);
        EventHandler::getInstance()->processEvents();
        EXPECT_TRUE(listingsOf(*world, ID).empty());
        EXPECT_TRUE(world->isCreature(ID));
    }

    // Out of range in the tick in which the copy's own step reaches its
    // halfway (its tick callback runs after the news, in the same
    // dispatch): the step ended with the news, it lists the creature nowhere.
    TickHandler* clock = TickHandler::getInstance();
    apply(E::makeCreatureInfoEvent(ID, from, creatureProperties(20), HexCreature::EFFECTIVE_PROPERTIES));
    apply(E::makeCreatureStartMoveEvent(ID, from, there, clock->getTick(), clock->getTick() + 100));
    HexCreature* creature = world->getCreature(ID);
    gate->processEvent(E::makeCreatureOutOfRangeEvent(ID), 0);
    creature->processTickEvent(E::makeTickEvent(creature->getMoveHalfwayTick()).get());
    EventHandler::getInstance()->processEvents();
    EXPECT_TRUE(listingsOf(*world, ID).empty());
}

// A player's or a citizen's creature comes back to life where the server
// revives it. The client does not know which creatures come back: the copy
// of one that died stays until the server destroys it, and its record
// brings it back, standing, on the tile of its new cell.
TEST_F(ClientRemoteActionHandlerTest, ACreatureThatDiesAndComesBackStandsOnceWhereItRevived) {
    constexpr uint64_t ID = 5011;
    constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;
    TickHandler* clock = TickHandler::getInstance();
    const auto runFor = [&](uint32_t ticks) {
        for (uint32_t left = ticks; left > 0;) {
            const uint32_t part = std::min<uint32_t>(left, 500);
            clock->syncToTick(clock->getTick() + part);
            EventHandler::getInstance()->processEvents();
            left -= part;
        }
    };
    const HexCoord fell(3, 4, 1);
    const HexCoord revived(9, 9, 1);
    apply(E::makeCreatureInfoEvent(ID, fell, creatureProperties(20), EFFECTIVE));
    // It dies in the middle of a step.
    apply(E::makeCreatureStartMoveEvent(ID, fell, HexCoord(4, 4, 1), clock->getTick(), clock->getTick() + 100));
    apply(E::makeDeathEvent(ID));
    EXPECT_TRUE(listingsOf(*world, ID).empty());

    runFor(600);
    apply(E::makeCreatureUpdatePosEvent(ID, fell, revived));
    apply(E::makeCreatureInfoEvent(ID, revived, creatureProperties(20), EFFECTIVE));
    runFor(1500);
    ASSERT_TRUE(world->isCreature(ID)) << "the copy of a creature the server revived was erased";
    const HexCreature* creature = world->getCreature(ID);
    EXPECT_EQ(creature->getProperty(HexCreature::ALIVE, EFFECTIVE), 1);
    EXPECT_EQ(creature->getProperty(HexCreature::MOVE_STATE, EFFECTIVE), 0);
    EXPECT_EQ(listingsOf(*world, ID), std::vector<HexCoord>{revived});

    // One the server destroys goes.
    apply(E::makeCreatureDestroyedEvent(ID));
    EXPECT_TRUE(listingsOf(*world, ID).empty());
    runFor(1100);
    EXPECT_FALSE(world->isCreature(ID));
}

TEST_F(ClientRemoteActionHandlerTest, ContainersAreFilledRebuiltOrRefusedWhenTheirListsDisagree) {
    constexpr uint64_t ID = 1200;
    using T = HexContainer::ContainerSlotType;
    world->getContainerManager()->addContainer(std::make_unique<HexContainer>(ID, 2, world.get()));

    testing::internal::CaptureStdout();
    apply(E::makeContainerInfoEvent(ID, {1, 2, 3, 4}, {T{}, T{}, T{}}));
    const std::string line = testing::internal::GetCapturedStdout();
    EXPECT_NE(line.find("Error. Container slots and slots_types size do not match container_id: 1200 "
                        "container_size: 4 slots_types.size(): 3 \n"),
              std::string::npos)
        << line;
    EXPECT_EQ(world->getContainerManager()->getContainer(ID)->getNumSlots(), 2);

    apply(E::makeContainerInfoEvent(ID, {0, 7001, 0}, {T{}, T{}, T{}}));
    HexContainer* rebuilt = world->getContainerManager()->getContainer(ID);
    EXPECT_EQ(rebuilt->getNumSlots(), 3);
    EXPECT_EQ(rebuilt->getItemOnSlot(1), 7001u);
}

TEST_F(ClientRemoteActionHandlerTest, StatEffectsAreAddedWithTheirTicksAndRemovedByTheBareMessage) {
    constexpr uint64_t ID = 5002;
    apply(E::makeCreatureInfoEvent(ID, HexCoord(3, 4, 1), creatureProperties(20), HexCreature::EFFECTIVE_PROPERTIES));

    auto timed = E::makeStatEffectUpdateEvent(ID, 77);
    timed->addValue(E::STAT_EFFECT_TYPE, static_cast<uint32_t>(HexCreature::STAT_DELTA));
    timed->addValue(E::STAT_EFFECT_PROPERTY, static_cast<uint32_t>(HexCreature::MAX_HEALTH));
    timed->addValue(E::STAT_EFFECT_VALUE, int32_t{4});
    timed->addValue(E::START_TICK, uint32_t{10});
    timed->addValue(E::END_TICK, uint32_t{90});
    apply(std::move(timed));
    auto permanent = E::makeStatEffectUpdateEvent(ID, 78);
    permanent->addValue(E::STAT_EFFECT_TYPE, static_cast<uint32_t>(HexCreature::STAT_DELTA));
    permanent->addValue(E::STAT_EFFECT_PROPERTY, static_cast<uint32_t>(HexCreature::MAX_HEALTH));
    permanent->addValue(E::STAT_EFFECT_VALUE, int32_t{1});
    permanent->addValue(E::ICON_ID, uint64_t{3});
    permanent->addValue(E::DESCRIPTION, std::string("Blessed"));
    apply(std::move(permanent));

    const auto& effects = world->getCreature(ID)->getEffects();
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects.at(77).startTick, 10u);
    EXPECT_EQ(effects.at(77).endTick, 90u);
    EXPECT_EQ(effects.at(78).startTick, 0u);
    EXPECT_EQ(effects.at(78).endTick, 0u);
    EXPECT_EQ(effects.at(78).iconId, 3u);
    EXPECT_EQ(world->getStatusEffectDescriptionManager()->getDescription(78), "Blessed");

    apply(E::makeStatEffectUpdateEvent(ID, 77));
    EXPECT_EQ(world->getCreature(ID)->getEffects().count(77), 0u);
}

TEST_F(ClientRemoteActionHandlerTest, ColumnsAndItemsLandWhereTheServerSays) {
    HexColumn::TilesState state;
    state.types[0] = 1;
    state.types[5] = 2;
    apply(E::makeColumnInfoEvent(HexCoord2d(2, 3), state));
    EXPECT_EQ(world->getTerrain()->getColumnTilesState(HexCoord2d(2, 3)).types[0], 1);
    EXPECT_EQ(world->getTerrain()->getColumnTilesState(HexCoord2d(2, 3)).types[5], 2);
    // A column off the grid changes nothing and harms nothing.
    apply(E::makeColumnInfoEvent(HexCoord2d(200, -3), state));

    HexItem::Properties values{};
    values[HexItem::VALID] = 1;
    apply(E::makeItemInfoEvent(7002, values, 1300, 2));
    ASSERT_TRUE(world->isItem(7002));
    EXPECT_EQ(world->getItem(7002)->getLocationType(), HexItem::ON_CONTAINER);
    EXPECT_EQ(world->getItem(7002)->getPosContainerId(), 1300u);
    EXPECT_EQ(world->getItem(7002)->getPosSlotNum(), 2);
}

TEST_F(ClientRemoteActionHandlerTest, AnItemLeavingASlotEmptiesItAndOneArrivingFillsIt) {
    constexpr uint64_t ID = 1201;
    world->getContainerManager()->addContainer(std::make_unique<HexContainer>(ID, 3, world.get()));
    HexItem::Properties values{};
    values[HexItem::VALID] = 1;
    apply(E::makeItemInfoEvent(7003, values, ID, 1));
    apply(E::makeContainerUpdateEvent(ID, 1, 0, 7003, HexCoord(1, 1, 1)));
    HexContainer* container = world->getContainerManager()->getContainer(ID);
    EXPECT_EQ(container->getItemOnSlot(1), 7003u);

    // Dropped on the ground on the server: the slot is empty on the client too.
    apply(E::makeContainerUpdateEvent(ID, 1, 7003, 0, HexCoord(1, 1, 1)));
    EXPECT_EQ(container->getItemOnSlot(1), 0u);
    // A slot off the container's end changes nothing.
    apply(E::makeContainerUpdateEvent(ID, 9, 7003, 0, HexCoord(1, 1, 1)));
    EXPECT_EQ(container->getNumSlots(), 3);
}

TEST_F(ClientRemoteActionHandlerTest, ContainerSlotsFollowTheServersEmptiedAndNewItems) {
    constexpr uint64_t CONTAINER = 1300;
    world->getContainerManager()->addContainer(std::make_unique<HexContainer>(CONTAINER, 3, world.get()));
    HexContainer* container = world->getContainerManager()->getContainer(CONTAINER);
    HexItem::Properties values{};
    values[HexItem::VALID] = 1;
    apply(E::makeItemInfoEvent(7002, values, CONTAINER, 0));
    apply(E::makeContainerUpdateEvent(CONTAINER, 0, 0, 7002, HexCoord(1, 1, 1)));
    EXPECT_EQ(container->getItemOnSlot(0), 7002u);

    // The item left the slot on the server: the slot empties here too.
    apply(E::makeContainerUpdateEvent(CONTAINER, 0, 7002, 0, HexCoord(1, 1, 1)));
    EXPECT_EQ(container->getItemOnSlot(0), 0u);

    // An item the client does not hold takes its slot, and its look-up announces the miss
    // (which the connection turns into a request to the server).
    std::vector<uint64_t> asked;
    auto watch = EventHandler::subscribeToEvent(
        E::ITEM_INVALID_EVENT, [&asked](HexEvent* event) { asked.push_back(event->getValue<uint64_t>(E::ITEM_ID)); },
        subscriptionLabel());
    apply(E::makeContainerUpdateEvent(CONTAINER, 1, 0, 7003, HexCoord(1, 1, 1)));
    EXPECT_EQ(container->getItemOnSlot(1), 7003u);
    EventHandler::getInstance()->processEvents();
    EXPECT_NE(std::find(asked.begin(), asked.end(), 7003u), asked.end());
    // A slot past the end or an unknown container changes nothing.
    apply(E::makeContainerUpdateEvent(CONTAINER, 9, 0, 0, HexCoord(1, 1, 1)));
    apply(E::makeContainerUpdateEvent(4242, 0, 0, 0, HexCoord(1, 1, 1)));
    EXPECT_EQ(container->getNumSlots(), 3);
}

TEST_F(ClientRemoteActionHandlerTest, UnsafeValuesAndKindsAServerNeverSendsAreRefused) {
    const int32_t before = world->getTerrain()->getSize().q;
    for (int32_t size : {0, -5, HexTerrain::MAX_SIZE + 1}) {
        testing::internal::CaptureStdout();
        apply(E::makeTerrainSizeEvent(size));
        EXPECT_NE(testing::internal::GetCapturedStdout().find("Refused terrain size " + std::to_string(size)),
                  std::string::npos);
        EXPECT_EQ(world->getTerrain()->getSize().q, before);
    }
    apply(E::makeTerrainSizeEvent(24));
    EXPECT_EQ(world->getTerrain()->getSize().q, 24);

    // A world name or uid becomes a folder name on the client: both are
    // checked before either is taken.
    const std::string uid(100, 'a');
    EXPECT_ANY_THROW(apply(E::makeWorldInfoEvent("../outside", uid)));
    EXPECT_ANY_THROW(apply(E::makeWorldInfoEvent("fine_name", "../../etc")));
    EXPECT_EQ(world->getName(), "");
    apply(E::makeWorldInfoEvent("fine_name", uid));
    EXPECT_EQ(world->getName(), "fine_name");
    EXPECT_EQ(world->getWorldUid(), uid);

    testing::internal::CaptureStdout();
    apply(E::makeAbilityUseRequestEvent(5001, 9, HexCoord(1, 1, 1), HexFace::FACE_TOP, 0));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("RemoteActionHandler cannot handle event 126\n"),
              std::string::npos);
}

// The terrain size is the answer to a request asked again until it comes: it
// may come twice, or only after the first column answers. What the copy
// received before it is kept: the size it has already changes nothing.
TEST_F(ClientRemoteActionHandlerTest, ASizeAnswerRepeatedOrLateKeepsEveryColumnCreatureAndItem) {
    constexpr uint64_t CREATURE = 5010;
    constexpr uint64_t ITEM = 7010;
    const HexCoord2d column(3, 4);
    const HexCoord cell(3, 4, 1);
    HexColumn::TilesState state;
    state.types[0] = 1;
    state.types[1] = 2;
    apply(E::makeColumnInfoEvent(column, state));
    apply(E::makeCreatureInfoEvent(CREATURE, cell, creatureProperties(20), HexCreature::EFFECTIVE_PROPERTIES));
    HexItem::Properties values{};
    values[HexItem::VALID] = 1;
    apply(E::makeItemInfoEvent(ITEM, values, cell));
    apply(E::makeTileItemsEvent(cell, {ITEM}));
    HexTerrain* terrain = world->getTerrain();
    ASSERT_EQ(terrain->getTile(cell).getItems(), (HexColumn::ItemList{ITEM}));
    const uint32_t builds = terrain->getGridBuilds();

    int posted = 0;
    auto sizes = EventHandler::subscribeToEvent(
        E::TERRAIN_SIZE_EVENT, [&posted](HexEvent*) { ++posted; }, subscriptionLabel());
    for (int answer = 0; answer < 2; ++answer) {
        apply(E::makeTerrainSizeEvent(16));
        runTo(TickHandler::getInstance()->getTick() + 1);
        terrain->releaseEmptyTileContents();
    }
    EXPECT_EQ(posted, 2); // both still go on: the join waits for the answer
    EXPECT_EQ(terrain->getGridBuilds(), builds);
    EXPECT_EQ(terrain->getColumnTilesState(column).types[0], 1);
    EXPECT_EQ(terrain->getColumnTilesState(column).types[1], 2);
    EXPECT_EQ(terrain->getTile(cell).getCreaturesCopy(), (std::set<uint64_t>{CREATURE}));
    EXPECT_EQ(terrain->getCreaturesOnColumn(column), (std::set<uint64_t>{CREATURE}));
    EXPECT_EQ(terrain->getTile(cell).getItems(), (HexColumn::ItemList{ITEM}));
    EXPECT_EQ(world->getCreature(CREATURE)->getPos(), cell);
}

// A client whose copy started at another size than its server's: the first
// real answer rebuilds the grid even after columns came, takes the creatures
// they listed off the terrain (still known), and the terrain loader asks for
// the whole area again at once, whose answers put everything back.
TEST_F(ClientRemoteActionHandlerTest, ASizeThatDiffersRebuildsTheGridAndTheAreaIsAskedForAgain) {
    constexpr uint64_t PLAYER = 5020;
    constexpr uint64_t OTHER = 5021;
    const HexCoord home(8, 8, 1);
    const HexCoord near(9, 8, 1);
    HexTerrainNetworkLoader loader(world.get());
    apply(E::makeCreatureInfoEvent(PLAYER, home, creatureProperties(20), HexCreature::EFFECTIVE_PROPERTIES));
    apply(E::makeCreatureControlEvent(0, PLAYER));
    std::set<HexCoord2d> asked;
    auto requestsSeen = EventHandler::subscribeToEvent(
        E::COLUMN_INFO_REQUEST_EVENT,
        [&asked](HexEvent* event) { asked.insert(event->getValue<HexCoord2d>(E::POS2D)); }, subscriptionLabel());
    const auto runSteadyTicks = [](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            TickHandler::getInstance()->tick();
            EventHandler::getInstance()->processEvents();
        }
    };
    runSteadyTicks(200);
    ASSERT_EQ(asked.size(), 256u); // the whole 16 x 16 grid lies within the area
    // Answers for two columns, and a creature that moves on one of them.
    HexColumn::TilesState state;
    state.types[0] = 1;
    apply(E::makeColumnInfoEvent(HexCoord2d(home.q, home.r), state));
    apply(E::makeColumnInfoEvent(HexCoord2d(near.q, near.r), state));
    apply(E::makeCreatureInfoEvent(PLAYER, home, creatureProperties(20), HexCreature::EFFECTIVE_PROPERTIES));
    apply(E::makeCreatureInfoEvent(OTHER, near, creatureProperties(20), HexCreature::EFFECTIVE_PROPERTIES));
    apply(E::makeCreatureUpdatePosEvent(OTHER, near, HexCoord(10, 8, 1)));
    // The release at the end of that tick keeps the left column for the next.
    world->getTerrain()->releaseEmptyTileContents();
    EXPECT_EQ(loader.getHeld().size(), 2u);

    asked.clear();
    HexTerrain* terrain = world->getTerrain();
    apply(E::makeTerrainSizeEvent(20));
    // The release after the rebuild reaches no column of the old grid.
    runSteadyTicks(1);
    terrain->releaseEmptyTileContents();
    EXPECT_EQ(terrain->getSize(), HexCoord2d(20, 20));
    EXPECT_EQ(terrain->getColumnTilesState(HexCoord2d(home.q, home.r)).types[0], 0);
    for (uint64_t id : {PLAYER, OTHER}) {
        EXPECT_TRUE(world->isCreature(id)) << id;
        for (const HexCoord& cell : {home, near, HexCoord(10, 8, 1)})
            EXPECT_EQ(terrain->getTile(cell).getCreatures().count(id), 0u) << id << ' ' << cell;
    }
    EXPECT_TRUE(loader.getHeld().empty());
    runSteadyTicks(300);
    // Every column of the new grid within the area, the ones held before among them.
    std::size_t inArea = 0;
    for (int32_t q = 0; q < 20; ++q)
        for (int32_t r = 0; r < 20; ++r)
            inArea += HexCoord2d(q, r).getDistance(HexCoord2d(home.q, home.r)) <= HexTerrainNetworkLoader::LOAD_RADIUS;
    EXPECT_EQ(asked.size(), inArea);
    EXPECT_EQ(asked.count(HexCoord2d(home.q, home.r)), 1u);
    EXPECT_EQ(asked.count(HexCoord2d(17, 8)), 1u); // off the old grid

    // The answers bring the column and its creature back.
    apply(E::makeColumnInfoEvent(HexCoord2d(home.q, home.r), state));
    apply(E::makeCreatureInfoEvent(PLAYER, home, creatureProperties(20), HexCreature::EFFECTIVE_PROPERTIES));
    EXPECT_EQ(terrain->getColumnTilesState(HexCoord2d(home.q, home.r)).types[0], 1);
    EXPECT_EQ(terrain->getTile(home).getCreaturesCopy(), (std::set<uint64_t>{PLAYER}));

    // The same size again changes nothing more: the column answered stays
    // held and is not asked for again (the unanswered ones are, in time).
    const uint32_t builds = terrain->getGridBuilds();
    asked.clear();
    apply(E::makeTerrainSizeEvent(20));
    runSteadyTicks(300);
    EXPECT_EQ(terrain->getGridBuilds(), builds);
    EXPECT_EQ(asked.count(HexCoord2d(home.q, home.r)), 0u);
    EXPECT_EQ(loader.getHeld().count(HexCoord2d(home.q, home.r)), 1u);
    EXPECT_EQ(terrain->getColumnTilesState(HexCoord2d(home.q, home.r)).types[0], 1);
    EXPECT_EQ(terrain->getTile(home).getCreaturesCopy(), (std::set<uint64_t>{PLAYER}));
}

} // namespace
