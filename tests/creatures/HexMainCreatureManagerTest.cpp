// Main creatures and respawn checkpoints on the flat world: a citizen
// equipped from its room, revived after its delay at its checkpoint, on its
// room's floor or at the world's centre; checkpoints taken by moving near them.
#include "../cities/ShippedCityDefinitions.h"
#include "cities/HexCity.h"
#include "cities/HexCityInhabitantTracker.h"
#include "cities/HexCityLibrary.h"
#include "cities/HexCityManager.h"
#include "cities/HexRoom.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexMainCreatureManager.h"
#include "creatures/HexRespawnManager.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using flat_world::EFFECTIVE;
using flat_world::EventRecorder;
using Checkpoint = HexRespawnManager::RespawnCheckpointDef;

// Fixture for main creatures in a world with items. A test makes a human, may settle it in a city
// room, declares it a main creature by event, kills it and runs the ticks up to its revival. The
// order matters: the room has to be known when the main creature event is handled, because the
// spawn items are chosen from it.
class HexMainCreatureTest : public item_world::ItemWorldTest {
protected:
    void SetUp() override {
        loadShippedCityLibrary();
        item_world::ItemWorldTest::SetUp();
        mains = world.getMainCreatureManager();
        respawns = world.getRespawnManager();
        ASSERT_NE(mains, nullptr);
        ASSERT_NE(respawns, nullptr);
        // A fixed seed makes the random choices of each test, such as the floor cell of a revival,
        // the same on every run.
        HexRandom::seed(23);
    }

    // A human of the shipped type at pos, with its inventory and no brain.
    HexCreature* makeHuman(const HexCoord& pos) {
        // Whatever the creation prints is caught and dropped, so it does not clutter the test's
        // output.
        testing::internal::CaptureStdout();
        const uint64_t id = world.createCreature(HexCreatureLibrary::getInstance()->getCreatureId("human"), pos);
        testing::internal::GetCapturedStdout();
        drain();
        return world.getCreature(id);
    }
    // Makes the creature an inhabitant of a human city's room of that type with those floors.
    void settle(uint64_t creatureId, const std::string& roomType, const std::set<HexCoord>& floors) {
        auto city = std::make_unique<HexCity>(&world);
        city->setTypeId(HexCityLibrary::getInstance()->getCityTypeId("human_city"));
        auto room = std::make_unique<HexRoom>(&world);
        room->setType(roomType);
        for (const HexCoord& floor : floors) room->addToFloors(floor);
        // The ids are read before the moves below, since the unique pointers are empty once the
        // city and its manager have taken ownership.
        const uint64_t roomId = room->getId();
        const uint64_t cityId = city->getId();
        city->addRoom(std::move(room));
        world.getCityManager()->addCity(std::move(city));
        // Comes after the city has been handed over, so the ids given to the tracker belong to a
        // city the manager already holds.
        world.getCityInhabitantTracker()->addInhabitant(creatureId, cityId, roomId);
        drain();
    }
    void makeMain(uint64_t creatureId) {
        EventHandler::addEvent(HexEvent::makeMainCreatureCreatedEvent(creatureId));
        drain();
    }
    // The item type names the creature carries, slot by slot, and what lies
    // in the bags it carries.
    std::multiset<std::string> carried(const HexCreature* creature) {
        // A multiset and not a set, so that a second item of a type already carried would show up
        // as a difference.
        std::multiset<std::string> names;
        collect(static_cast<uint64_t>(creature->getProperty(HexCreature::INVENTORY_ID, EFFECTIVE)), names);
        return names;
    }
    void collect(uint64_t containerId, std::multiset<std::string>& names) {
        const HexContainer* held = container(containerId);
        // An id that leads to no container adds no names and ends the descent.
        if (held == nullptr) return;
        for (int32_t slot = 0; slot < held->getNumSlots(); ++slot) {
            if (const uint64_t item = held->getItemOnSlot(slot)) {
                const HexItem* carriedItem = world.getItem(item);
                names.insert(HexItemLibrary::getInstance()->getItemName(
                    static_cast<uint64_t>(carriedItem->getProperty(HexItem::TYPE))));
                // An id of zero or below means the item is no container. The comparison with
                // containerId keeps an item that names the very container it lies in from being
                // followed forever.
                const int32_t inner = carriedItem->getProperty(HexItem::CONTAINER_ID);
                if (inner > 0 && static_cast<uint64_t>(inner) != containerId) collect(static_cast<uint64_t>(inner), names);
            }
        }
    }
    void kill(HexCreature* creature) {
        // Unlike a bare death event, this goes through the creature's own kill. After the drain
        // the revival is scheduled and getReviveTick can be asked for it.
        creature->kill();
        drain();
    }
    // Runs the tick before and the tick of the due revival.
    void runToRevival(uint64_t creatureId) {
        // A creature without a scheduled revival gives 0, which the assertion below catches before
        // due - 1 could wrap around to the largest tick.
        const uint32_t due = mains->getReviveTick(creatureId);
        ASSERT_GT(due, now());
        runTick(due - 1);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(world.getCreature(creatureId)->getProperty(HexCreature::ALIVE, EFFECTIVE), 0) << "not before";
        runTick(due);
    }

    // Both managers belong to the world; the fixture only borrows them and fetches them anew for
    // each test.
    HexMainCreatureManager* mains = nullptr;
    HexRespawnManager* respawns = nullptr;
    // The shipped list of a house's villagers (the bag on the back, the seed in a hand).
    const std::multiset<std::string> startingItems{"leather_bag", "wheat_seed"};
};

TEST_F(HexMainCreatureTest, ACitizenIsEquippedFromItsRoomAndRevivedOnItsFloorWithWhatItLost) {
    // Starts away from all three floor cells, so ending up on one of them can only come from the
    // revival.
    HexCreature* citizen = makeHuman(HexCoord(2, 2, 1));
    const std::set<HexCoord> floors = {HexCoord(12, 12, 1), HexCoord(12, 13, 1), HexCoord(13, 12, 1)};
    settle(citizen->getId(), "house", floors);
    makeMain(citizen->getId());
    EXPECT_TRUE(mains->isMainCreature(citizen->getId()));
    EXPECT_EQ(carried(citizen), startingItems);
    // The same event a second time must hand out nothing, because both types are already there.
    makeMain(citizen->getId());
    EXPECT_EQ(carried(citizen), startingItems) << "no second of a type already carried";

    // It loses one item, and its red mana is low when it dies.
    const HexContainer* inventory =
        container(static_cast<uint64_t>(citizen->getProperty(HexCreature::INVENTORY_ID, EFFECTIVE)));
    for (int32_t slot = 0; slot < inventory->getNumSlots(); ++slot) {
        const uint64_t item = inventory->getItemOnSlot(slot);
        if (item != 0 && world.getItem(item)->getProperty(HexItem::TYPE) ==
                             static_cast<int32_t>(item_world::itemType("leather_bag"))) {
            // Drops the bag on the ground, out of the inventory, so that exactly one of the two
            // starting types is missing at the revival. The count is at least 1 even if the stack
            // reads as 0.
            mover->moveItem(item, std::max(1, stackOf(world.getItem(item))), HexCoord(1, 1, 1), 0);
        }
    }
    drain();
    // A maximum of 50 leaves a wide gap above the 3 set later, so a revival that refilled red mana
    // too would be noticed.
    citizen->setProperty(HexCreature::MAX_RED_MANA, 50, EFFECTIVE);
    kill(citizen);
    const uint32_t due = mains->getReviveTick(citizen->getId());
    EXPECT_EQ(due, now() + HexMainCreatureManager::CITIZEN_REVIVE_DELAY);
    EXPECT_TRUE(world.isCreature(citizen->getId())) << "a main creature stays registered when dead";

    runTick(due - 1);
    ASSERT_EQ(citizen->getProperty(HexCreature::ALIVE, EFFECTIVE), 0) << "not before its tick";
    // Set one tick before the revival, so that little can be regained in between. That is why 3
    // and 4 are both accepted further down.
    citizen->setProperty(HexCreature::CURRENT_RED_MANA, 3, EFFECTIVE);
    // Read right after the revival, before its step request is handled (a
    // step spends stamina and sets the move state).
    HexCreature::Properties revived{};
    // The handler writes to revived by reference, so revived and probe both stay in scope until
    // after the due tick has run.
    auto probe = EventHandler::subscribeToTickEvent(
        due,
        [&](HexEvent*) {
            for (HexCreature::Property property :
                 {HexCreature::ALIVE, HexCreature::CURRENT_HEALTH, HexCreature::MAX_HEALTH,
                  HexCreature::CURRENT_STAMINA, HexCreature::MAX_STAMINA, HexCreature::BLOCKED_STAMINA,
                  HexCreature::CURRENT_BLUE_MANA,
                  HexCreature::MAX_BLUE_MANA, HexCreature::CURRENT_RED_MANA, HexCreature::MOVE_STATE}) {
                revived[property] = citizen->getProperty(property, EFFECTIVE);
            }
        },
        "HexMainCreatureManagerTest:probe");
    // Created only now, so it records the two event types from the revival tick alone and not
    // those of the set-up or the death.
    EventRecorder posted({HexEvent::CREATURE_MOVE_REQUEST_EVENT, HexEvent::CREATURE_CREATED_EVENT});
    runTick(due);
    EXPECT_EQ(revived[HexCreature::ALIVE], 1);
    EXPECT_EQ(citizen->getProperty(HexCreature::ALIVE, EFFECTIVE), 1);
    EXPECT_EQ(revived[HexCreature::CURRENT_HEALTH], revived[HexCreature::MAX_HEALTH]);
    // Full, as far as what it carries leaves unblocked.
    EXPECT_EQ(revived[HexCreature::CURRENT_STAMINA],
              revived[HexCreature::MAX_STAMINA] - revived[HexCreature::BLOCKED_STAMINA]);
    EXPECT_EQ(revived[HexCreature::CURRENT_BLUE_MANA], revived[HexCreature::MAX_BLUE_MANA]);
    EXPECT_GE(revived[HexCreature::CURRENT_RED_MANA], 3) << "other manas kept";
    EXPECT_LE(revived[HexCreature::CURRENT_RED_MANA], 4) << "other manas kept";
    EXPECT_EQ(revived[HexCreature::MOVE_STATE], 0);
    // The choice among the three cells is random, so any of them will do.
    EXPECT_EQ(floors.count(citizen->getPos()), 1u) << "on a floor cell of its room";
    // Only the bag had been lost. The seed is still carried, and a second one would break the
    // equality.
    EXPECT_EQ(carried(citizen), startingItems) << "the lost spawn item is given again";
    const std::vector<HexEvent::EventType> types = posted.takeTypes();
    EXPECT_EQ(types, (std::vector<HexEvent::EventType>{HexEvent::CREATURE_MOVE_REQUEST_EVENT,
                                                        HexEvent::CREATURE_CREATED_EVENT}))
        << "one step in an allowed direction, then the creation";
}

TEST_F(HexMainCreatureTest, ACheckpointWinsOverTheRoomAndTheCentreServesTheRest) {
    // One creature for each way of finding a place: the citizen has a room and a checkpoint, the
    // loner has no city and a checkpoint id that leads nowhere, and the third has a room with no
    // floor cells.
    HexCreature* citizen = makeHuman(HexCoord(2, 2, 1));
    settle(citizen->getId(), "house", {HexCoord(12, 12, 1)});
    HexCreature* loner = makeHuman(HexCoord(3, 3, 1));
    HexCreature* noFloor = makeHuman(HexCoord(4, 4, 1));
    settle(noFloor->getId(), "house", {});
    for (HexCreature* creature : {citizen, loner, noFloor}) makeMain(creature->getId());
    respawns->addRespawnCheckpoint(555, Checkpoint{HexCoord(6, 9, 1), 3});
    // The citizen's room has a perfectly usable floor at (12, 12, 1), so landing at (6, 9, 1)
    // shows that the checkpoint comes first.
    respawns->setCreatureCheckpoint(citizen->getId(), 555);
    respawns->setCreatureCheckpoint(loner->getId(), 556); // a checkpoint the world does not hold

    const HexCoord centre = world.getGlobalCenter();
    // No tick runs between the three deaths, so all three revivals fall on the same tick and
    // running to the citizen's covers the others.
    for (HexCreature* creature : {citizen, loner, noFloor}) kill(creature);
    runToRevival(citizen->getId());
    EXPECT_EQ(citizen->getPos(), HexCoord(6, 9, 1));
    EXPECT_EQ(loner->getPos(), centre);
    EXPECT_EQ(noFloor->getPos(), centre) << "a room without floors";
    EXPECT_TRUE(carried(loner).empty()) << "no city, no spawn items";
}

TEST_F(HexMainCreatureTest, ARoomMatchingNoDefinitionGivesNothing) {
    HexCreature* citizen = makeHuman(HexCoord(2, 2, 1));
    // City and floor are as in the other tests; only the room type is unknown. That must end in an
    // empty inventory, not in a failure or in the items of some other room.
    settle(citizen->getId(), "dungeon_of_nowhere", {HexCoord(12, 12, 1)});
    makeMain(citizen->getId());
    EXPECT_TRUE(carried(citizen).empty());
}

TEST_F(HexMainCreatureTest, ADestroyedMainCreatureIsNeverRevivedAndOneLoadedDeadIsRevivedFromTheLoad) {
    HexCreature* gone = makeHuman(HexCoord(2, 2, 1));
    makeMain(gone->getId());
    kill(gone);
    // Has to be read before the creature is destroyed, since the manager answers 0 afterwards.
    const uint32_t due = mains->getReviveTick(gone->getId());
    world.destroyCreature(gone->getId());
    drain();
    EXPECT_FALSE(mains->isMainCreature(gone->getId()));
    EXPECT_EQ(mains->getReviveTick(gone->getId()), 0u);
    // Runs the very tick on which the revival had been due, to show that nothing is left over from
    // the schedule.
    runTick(due);
    EXPECT_EQ(gone->getProperty(HexCreature::ALIVE, EFFECTIVE), 0);

    HexCreature* loaded = makeHuman(HexCoord(3, 3, 1));
    // Puts the creature in the dead state before it is a main creature, so no revival has been
    // scheduled by its death.
    loaded->setDeadState();
    drain();
    // These 250 ticks separate the two possible starting points of the delay. Counted from the
    // death, the revival would be due 250 ticks earlier than the test expects.
    runTick(now() + 250);
    makeMain(loaded->getId());
    EXPECT_EQ(mains->getReviveTick(loaded->getId()), now() + HexMainCreatureManager::CITIZEN_REVIVE_DELAY);
    runToRevival(loaded->getId());
    EXPECT_EQ(loaded->getProperty(HexCreature::ALIVE, EFFECTIVE), 1);
    EXPECT_TRUE(mains->isMainCreature(loaded->getId())) << "still a main creature after its revival";
}

// Fixture for the checkpoints alone, on the plain flat world without items or cities.
class HexRespawnCheckpointTest : public flat_world::FlatWorldTest {
protected:
    void SetUp() override {
        flat_world::FlatWorldTest::SetUp();
        respawns = world.getRespawnManager();
    }
    void moveTo(HexCreature* creature, const HexCoord& pos) {
        // The drain lets the respawn manager react to the new position before the test asks which
        // checkpoint is held.
        creature->setPos(pos);
        drain();
    }
    HexRespawnManager* respawns = nullptr;
};

TEST_F(HexRespawnCheckpointTest, ACheckpointIsReachedWithinItsReachAndTwoLevels) {
    // The reach of 3 counts steps on the hex grid, both ends included, while height has a fixed
    // limit of two levels that does not depend on it.
    const Checkpoint checkpoint{HexCoord(5, 5, 10), 3};
    struct Case {
        HexCoord pos;
        bool reached;
    };
    // For instance (8, 5, 8) is three steps away and two levels down, just inside. At (8, 2, 10)
    // the offsets +3 and -3 make only three steps on axial coordinates. (9, 5, 10) is four steps
    // away, and (5, 5, 13) is three levels up, so both fail.
    const std::vector<Case> cases = {
        {HexCoord(5, 5, 10), true}, {HexCoord(8, 5, 8), true},  {HexCoord(5, 2, 12), true},
        {HexCoord(8, 2, 10), true}, {HexCoord(9, 5, 10), false}, {HexCoord(5, 5, 13), false},
        {HexCoord(5, 5, 7), false}, {HexCoord(2, 8, 10), true},  {HexCoord(2, 9, 10), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HexRespawnManager::reaches(c.pos, checkpoint), c.reached) << c.pos.q << "," << c.pos.r << ","
                                                                           << c.pos.z;
    }
}

TEST_F(HexRespawnCheckpointTest, AFollowedCreatureKeepsTheLastCheckpointItReachedBeyondItsEnd) {
    HexCreature* player = addCreature(301, HexCoord(1, 1, 1));
    HexCreature* citizen = addCreature(302, HexCoord(1, 2, 1));
    // The two checkpoints are two cells apart with a reach of 2 each, so their areas overlap and a
    // cell between them reaches both.
    respawns->addRespawnCheckpoint(40, Checkpoint{HexCoord(4, 4, 1), 2});
    respawns->addRespawnCheckpoint(41, Checkpoint{HexCoord(6, 4, 1), 2});
    // Added without an id. The count of three below shows that it replaced neither 40 nor 41.
    respawns->addRespawnCheckpoint(Checkpoint{HexCoord(12, 12, 1), 1});
    ASSERT_EQ(respawns->getAllCheckpointsDefs().size(), 3u);
    // Nobody controls a creature in this world: the main creature event
    // follows no one, and the player's creature is followed directly.
    EventHandler::addEvent(HexEvent::makeMainCreatureCreatedEvent(302));
    drain();
    respawns->followCreature(301);

    // The citizen stands right on checkpoint 40, so distance cannot be the reason that it gets
    // none.
    moveTo(citizen, HexCoord(4, 4, 1));
    EXPECT_EQ(respawns->getCreatureRespawnPos(302), std::nullopt) << "a citizen takes no checkpoint";
    // Two off in q and two in r in the same direction make four steps, more than the reach of 2.
    moveTo(player, HexCoord(2, 2, 1));
    EXPECT_EQ(respawns->getCreatureRespawnPos(301), std::nullopt);
    moveTo(player, HexCoord(5, 4, 1));
    EXPECT_EQ(respawns->getCreatureRespawnPos(301), HexCoord(6, 4, 1)) << "of two reached, the higher id";
    // One step from checkpoint 40 but three from 41, so the lower id can now take over from the
    // higher one.
    moveTo(player, HexCoord(3, 4, 1));
    EXPECT_EQ(respawns->getCreatureRespawnPos(301), HexCoord(4, 4, 1));
    // Out of reach of all three checkpoints; the last one taken has to stay.
    moveTo(player, HexCoord(1, 9, 1));
    EXPECT_EQ(respawns->getCreatureRespawnPos(301), HexCoord(4, 4, 1)) << "walking away keeps it";
    EXPECT_EQ(respawns->getAllCreaturesCheckpoints().at(301), 40u);

    world.destroyCreature(301);
    drain();
    EXPECT_EQ(respawns->getCreatureRespawnPos(301), HexCoord(4, 4, 1)) << "outlives the creature";
    moveTo(player, HexCoord(6, 4, 1));
    // The new position is the cell of checkpoint 41, which would have replaced 40 if moves of this
    // creature still counted.
    EXPECT_EQ(respawns->getAllCreaturesCheckpoints().at(301), 40u) << "no longer followed";
}

} // namespace
