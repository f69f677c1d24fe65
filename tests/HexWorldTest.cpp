/*
 * Exercises a HexWorld from construction to log-out: which managers it builds and in what order,
 * how it looks up creatures, items, abilities and brains, and how it creates, moves, kills and
 * erases them. Tests call the world directly, then have the shared EventHandler process its queue
 * and compare the resulting events, registries, terrain tiles or captured output. Delayed erasure
 * is driven by hand, by moving the TickHandler's tick and posting a matching tick event. Because
 * the event and tick handlers are shared by the whole process, each test resets the event queue
 * before and after itself. The last test drops the fixture and runs worker threads against the
 * locked look-ups.
 */
#include "HexWorld.h"
#include "TestPaths.h"

#include "TemporaryFolder.h"
#include "TickHandler.h"
#include "abilities/HexAbility.h"
#include "behavior/HexCreatureBrain.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/ShippedCreatureTypes.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/PaletteLibrary.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "terrain/HexTerrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// The 75 manager classes in declaration order.
// clang-format off
const std::vector<std::string_view> DECLARATION_ORDER = {
    "HexTerrain", "HexProximityDetector", "HexEffectManager", "HexCityItemClaimTracker", "HexCityInhabitantTracker",
    "HexCityManager", "HexCityTaskDirector", "HexCityTileTracker", "HexCreatureTaskDirector",
    "HexCombatExperienceManager", "HexCombatHandler", "HexContainerManager", "HexCraftingManager", "HexDoorManager",
    "HexExperienceManager", "HexExperienceStatTracker", "HexInventoryTracker", "HexItemLootManager",
    "HexItemMovementHandler", "HexItemTargetManager", "HexCreatureTargetManager", "HexItemTileManager",
    "HexItemUseHandler", "HexLookManager", "HexLootManager", "HexMainCreatureManager", "HexSpawnManager",
    "HexPathThreader", "HexPlantManager", "HexPopulationManager", "HexSpecialFunctionManager",
    "HexCreatureMovementHandler", "HexCreatureHealthManager", "HexCreatureNutritionManager",
    "HexDamageOverTimeManager", "HexCreatureMasterManager", "HexItemCreatorManager", "HexActiveWeaponManager",
    "HexCreatureStatManager", "HexBlockedStatIconManager", "HexLevelDiceManager", "HexDiceRollManager",
    "HexCreatureStomachManager", "HexAbilityManager", "RemoteCreatureHandler", "HexTileLootManager",
    "HexTileActionManager", "HexTileRespawnManager", "HexJobManager", "HexChatManager", "HexDebugManager",
    "HexTaskManager", "HexCreatureControlManager", "HexGlobalPathFinder", "HexGlobalPathFinderProfiler",
    "HexGlobalPathThreader", "HexTaskLogger", "SaveFileHandler", "HexBlueprintFileHandler", "CustomizedSpriteHandler",
    "HexLadderManager", "HexRopeManager", "HexFarmPlotManager", "HexRespawnManager", "HexBloodManager",
    "HexCreatureConstraintEnforcer", "HexCreaturePathMoveManager", "HexCreaturePathLogger", "HexTaskItemClaimManager",
    "HexCityCreatureCounter", "HexMinimapMarkerManager", "HexExploredMap", "HexAbilityShortcutManager",
    "HexTrainingScoreManager", "HexStatusEffectDescriptionManager", "SpriteOverlapManager"};
// clang-format on

// The construction order: the first 15 on both roles, the rest on a server.
const std::vector<std::string_view> CONSTRUCTION_ORDER = {
    "HexTerrain", "HexEffectManager", "HexContainerManager", "HexItemMovementHandler", "HexItemTileManager",
    "HexLookManager", "HexCreatureControlManager", "HexMinimapMarkerManager", "HexExploredMap",
    "HexAbilityShortcutManager", "HexTrainingScoreManager", "SpriteOverlapManager", "HexStatusEffectDescriptionManager",
    "HexDiceRollManager", "HexCreatureMasterManager",
    // server only
    "SaveFileHandler", "HexBlueprintFileHandler", "HexCityManager", "HexCityTileTracker", "HexSpawnManager",
    "HexExperienceManager", "HexExperienceStatTracker", "HexCombatExperienceManager", "HexItemCreatorManager",
    "HexCombatHandler", "HexPathThreader", "HexProximityDetector", "HexPlantManager", "HexInventoryTracker",
    "HexItemLootManager", "HexItemTargetManager", "HexCreatureTargetManager", "HexItemUseHandler", "HexLootManager",
    "HexDoorManager", "HexMainCreatureManager", "HexSpecialFunctionManager", "HexCraftingManager",
    "HexCreatureMovementHandler", "HexCreatureHealthManager", "HexCreatureNutritionManager", "HexDamageOverTimeManager",
    "HexActiveWeaponManager", "HexCreatureStatManager", "HexBlockedStatIconManager", "HexLevelDiceManager",
    "HexCreatureStomachManager", "HexAbilityManager", "RemoteCreatureHandler", "HexTileLootManager",
    "HexTileRespawnManager", "HexCityItemClaimTracker", "HexCityInhabitantTracker", "HexCityTaskDirector",
    "HexCreatureTaskDirector", "HexJobManager", "HexChatManager", "HexDebugManager", "HexTaskManager",
    "HexPopulationManager", "HexGlobalPathFinder", "HexGlobalPathFinderProfiler", "HexGlobalPathThreader",
    "HexTaskLogger", "CustomizedSpriteHandler", "HexLadderManager", "HexRopeManager", "HexFarmPlotManager",
    "HexRespawnManager", "HexBloodManager", "HexCreatureConstraintEnforcer", "HexCreaturePathMoveManager",
    "HexCreaturePathLogger", "HexTaskItemClaimManager", "HexCityCreatureCounter", "HexTileActionManager"};
// Must equal the number of names before the "server only" marker above. The client test cuts
// CONSTRUCTION_ORDER at this index, so a manager added to the shared part needs this raised too.
constexpr std::size_t CLIENT_MANAGERS = 15;

// A valid, living creature with 1 health: a server kills one created without health.
std::unique_ptr<HexCreature> livingCreature(uint64_t id) {
    auto creature = std::make_unique<HexCreature>(id);
    // Starts from the creature's own values, so everything but the two health entries stays as the
    // constructor left it.
    HexCreature::Properties values = creature->getAllProperties(EFFECTIVE);
    values[HexCreature::MAX_HEALTH] = 1;
    values[HexCreature::CURRENT_HEALTH] = 1;
    // Both the base and the effective set receive the same values, so the two agree on the health
    // from the start.
    creature->setAllProperties(values, HexCreature::BASE_PROPERTIES);
    creature->setAllProperties(values, EFFECTIVE);
    return creature;
}

// Records the events of the given kinds as (kind, id field) in posting order.
class EventLog {
public:
    // The defaulted comparison lets EXPECT_EQ check a whole vector of entries at once, which
    // covers kind, id, order and count together.
    struct Entry {
        HexEvent::EventType type;
        uint64_t id;
        bool operator==(const Entry&) const = default;
    };

    // Takes pairs of an event kind and the data key under which that kind carries its id. The
    // callbacks capture this, so a log has to stay where it was constructed for as long as it is
    // subscribed.
    explicit EventLog(std::vector<std::pair<HexEvent::EventType, HexEvent::DataType>> kinds) {
        for (auto [type, key] : kinds) {
            // One subscription per kind, with type and key captured by value so that each callback
            // keeps its own pair after the loop has moved on. All callbacks append to the same
            // vector, which is what preserves the order between different kinds.
            subscriptions.push_back(EventHandler::subscribeToEvent(
                type,
                [this, type, key](HexEvent* event) {
                    entries.push_back({type, event->getValue<uint64_t>(key)});
                },
                "HexWorldTest:" + std::to_string(__LINE__)));
        }
    }
    // Dispatches whatever is still queued, then hands out the entries and leaves the log empty, so
    // the next drain reports only what came afterwards. Entries recorded by an earlier
    // processEvents call, such as one inside runTick, are part of the result too.
    std::vector<Entry> drain() {
        EventHandler::getInstance()->processEvents();
        return std::exchange(entries, {});
    }

private:
    std::vector<Entry> entries;
    // Declared after entries and therefore destroyed before it, so the subscription handles go
    // before the vector their callbacks write to.
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};

// GoogleTest constructs the fixture, and with it the world member, before SetUp, and destroys it
// after TearDown. Locals of a test body are thus gone by the time the world releases what it still
// owns, while the world's constructor has already run when SetUp resets the event handler.
class HexWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        // The starting point for the tick arithmetic below: something erased with the delay of
        // 1000 ticks right after SetUp is due at 6000.
        TickHandler::getInstance()->setTick(5000);
    }
    void TearDown() override { EventHandler::getInstance()->reset(); }

    // Moves the game tick to t and dispatches its tick event, as the main loop does.
    static void runTick(uint32_t t) {
        // The tick is set before the event is dispatched, so a handler that asks the TickHandler
        // sees the same t the event carries. Everything else waiting in the queue is dispatched
        // along with it.
        TickHandler::getInstance()->setTick(t);
        EventHandler::addEvent(HexEvent::makeTickEvent(t));
        EventHandler::getInstance()->processEvents();
    }

    // Reduces an expected order to the managers this world really holds. With order {A, B, C} and
    // filled slots {C, A} the result is {A, C}. A comparison with getConstructionOrder therefore
    // checks sequence and duplicates, while a slot left empty drops out of both sides.
    static std::vector<std::string_view> filledInOrder(const std::vector<std::string_view>& order,
                                                       const HexWorld& world) {
        std::set<std::string_view> filled;
        for (const HexWorld::ManagerSlot& slot : world.getManagerSlots()) {
            if (slot.filled) {
                filled.insert(slot.className);
            }
        }
        std::vector<std::string_view> result;
        std::copy_if(order.begin(), order.end(), std::back_inserter(result),
                     [&](std::string_view name) { return filled.count(name) != 0; });
        return result;
    }

    // A server world, as the second argument says, of size 16 and without program arguments. It
    // starts uninitialized: a test that needs terrain or managers has to call
    // initializeWithoutEvents itself, and several below deliberately do without.
    HexWorld world{16, true, "test_world", 0, nullptr};
};

TEST_F(HexWorldTest, DeclaresEverySlotInOrderAndBuildsNothingUntilInitialized) {
    std::vector<std::string_view> declared;
    for (const HexWorld::ManagerSlot& slot : world.getManagerSlots()) {
        declared.push_back(slot.className);
        EXPECT_FALSE(slot.filled) << slot.className;
    }
    EXPECT_EQ(declared, DECLARATION_ORDER);
    // Before initialization the getters answer null instead of failing, so a caller has to expect
    // null from them.
    EXPECT_EQ(world.getTerrain(), nullptr);
    EXPECT_EQ(world.getDiceRollManager(), nullptr);
    EXPECT_EQ(world.getSaveVersion(), HEX_OWN_VERSION);
}

TEST_F(HexWorldTest, ServerBuildsItsManagersInOrder) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(world.initializeWithoutEvents(FLAT_TERRAIN));
    const std::string output = testing::internal::GetCapturedStdout();

    const std::vector<std::string_view> built = world.getConstructionOrder();
    // A manager built twice would appear twice on the left but once on the right, since the
    // expected list names each class a single time.
    EXPECT_EQ(built, filledInOrder(CONSTRUCTION_ORDER, world)) << "built out of order, or a slot filled twice";
    EXPECT_NE(world.getTerrain(), nullptr);
    EXPECT_NE(world.getDiceRollManager(), nullptr);
    EXPECT_NE(output.find("@progress 0.850 Spawning creatures\n"), std::string::npos) << output;
    // The single region start lies at the centre of the grid, 16 / 2 = 8 on both axes, at height 1
    // for flat terrain.
    EXPECT_EQ(world.getTerrain()->getRegionStarts(), (std::set<HexCoord>{HexCoord(8, 8, 1)}));
}

// Uses the same grid as the flat world, so the start column is again (8, 8), but the height is 32
// instead of 1. Code that assumes a start near the ground would break for blueprints.
TEST_F(HexWorldTest, BlueprintWorldStartsAtScaffoldingHeight) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(world.initializeWithoutEvents(BLUEPRINT_TERRAIN));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(world.getTerrain()->getRegionStarts(), (std::set<HexCoord>{HexCoord(8, 8, 32)}));
    EXPECT_EQ(world.getTerrainType(), BLUEPRINT_TERRAIN);
}

TEST_F(HexWorldTest, ClientBuildsOnlyTheSharedManagers) {
    // An empty name is accepted for a client, whereas a server with an empty name refuses to
    // initialize.
    HexWorld client(16, false, "", 0, nullptr);
    ASSERT_TRUE(client.initializeWithoutEvents(GENERATED_TERRAIN));
    const std::vector<std::string_view> shared(CONSTRUCTION_ORDER.begin(),
                                               CONSTRUCTION_ORDER.begin() + CLIENT_MANAGERS);
    EXPECT_EQ(client.getConstructionOrder(), filledInOrder(shared, client));
    // Filtering the full order as well shows that no server manager is filled: a HexCityManager
    // slot, for instance, would add a name to the left side that the right side lacks.
    EXPECT_EQ(filledInOrder(CONSTRUCTION_ORDER, client), filledInOrder(shared, client));
    EXPECT_NE(client.getTerrain(), nullptr);
    EXPECT_EQ(client.getCityManager(), nullptr);
    EXPECT_EQ(client.getSpawnManager(), nullptr);
    testing::internal::CaptureStdout();
    // The second phase prints nothing on a client, while a server reports its progress there.
    client.initializeWithEvents();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(HexWorldTest, InitializeWithEventsPreparesAServerWorld) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(world.initializeWithoutEvents(FLAT_TERRAIN));
    testing::internal::GetCapturedStdout();
    // A second capture separates the two phases, so the exact comparison below covers just what
    // initializeWithEvents prints.
    testing::internal::CaptureStdout();
    world.initializeWithEvents();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "@progress 0.900 Preparing world\n");
}

// Covers the constructor, setName and setWorldUid. A refused value leaves the previous one in
// place, which is why name and uid are read back after the failures.
TEST_F(HexWorldTest, NamesAndUidsThatAreNotOnePlainFolderNameAreRefused) {
    EXPECT_THROW(HexWorld(16, true, "../escape", 0, nullptr), std::runtime_error);
    EXPECT_THROW(world.setName("a/b"), std::runtime_error);
    EXPECT_THROW(world.setName(""), std::runtime_error);
    EXPECT_EQ(world.getName(), "test_world");
    world.setName("renamed");
    EXPECT_EQ(world.getName(), "renamed");
    EXPECT_THROW(world.setWorldUid(".."), std::runtime_error);
    EXPECT_EQ(world.getWorldUid(), "");
    // A world uid is exactly 100 letters a to z, as every new world gets.
    EXPECT_THROW(world.setWorldUid("uid-1234"), std::runtime_error);
    world.setWorldUid(std::string(100, 'w'));
    EXPECT_EQ(world.getWorldUid(), std::string(100, 'w'));

    // Construction succeeds with an empty name and the refusal comes at initialization, so code
    // that creates a server has to expect the exception from either step.
    HexWorld unnamedServer(16, true, "", 0, nullptr);
    EXPECT_THROW(unnamedServer.initializeWithoutEvents(FLAT_TERRAIN), std::runtime_error);
}

TEST_F(HexWorldTest, UnknownIdsGivePlaceholdersAndAnnounceTheMissExceptForZero) {
    EventLog log({{HexEvent::CREATURE_INVALID_EVENT, HexEvent::CREATURE_ID},
                  {HexEvent::ITEM_INVALID_EVENT, HexEvent::ITEM_ID},
                  {HexEvent::ABILITY_INVALID_EVENT, HexEvent::ABILITY_ID}});

    // Id zero stands for "none": the look-ups return the same kind of placeholder as for an
    // unknown id, but post no event, as the empty log shows.
    EXPECT_EQ(world.getCreature(0), HexCreature::getInvalidCreature());
    EXPECT_EQ(world.getItem(0), HexItem::getInvalidItem());
    EXPECT_EQ(world.getAbility(0)->getId(), HexWorld::INVALID_ABILITY_ID);
    EXPECT_TRUE(log.drain().empty());

    // From here on the ids are nonzero and unknown. getCreature and isCreature each announce the
    // miss, which gives the two entries for 7 expected at the end, and isItem announces 8.
    EXPECT_EQ(world.getCreature(7), HexCreature::getInvalidCreature());
    EXPECT_FALSE(world.isCreature(7));
    EXPECT_FALSE(world.isItem(8));
    HexAbility* placeholder = world.getAbility(9);
    // The ability placeholder points back at the world that was asked, so code holding it can
    // still call getWorld. The brain placeholder checked further down has no world at all.
    EXPECT_EQ(placeholder->getWorld(), &world);
    EXPECT_EQ(placeholder->getTypeId(), 0u);
    EXPECT_EQ(placeholder->getTargetType(), HexAbility::TARGET_SELF);
    EXPECT_FALSE(world.isAbility(9));
    EXPECT_EQ(world.getCreatureThreadSafe(7), HexCreature::getInvalidCreature());
    // Repeats an id and includes zero on purpose: the bulk look-up fills one result for each
    // position asked, without merging duplicates or skipping zero.
    const uint64_t unknown[] = {7, 0, 7};
    HexCreature* found[3] = {};
    world.getCreaturesThreadSafe(unknown, 3, found); // announces nothing either
    for (HexCreature* creature : found) {
        EXPECT_EQ(creature, HexCreature::getInvalidCreature());
    }
    EXPECT_EQ(world.getItemThreadSafe(8), HexItem::getInvalidItem());
    EXPECT_EQ(world.getBrain(7)->getWorld(), nullptr);
    using E = EventLog::Entry;
    // The thread-safe look-ups and getBrain add nothing here. They answer with placeholders
    // silently, so a caller that wants a miss announced has to use the plain look-ups.
    EXPECT_EQ(log.drain(), (std::vector<E>{{HexEvent::CREATURE_INVALID_EVENT, 7},
                                           {HexEvent::CREATURE_INVALID_EVENT, 7},
                                           {HexEvent::ITEM_INVALID_EVENT, 8},
                                           {HexEvent::ABILITY_INVALID_EVENT, 9}}));
}

// Guards against one placeholder being shared between worlds. If asking the second world
// redirected a common object, first would be left pointing at a world that no longer exists once
// the inner scope ends.
TEST_F(HexWorldTest, PlaceholderAbilityBelongsToTheWorldThatAsked) {
    HexAbility* first = world.getAbility(9);
    {
        HexWorld other(16, true, "other", 0, nullptr);
        EXPECT_EQ(other.getAbility(9)->getWorld(), &other);
    }
    EXPECT_EQ(world.getAbility(9), first);
    EXPECT_EQ(first->getWorld(), &world);
}

TEST_F(HexWorldTest, AbilityLookUpsFollowEveryAdditionReplacementAndErasure) {
    // An ability that records what the world answers for its own id while it is destroyed.
    struct Recording : HexAbility {
        Recording(HexWorld* world, uint64_t id, std::vector<HexAbility*>* seen)
            : HexAbility(world, 1, HexAbility::TARGET_SELF, HexAbility::NO_GROUP, 0, id), seen(seen) {}
        // Runs before the HexAbility destructor, so getWorld and getId still work. The answer
        // reveals whether the world updated its table before it let the old ability go.
        ~Recording() override { seen->push_back(getWorld()->getAbility(getId())); }
        std::vector<HexAbility*>* seen;
    };
    EventLog log({{HexEvent::ABILITY_INVALID_EVENT, HexEvent::ABILITY_ID}});
    // Outlives the test: the world destroys the abilities left after the test body.
    static std::vector<HexAbility*> seen;
    // The vector is static and keeps its contents when the test is repeated in one process, so the
    // counts below need it emptied first.
    seen.clear();
    // Hands ownership to the world and returns the plain pointer, taken before the move. The
    // pointer serves for identity checks and must not be dereferenced once the ability may have
    // been replaced or erased.
    const auto make = [&](uint64_t id) {
        auto ability = std::make_unique<Recording>(&world, id, &seen);
        HexAbility* raw = ability.get();
        world.addAbility(std::move(ability));
        return raw;
    };
    // Enough abilities that the table grows while they come.
    std::vector<HexAbility*> many;
    // Adds 200 abilities, stored so that id sits at index id - 800; 899 is therefore many[99],
    // which is looked up again at the end. The second loop checks that entries added before the
    // table grew are still found.
    for (uint64_t id = 800; id < 1000; ++id) many.push_back(make(id));
    for (uint64_t id = 800; id < 1000; ++id) EXPECT_EQ(world.getAbility(id), many[id - 800]) << id;

    HexAbility* first = make(700);
    EXPECT_EQ(world.getAbility(700), first);
    // Adding under an existing id replaces the ability and destroys the first one at once. From
    // here first is a stale pointer, and one destruction has been recorded.
    HexAbility* second = make(700);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], second) << "a replaced ability's own id already names its successor";
    EXPECT_EQ(world.getAbility(700), second);
    EXPECT_TRUE(log.drain().empty());

    // Both erasures are requested at tick 5000 and fall due at 6000. Until then the abilities stay
    // registered, which is why the destruction count does not move yet.
    world.eraseAbility(700);
    world.eraseAbility(900);
    runTick(5500);
    // A plain HexAbility, not a Recording one. The old 900 is destroyed by the replacement and
    // brings the count to 2, while the new one would leave no trace in seen.
    world.addAbility(std::make_unique<HexAbility>(&world, 1, HexAbility::TARGET_SELF, HexAbility::NO_GROUP, 0, 900));
    HexAbility* readded = world.getAbility(900); // re-added within the delay: its erasure is cancelled
    EXPECT_EQ(seen.size(), 2u) << "the replaced 900 went";
    // 700 is now due and goes, making the count 3. 900 had the same due tick but was added again
    // at 5500, so it stays.
    runTick(6000);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2]->getId(), HexWorld::INVALID_ABILITY_ID) << "an erased ability is no longer found while it goes";
    EXPECT_FALSE(world.isAbility(700));
    EXPECT_EQ(world.getAbility(700)->getId(), HexWorld::INVALID_ABILITY_ID);
    EXPECT_EQ(world.getAbility(900), readded);
    EXPECT_EQ(world.getAbility(899), many[99]);
    using E = EventLog::Entry;
    // One miss comes from the destructor of 700 asking for its own id, the other from the
    // getAbility call above. isAbility contributes none.
    EXPECT_EQ(log.drain(),
              (std::vector<E>{{HexEvent::ABILITY_INVALID_EVENT, 700}, {HexEvent::ABILITY_INVALID_EVENT, 700}}));
}

TEST_F(HexWorldTest, DestroyedCreatureIsErasedAThousandTicksLaterUnlessReAdded) {
    EventLog log({{HexEvent::CREATURE_CREATED_EVENT, HexEvent::CREATURE_ID},
                  {HexEvent::CREATURE_DESTROYED_EVENT, HexEvent::CREATURE_ID}});
    auto creature = std::make_unique<HexCreature>(100);
    // The creature names ability 500 before the world holds it. The link is by id, so the order of
    // the two additions does not matter here.
    creature->addBaseAbility(500);
    world.addCreature(std::move(creature));
    world.addAbility(std::make_unique<HexAbility>(&world, 1, HexAbility::TARGET_SELF, HexAbility::NO_GROUP, 0, 500));
    EXPECT_EQ(world.getCreature(100)->getHexWorld(), &world);

    // Requested at tick 5000, so the creature is due at 6000. The destroyed event is posted right
    // away, and listeners still find the creature registered when they handle it.
    world.destroyCreature(100);
    using E = EventLog::Entry;
    EXPECT_EQ(log.drain(),
              (std::vector<E>{{HexEvent::CREATURE_CREATED_EVENT, 100}, {HexEvent::CREATURE_DESTROYED_EVENT, 100}}));
    // One tick early, to pin the boundary: at 5999 the creature is present and at 6000 it is gone.
    runTick(5999);
    EXPECT_TRUE(world.isCreature(100)) << "still registered before its erasure";
    runTick(6000);
    // Reads the registry itself, because isCreature also answers false for a creature that is
    // registered but invalid.
    EXPECT_EQ(world.getAllCreatures().count(100), 0u);
    EXPECT_TRUE(world.isAbility(500)) << "base abilities go a further 1000 ticks later";
    // The abilities get their own delay, counted from the erasure of the creature: 6000 + 1000 =
    // 7000.
    runTick(7000);
    EXPECT_FALSE(world.isAbility(500));

    // Re-adding within the delay cancels the erasure.
    world.addCreature(std::make_unique<HexCreature>(101));
    // Requested at 7000 and due at 8000. The new creature added under the same id at 7500 must
    // survive that tick.
    world.destroyCreature(101);
    runTick(7500);
    world.addCreature(std::make_unique<HexCreature>(101));
    runTick(8000);
    EXPECT_TRUE(world.isCreature(101));

    // Destroying twice erases once, 1000 ticks after the second call.
    world.destroyCreature(101);
    runTick(8200);
    // The first request, made at 8000, would fall due at 9000. Asking again at 8200 moves the
    // erasure to 9200, so nothing may happen at 9000.
    world.destroyCreature(101);
    runTick(9000);
    EXPECT_TRUE(world.isCreature(101));
    runTick(9200);
    EXPECT_EQ(world.getAllCreatures().count(101), 0u);
}

TEST_F(HexWorldTest, ErasedItemIsInvalidAtOnceAndGoesWithItsAbilitiesLater) {
    EventLog log({{HexEvent::ITEM_DELETED_EVENT, HexEvent::ITEM_ID}});
    auto item = std::make_unique<HexItem>(200);
    item->addAbility(600);
    world.addItem(std::move(item));
    world.addAbility(std::make_unique<HexAbility>(&world, 1, HexAbility::TARGET_SELF, HexAbility::NO_GROUP, 0, 600));
    EXPECT_EQ(world.getItemFromAbility(600), 200u);

    // Unlike destroyCreature, which leaves the creature valid until it is erased, eraseItem
    // invalidates the item immediately. The object stays in the registry until 6000, so pointers
    // obtained earlier hold until then.
    world.eraseItem(200);
    EXPECT_EQ(log.drain(), (std::vector<EventLog::Entry>{{HexEvent::ITEM_DELETED_EVENT, 200}}));
    EXPECT_FALSE(world.isItem(200));
    EXPECT_EQ(world.getAllItems().count(200), 1u);
    runTick(6000);
    EXPECT_EQ(world.getAllItems().count(200), 0u);
    EXPECT_TRUE(world.isAbility(600));
    // The ability follows 1000 ticks after its item. With both gone, the reverse look-up from
    // ability to item falls back to 0.
    runTick(7000);
    EXPECT_FALSE(world.isAbility(600));
    EXPECT_EQ(world.getItemFromAbility(600), 0u);

    // Erasing an unknown item leaves the shared placeholder untouched.
    world.eraseItem(201);
    EXPECT_EQ(HexItem::getInvalidItem()->getProperty(HexItem::VALID), 0);
}

TEST_F(HexWorldTest, PositionUpdatesKeepTheTerrainInStep) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(world.initializeWithoutEvents(FLAT_TERRAIN));
    testing::internal::GetCapturedStdout();
    HexTerrain* terrain = world.getTerrain();
    // Needs a living creature, since a dead one is not put on a tile and the first check would
    // fail.
    world.addCreature(livingCreature(100));
    const HexCoord a(3, 3, 1), b(4, 3, 1);

    world.setCreature(100, a);
    // The queue is processed before the tiles are read, as in each step of this test, so that
    // handlers of the move have run.
    EventHandler::getInstance()->processEvents();
    EXPECT_EQ(terrain->getTile(a).getCreatures().count(100), 1u);
    EXPECT_EQ(world.getCreaturesInArea({a, b}).size(), 1u);

    // Marked dead before the move, so one call covers both halves of the rule: the old tile is
    // cleared, yet the new one stays empty.
    world.getCreature(100)->setProperty(HexCreature::ALIVE, 0, EFFECTIVE);
    world.setCreature(100, b);
    EventHandler::getInstance()->processEvents();
    EXPECT_EQ(terrain->getTile(a).getCreatures().count(100), 0u) << "taken off the old tile";
    EXPECT_EQ(terrain->getTile(b).getCreatures().count(100), 0u) << "a dead creature is not placed";
}

TEST_F(HexWorldTest, DeathOfAMainCreatureRemovesItWithoutDestroyingIt) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(world.initializeWithoutEvents(FLAT_TERRAIN));
    testing::internal::GetCapturedStdout();
    world.addCreature(std::make_unique<HexCreature>(100));
    world.addCreature(std::make_unique<HexCreature>(101));
    EventHandler::addEvent(HexEvent::makeMainCreatureCreatedEvent(100));
    // Subscribed after the additions, but events still in the queue reach it. The first drain
    // dispatches those, including the one that makes 100 a main creature, and drops what was
    // recorded.
    EventLog log({{HexEvent::CREATURE_REMOVED_EVENT, HexEvent::CREATURE_ID},
                  {HexEvent::CREATURE_DESTROYED_EVENT, HexEvent::CREATURE_ID}});
    log.drain();
    EXPECT_EQ(world.getMainCreatures(), std::set<uint64_t>{100});

    EventHandler::addEvent(HexEvent::makeDeathEvent(100));
    EventHandler::addEvent(HexEvent::makeDeathEvent(101));
    using E = EventLog::Entry;
    // Both deaths produce a removal, but only 101 is destroyed as well. Without a destroyed event
    // the main creature is not on its way to erasure.
    EXPECT_EQ(log.drain(), (std::vector<E>{{HexEvent::CREATURE_REMOVED_EVENT, 100},
                                           {HexEvent::CREATURE_REMOVED_EVENT, 101},
                                           {HexEvent::CREATURE_DESTROYED_EVENT, 101}}));
}

TEST_F(HexWorldTest, BrainChangesStartTheNewBrainAndForgetUnknownCreatures) {
    EventLog log({{HexEvent::CREATURE_BRAIN_START_REQUEST_EVENT, HexEvent::CREATURE_ID}});
    world.addCreature(std::make_unique<HexCreature>(100));

    testing::internal::CaptureStdout();
    world.changeCreatureBrain(100, 33);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(world.getCreature(100)->getProperty(HexCreature::BRAIN, EFFECTIVE), 33);
    EXPECT_EQ(world.getBrain(100)->getWorld(), &world);
    EXPECT_EQ(log.drain(), (std::vector<EventLog::Entry>{{HexEvent::CREATURE_BRAIN_START_REQUEST_EVENT, 100}}));

    // Brain id 0 means no brain: the existing one is dropped, the property is cleared and no start
    // request is posted.
    world.changeCreatureBrain(100, 0);
    EXPECT_EQ(world.getCreature(100)->getProperty(HexCreature::BRAIN, EFFECTIVE), 0);
    EXPECT_TRUE(world.getAllBrains().empty());
    EXPECT_TRUE(log.drain().empty());

    world.changeCreatureBrain(999, 33);
    EXPECT_TRUE(world.getAllBrains().empty()) << "no brain for a creature the world does not hold";
    // The unknown id resolves to the shared placeholder creature. Writing 33 into it would leak
    // into each later look-up of an unknown creature.
    EXPECT_EQ(HexCreature::getInvalidCreature()->getProperty(HexCreature::BRAIN, EFFECTIVE), 0);
}

TEST_F(HexWorldTest, CreatedCreatureIsRegisteredPlacedAndAnnounced) {
    // The types have to be loaded before the name look-up; the assertion treats 0 as a type that
    // was not found.
    loadShippedCreatureTypes();
    const uint64_t humanType = HexCreatureLibrary::getInstance()->getCreatureId("human");
    ASSERT_NE(humanType, 0u);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(world.initializeWithoutEvents(FLAT_TERRAIN));
    testing::internal::GetCapturedStdout();
    // Flushes the events left by initialization, so the log below starts with those of
    // createCreature.
    EventHandler::getInstance()->processEvents();
    EventLog log({{HexEvent::CUSTOMIZE_CREATURE_GRAPHICS_REQUEST_EVENT, HexEvent::CREATURE_ID},
                  {HexEvent::CREATURE_CREATED_EVENT, HexEvent::CREATURE_ID},
                  {HexEvent::CREATURE_UPDATE_POS_EVENT, HexEvent::CREATURE_ID},
                  {HexEvent::CREATURE_BRAIN_START_REQUEST_EVENT, HexEvent::CREATURE_ID},
                  {HexEvent::CREATURE_INFO_EVENT, HexEvent::CREATURE_ID}});
    std::vector<std::unique_ptr<HexEvent>> infos;
    // The log keeps just ids, so this second subscription copies whole info events to allow their
    // payload to be read after dispatch.
    auto infoSubscription = EventHandler::subscribeToEvent(
        HexEvent::CREATURE_INFO_EVENT,
        [&infos](HexEvent* event) { infos.push_back(std::make_unique<HexEvent>(*event)); }, "HexWorldTest:info");
    const HexCoord cell(5, 6, 1);

    const uint64_t id = world.createCreature(humanType, cell);
    HexCreature* creature = world.getCreature(id);
    ASSERT_TRUE(world.isCreature(id));
    EXPECT_EQ(creature->getProperty(HexCreature::TYPE, EFFECTIVE), static_cast<int32_t>(humanType));
    EXPECT_EQ(creature->getPos(), cell);
    EXPECT_NE(world.getContainerManager()->getContainer(
                  static_cast<uint64_t>(creature->getProperty(HexCreature::INVENTORY_ID, EFFECTIVE))),
              nullptr);
    // A human has no brain of its own: none is made or started.
    EXPECT_EQ(creature->getProperty(HexCreature::BRAIN, EFFECTIVE), 0);
    EXPECT_TRUE(world.getAllBrains().empty());

    using E = EventLog::Entry;
    // Fixes the order for listeners: the graphics request comes first, and the full info event
    // follows creation and placement. The brain start request is subscribed as well, so its
    // absence here is part of the check.
    EXPECT_EQ(log.drain(), (std::vector<E>{{HexEvent::CUSTOMIZE_CREATURE_GRAPHICS_REQUEST_EVENT, id},
                                           {HexEvent::CREATURE_CREATED_EVENT, id},
                                           {HexEvent::CREATURE_UPDATE_POS_EVENT, id},
                                           {HexEvent::CREATURE_INFO_EVENT, id}}));
    EXPECT_EQ(world.getTerrain()->getTile(cell).getCreatures().count(id), 1u) << "placed on the terrain";
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0]->getValue<HexCoord>(HexEvent::POS), cell);
    const auto sent = infos[0]->getValue<HexEvent::CreatureProperties>(HexEvent::CREATURE_PROPERTIES);
    EXPECT_EQ(sent[HexCreature::TYPE], static_cast<int32_t>(humanType));
    EXPECT_EQ(sent[HexCreature::VALID], 1);
    EXPECT_EQ(infos[0]->getValue<uint32_t>(HexEvent::CREATURE_PROPERTY_TYPE_TYPE),
              static_cast<uint32_t>(HexCreature::EFFECTIVE_PROPERTIES));
}

TEST_F(HexWorldTest, CreatingAnUnknownTypeRegistersAnInvalidCreatureOffTheTerrain) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(world.initializeWithoutEvents(FLAT_TERRAIN));
    testing::internal::GetCapturedStdout();
    EventHandler::getInstance()->processEvents();
    const HexCoord cell(2, 2, 1);

    testing::internal::CaptureStdout();
    // Type 0 still yields a fresh id and a registered creature. A caller cannot rely on a returned
    // id meaning success and has to ask isCreature.
    const uint64_t id = world.createCreature(0, cell);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Error. Invalid creature_type_id requested to be created"),
              std::string::npos);
    EventLog log({{HexEvent::CREATURE_INFO_EVENT, HexEvent::CREATURE_ID}});
    // The info event was queued by createCreature before the log existed and is delivered now,
    // because dispatch happens in drain.
    EXPECT_EQ(log.drain(), (std::vector<EventLog::Entry>{{HexEvent::CREATURE_INFO_EVENT, id}}));
    EXPECT_NE(world.getCreature(id), HexCreature::getInvalidCreature()) << "registered under its fresh id";
    // Registered is not the same as valid: getCreature returns the real object, while isCreature
    // answers false because of its validity.
    EXPECT_FALSE(world.isCreature(id));
    EXPECT_TRUE(world.getTerrain()->getTile(cell).getCreatures().empty());
}

TEST_F(HexWorldTest, LogOffTakesTheCreatureOutInOrder) {
    world.addCreature(std::make_unique<HexCreature>(100));
    world.getCreature(100)->setPos(HexCoord(2, 3, 1));
    EventHandler::getInstance()->processEvents();

    std::vector<HexEvent::EventType> kinds;
    HexCoord effectPos;
    // Starts at a value other than the expected 0, so the later check passes only if the event
    // really delivered the id.
    uint64_t effectCreature = 99;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    for (auto type : {HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_REMOVED_EVENT,
                      HexEvent::CREATURE_DESTROYED_EVENT, HexEvent::TRIGGER_EFFECT_EVENT}) {
        subscriptions.push_back(EventHandler::subscribeToEvent(
            type,
            [&, type](HexEvent* event) {
                kinds.push_back(type);
                if (type == HexEvent::TRIGGER_EFFECT_EVENT) {
                    effectPos = event->getValue<HexCoord>(HexEvent::POS);
                    effectCreature = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
                }
            },
            subscriptionLabel()));
    }
    world.logOffCreature(100);
    EventHandler::getInstance()->processEvents();
    // The creature's property update comes before its removal and destruction, and the effect
    // comes last.
    EXPECT_EQ(kinds, (std::vector<HexEvent::EventType>{
                         HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_REMOVED_EVENT,
                         HexEvent::CREATURE_DESTROYED_EVENT, HexEvent::TRIGGER_EFFECT_EVENT}));
    EXPECT_EQ(effectPos, HexCoord(2, 3, 1));
    // The effect carries the position the creature had but no creature id, so it does not depend
    // on a creature that is about to be erased.
    EXPECT_EQ(effectCreature, 0u);
    // Readable because the creature stays registered during the erasure delay; no tick has been
    // run since the log-off.
    EXPECT_EQ(world.getCreature(100)->getProperty(HexCreature::ALIVE, EFFECTIVE), 0);
}

TEST_F(HexWorldTest, PlayerGroupsNeedASaveHandlerAndUnknownPlayersStay) {
    // The world was not initialized and so has no save handler. Logging in or out through a
    // profile throws in that state, and the creature is left in the world.
    EXPECT_THROW(world.logInPlayerCreature("profile1"), std::runtime_error);
    world.addCreature(std::make_unique<HexCreature>(100));
    EXPECT_THROW(world.logOutPlayerCreature(100, "profile1"), std::runtime_error);
    EXPECT_TRUE(world.isCreature(100));

    testing::internal::CaptureStdout();
    world.disconnectPlayerCreature(100);
    // Compared as a whole, numbers included, so a change to that message has to be carried over to
    // this line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "HexWorld:disconnectPlayerCreature:847 (5000) creature_id: 100 No profile id found.\n");
    EXPECT_TRUE(world.isCreature(100));
    EXPECT_TRUE(world.isPlayerCreature(0)) << "nothing is controlled locally";
    EXPECT_FALSE(world.isPlayerCreature(100));
    EXPECT_TRUE(world.getPlayerCreatures().empty());
}

// A server world whose saved games live in a temporary "bin/../saves".
class HexWorldSaveFolderTest : public HexWorldTest {
protected:
    // The order of these three members matters: executable is built from folder, and argv points
    // into the buffer of executable, so each has to be initialized before the next. Worlds that
    // use the save folder are built in the tests with argv; the inherited world has none.
    TemporaryFolder folder;
    std::string executable = (folder.path() / "bin" / "quillmarsh").string();
    char* argv[1] = {executable.data()};

    std::filesystem::path saveFolder(const std::string& name) const {
        return folder.path() / "bin" / ".." / "saves" / name;
    }
};

TEST_F(HexWorldSaveFolderTest, BlueprintWorldNeverLoadsASavedGameOfItsName) {
    // An existing folder under the world's name makes it look as if there were a saved game to
    // load. The blueprint world has to ignore it and print the same single progress line as a new
    // world.
    std::filesystem::create_directories(saveFolder("bp"));
    HexWorld blueprint(8, true, "bp", 1, argv);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(blueprint.initializeWithoutEvents(BLUEPRINT_TERRAIN));
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(blueprint.initializeWithEvents());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "@progress 0.900 Preparing world\n");
}

TEST_F(HexWorldSaveFolderTest, LogOutNeverTakesOutAPlayerItCouldNotStoreAndLogInAnnouncesIt) {
    HexWorld server(8, true, "w", 1, argv);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(server.initializeWithoutEvents(FLAT_TERRAIN));
    testing::internal::GetCapturedStdout();
    server.addCreature(livingCreature(100));
    server.getCreature(100)->setPos(HexCoord(2, 3, 1));
    EventHandler::getInstance()->processEvents();

    // A uid that cannot name a player folder stores nothing and takes nothing out.
    EXPECT_THROW(server.logOutPlayerCreature(100, "../x"), std::runtime_error);
    EXPECT_EQ(server.getCreature(100)->getProperty(HexCreature::ALIVE, EFFECTIVE), 1);

    EventLog log({{HexEvent::CREATURE_REMOVED_EVENT, HexEvent::CREATURE_ID},
                  {HexEvent::CREATURE_DESTROYED_EVENT, HexEvent::CREATURE_ID},
                  {HexEvent::CREATURE_INFO_EVENT, HexEvent::CREATURE_ID}});
    using E = EventLog::Entry;
    // The player folder cannot be made (a file stands where its parent
    // folder belongs): the player stays in the world rather than being
    // erased with nothing stored.
    const std::string uid(100, 'p');
    std::filesystem::create_directories(saveFolder("w"));
    // The temporary stream is closed at the end of the statement, so the blocking file exists
    // before the log-out tries to create a folder beneath that path.
    std::ofstream(saveFolder("w") / "players") << "not a folder";
    testing::internal::CaptureStdout();
    // With a well-formed uid a storage failure is reported on stdout and not thrown. A caller that
    // has to know whether the player left must look at the creature or the events.
    server.logOutPlayerCreature(100, uid);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error. Could not store creatures"), std::string::npos) << out;
    EXPECT_EQ(log.drain(), std::vector<E>{});
    EXPECT_EQ(server.getCreature(100)->getProperty(HexCreature::ALIVE, EFFECTIVE), 1);

    // Log-in reads the stored group, makes room for the stored copy of a
    // creature still in the world and announces the player creature.
    std::filesystem::remove(saveFolder("w") / "players");
    std::filesystem::create_directories(saveFolder("w") / "players" / uid);
    // Empty files stand for a group without abilities, experience, containers or items, leaving
    // the creature as the only thing to restore.
    for (const char* file : {"abilities.txt", "experience_stats.txt", "containers.txt", "items.txt"})
        std::ofstream(saveFolder("w") / "players" / uid / file) << "";
    // The loop appends 87 more zeros to the first, giving 88 comma-separated values, used for both
    // the base and the active line of the creature.
    std::string zeros = "0";
    for (int i = 1; i < 88; ++i) zeros += ",0";
    std::ofstream(saveFolder("w") / "players" / uid / "creatures.txt")
        << "100\n{\n    base: " + zeros + "\n    active: " + zeros + "\n    pos: 0,0,0\n}\n";
    EXPECT_EQ(server.logInPlayerCreature(uid), 100u);
    // The copy still in the world is removed before the stored one is announced under the same id.
    // No destroyed event appears.
    EXPECT_EQ(log.drain(),
              (std::vector<E>{{HexEvent::CREATURE_REMOVED_EVENT, 100}, {HexEvent::CREATURE_INFO_EVENT, 100}}));
}

TEST_F(HexWorldTest, NearestTopWalkableCellOfAFlatWorld) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(world.initializeWithoutEvents(FLAT_TERRAIN));
    testing::internal::GetCapturedStdout();
    const HexCoord top = world.getTopWalkableCoord(HexCoord2d(4, 5));
    EXPECT_EQ(world.getNearestTopWalkableCoord(HexCoord2d(4, 5)), top);
    EXPECT_EQ(world.getGlobalCenter().q, 8);
    EXPECT_EQ(world.getGlobalCenter().r, 8);
    // A column off the grid finds the nearest column inside it.
    const HexCoord nearest = world.getNearestTopWalkableCoord(HexCoord2d(-1, 5));
    // The expected answer depends on whether the flat terrain offers a walkable cell. If it does,
    // the search has to end inside the grid; if not, the asked column comes back unchanged at
    // height 0, here (-1, 5, 0).
    if (world.getTerrain()->isTileWalkable(top)) {
        EXPECT_TRUE(world.getTerrain()->checkInBounds(HexCoord2d(nearest.q, nearest.r)));
    } else {
        EXPECT_EQ(nearest, HexCoord(-1, 5, 0));
    }
}

// Worker threads look creatures and items up while the main thread adds and
// erases them.
TEST(HexWorldThreadsTest, LockedLookUpsAreSafeWhileTheMainThreadChangesTheRegistries) {
    // A plain TEST has no fixture, so the shared event handler is reset and initialized by hand,
    // and reset again at the end.
    EventHandler::getInstance()->reset();
    EventHandler::getInstance()->initialize();
    HexWorld world(16, true, "threads", 0, nullptr);
    // Ids 1 to 8 are left alone by the main thread, so workers may dereference them at any time.
    for (uint64_t id = 1; id <= 8; ++id) {
        world.addCreature(std::make_unique<HexCreature>(id));
        world.addItem(std::make_unique<HexItem>(id));
    }

    std::atomic<bool> running{true};
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) {
        // w is captured by value, because the loop variable changes and ends while the threads
        // run. The rest is captured by reference, so the threads must be joined before those
        // locals go.
        workers.emplace_back([&, w] {
            uint64_t n = 0;
            while (running.load()) {
                // Cycles through 1 to 8: n = 7 gives 8 and n = 8 gives 1 again.
                const uint64_t stable = 1 + (n % 8);
                if (world.getCreatureThreadSafe(stable)->getId() != stable ||
                    world.getItemThreadSafe(stable)->getId() != stable) {
                    ++failures;
                }
                // Ids the main thread keeps adding and erasing: only the map is touched.
                if (world.getCreatureThreadSafe(1000 + (n + w) % 64) == nullptr ||
                    world.getItemThreadSafe(1000 + (n + w) % 64) == nullptr) {
                    ++failures;
                }
                // The same under one lock for many, in the order asked, the
                // placeholder for an id never added.
                const uint64_t ids[] = {stable, 1000 + (n + w) % 64, 5000};
                HexCreature* found[3] = {};
                world.getCreaturesThreadSafe(ids, 3, found);
                // found[1] belongs to a changing id, so it too is only checked for null, while the
                // stable id and the placeholder can be compared fully.
                if (found[0]->getId() != stable || found[1] == nullptr ||
                    found[2] != HexCreature::getInvalidCreature()) {
                    ++failures;
                }
                ++n;
            }
        });
    }
    // Each of the 200 rounds inserts 64 creatures and 64 items and takes them out again, so the
    // maps keep changing while the workers read.
    for (int round = 0; round < 200; ++round) {
        for (uint64_t id = 1000; id < 1064; ++id) {
            world.addCreature(std::make_unique<HexCreature>(id));
            world.addItem(std::make_unique<HexItem>(id));
        }
        for (uint64_t id = 1000; id < 1064; ++id) {
            world.eraseCreature(nullptr, id);
            world.eraseItemDelayed(nullptr, id);
        }
    }
    // The flag ends the worker loops, and the join makes sure that no thread still uses the world
    // or the counter when they are read or destroyed.
    running = false;
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EventHandler::getInstance()->reset();
}

} // namespace
