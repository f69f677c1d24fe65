/*
 * Spawns loot tables onto cells and into container items with a seeded random generator, and
 * checks what appears, where, and how many random numbers were used. Tables are defined by name in
 * the process-wide library and so outlive the test that made them. To predict a result a test
 * seeds the generator, repeats the draws that spawning will make, seeds again with the same number
 * and then spawns; replaying the seed afterwards counts the draws. Two further tests break items
 * through the loot manager and check the colours passed on to new items.
 */
#include "ShippedLootAndCrafting.h"

#include "creatures/HexCreature.h"
#include "graphics/CustomizedSpriteHandler.h"
#include "graphics/SpriteManager.h"
#include "events/HexEvent.h"
#include "items/HexInventoryTracker.h"
#include "items/HexItemLootManager.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

using namespace item_world;
using flat_world::EventRecorder;

namespace {

class HexLootSpawningTest : public ItemWorldTest {
protected:
    void SetUp() override {
        shipped::loadLootAndCrafting();
        ItemWorldTest::SetUp();
    }
    // A loot table of the process-wide library under a name of this test.
    static uint64_t define(const std::string& name, const HexFileLoader::Entries& entries) {
        HexLootLibrary* loots = HexLootLibrary::getInstance();
        // The library outlives a test, so a name defined before returns its id and the entries
        // passed are ignored. A name must therefore stand for the same entries wherever it is
        // used, as t_threat_0 does in two of the threat cases.
        if (uint64_t id = loots->getLootId(name); id != 0) return id;
        return loots->defineLoot(name, entries);
    }
    static HexLootLibrary* loots() { return HexLootLibrary::getInstance(); }
    std::vector<std::string> typesAt(const HexCoord& pos) {
        std::vector<std::string> names;
        for (uint64_t id : itemsAt(pos)) {
            names.push_back(HexItemLibrary::getInstance()->getItemName(
                static_cast<uint64_t>(world.getItem(id)->getProperty(HexItem::TYPE))));
        }
        return names;
    }
    // The next raw draw of the generator, to compare how far it has moved.
    static uint32_t nextDraw() { return static_cast<uint32_t>(HexRandom::getGenerator()()); }
    // Whether exactly `draws` draws were made since the generator was seeded with seed.
    static ::testing::AssertionResult drewSince(uint32_t seed, int draws) {
        // The next number is taken before the generator is seeded again, then compared with the
        // one after the given number of draws: for 5 draws, the sixth number from the seed. Raw
        // numbers are counted, so the expected counts rest on each start, chance or orientation
        // using one. The check itself leaves the generator changed, so a test seeds anew before it
        // measures again.
        const uint32_t actual = nextDraw();
        HexRandom::seed(seed);
        for (int i = 0; i < draws; ++i) nextDraw();
        if (actual == nextDraw()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "not " << draws << " draws since seeding with " << seed;
    }

    const HexCoord centre{8, 8, 1};
};

} // namespace

TEST_F(HexLootSpawningTest, EntriesFireFromADrawnStartAndTheDrawCountIsFixed) {
    const uint64_t both = define("t_both", {{"LOOT", "apple, 1"}, {"LOOT", "bread, 1"}});
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        const HexCoord pos(2 + static_cast<int32_t>(seed), 3, 1);
        HexRandom::seed(seed);
        // The start index is the first draw of spawnLoot; it is read ahead here and the seed is
        // then set back so that the call draws the same one.
        const int32_t start = HexRandom::getUniformInt(0, 1);
        HexRandom::seed(seed);
        loots()->spawnLoot(both, pos, 0, nullptr, &world, false, 1.0);
        // Entries run from the start index and wrap round, so start 1 gives bread, then apple.
        const std::vector<std::string> expected =
            start == 0 ? std::vector<std::string>{"apple", "bread"} : std::vector<std::string>{"bread", "apple"};
        EXPECT_EQ(typesAt(pos), expected) << seed;
        // start, and per entry: chance, orientation.
        EXPECT_TRUE(drewSince(seed, 5)) << seed;
    }

    // Exclusive: only the entry at the start index.
    int apples = 0;
    for (uint32_t seed = 10; seed < 30; ++seed) {
        // Gives twenty different cells: seed 13 goes to (14, 10, 1) and seed 14 to (1, 11, 1).
        const HexCoord pos(static_cast<int32_t>(seed % 14) + 1, 10 + static_cast<int32_t>(seed / 14), 1);
        HexRandom::seed(seed);
        loots()->spawnLoot(both, pos, 0, nullptr, &world, true, 1.0);
        ASSERT_EQ(typesAt(pos).size(), 1u) << seed;
        apples += typesAt(pos)[0] == "apple";
        EXPECT_TRUE(drewSince(seed, 3)) << "start, chance, orientation";
    }
    EXPECT_GT(apples, 0);
    EXPECT_LT(apples, 20);

    // Three entries that never fire still take their chance draws.
    const uint64_t never = define("t_never", {{"LOOT", "apple, 0"}, {"LOOT", "bread, 0"}, {"LOOT", "arrow, 0"}});
    HexRandom::seed(42);
    loots()->spawnLoot(never, centre, 0, nullptr, &world, false, 1.0);
    EXPECT_TRUE(itemsAt(centre).empty());
    // One start and three chances; no orientation is drawn when no item is made.
    EXPECT_TRUE(drewSince(42, 4));

    // An unknown loot spawns nothing and draws nothing.
    HexRandom::seed(43);
    loots()->spawnLoot(0, centre, 0, nullptr, &world, false, 1.0);
    loots()->spawnLoot(9999, centre, 0, nullptr, &world, false, 1.0);
    EXPECT_TRUE(drewSince(43, 0));
}

TEST_F(HexLootSpawningTest, StackSizesAreDrawnUpToTheMaximum) {
    const uint64_t arrows = define("t_arrows", {{"LOOT", "arrow, 20, 1"}});
    HexRandom::seed(7);
    // Repeats the draws for the single entry in their order: start, which uses a number even with
    // one choice, chance, orientation, and last the stack size. Entries with a largest stack of 1
    // skip that last draw, which is why a lone apple costs three numbers in all.
    HexRandom::getUniformInt(0, 0);
    HexRandom::getUniformDouble(0, 1);
    HexRandom::getUniformInt(0, 5);
    const int32_t expected = HexRandom::getUniformInt(1, 20);
    HexRandom::seed(7);
    loots()->spawnLoot(arrows, centre, 0, nullptr, &world, false, 1.0);
    ASSERT_EQ(itemsAt(centre).size(), 1u);
    EXPECT_EQ(stackOf(world.getItem(itemsAt(centre)[0])), expected);
}

TEST_F(HexLootSpawningTest, MinimumThreatLevelIsAPercentageOfTheSpotsThreat) {
    struct Case {
        int minimum;
        double threat;
        bool spawns;
    };
    // The minimum counts as hundredths of the threat: 50 asks for 0.5, so 0.49 fails, and 101 is
    // more than a threat of 1.0 can meet. A minimum of 0 still asks for a threat of at least 0, so
    // -0.1 fails.
    const std::vector<Case> cases = {
        {0, 0.0, true}, {50, 0.5, true}, {50, 0.49, false}, {0, -0.1, false}, {100, 1.0, true}, {101, 1.0, false},
    };
    int column = 1;
    for (const Case& c : cases) {
        const uint64_t loot =
            define("t_threat_" + std::to_string(c.minimum),
                   {{"LOOT", "apple, 1"}, {"MIN_THREAT_LEVEL", std::to_string(c.minimum)}});
        const HexCoord pos(column++, 2, 1);
        HexRandom::seed(5);
        loots()->spawnLoot(loot, pos, 0, nullptr, &world, false, c.threat);
        EXPECT_EQ(itemsAt(pos).size(), c.spawns ? 1u : 0u) << c.minimum << " at " << c.threat;
        EXPECT_TRUE(drewSince(5, c.spawns ? 3 : 0)) << "a gated loot draws nothing";

        // The container form is gated the same way.
        HexItem* quiver = makeOn("quiver", HexCoord(column, 12, 1));
        // Takes the id of the quiver item, not of its container. The draws don't matter with a
        // chance of 1, so no seed is set.
        loots()->spawnLoot(loot, quiver->getId(), &world, false, c.threat);
        EXPECT_EQ(container(quiver->getContainerId())->getItemOnSlot(0) != 0, c.spawns) << c.minimum;
    }
}

TEST_F(HexLootSpawningTest, SpreadScattersOnTheSameLevelOrFallsBackToThePosition) {
    const uint64_t scattered = define("t_spread", {{"LOOT", "apple, 1"}, {"SPREAD", "3"}});
    bool moved = false;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        HexRandom::seed(seed);
        loots()->spawnLoot(scattered, centre, 0, nullptr, &world, false, 1.0);
    }
    int count = 0;
    // The area searched reaches 4 cells, one more than the spread of 3. An item one step too far
    // is thus found and fails the distance check, and one further away leaves the count below 40.
    for (const HexCoord& cell : HexCoord::generateAreaCoords(4, centre)) {
        for (uint64_t id : itemsAt(cell)) {
            ++count;
            EXPECT_LE(cell.getDistance2d(centre), 3) << cell.toStr() << " item " << id;
            moved = moved || cell != centre;
        }
    }
    EXPECT_EQ(count, 40);
    EXPECT_TRUE(moved);

    // Up in the air nothing around is walkable: everything lands on the position.
    const HexCoord high(8, 8, 6);
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        HexRandom::seed(seed);
        loots()->spawnLoot(scattered, high, 0, nullptr, &world, false, 1.0);
    }
    EXPECT_EQ(itemsAt(high).size(), 10u);

    // With given cells each item lands on one of them.
    const uint64_t single = define("t_single", {{"LOOT", "bread, 1"}});
    const std::set<HexCoord> cells = {HexCoord(1, 14, 1), HexCoord(2, 14, 1)};
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        HexRandom::seed(seed);
        loots()->spawnLoot(single, HexCoord(14, 14, 1), 0, &cells, &world, false, 1.0);
    }
    EXPECT_EQ(itemsAt(HexCoord(1, 14, 1)).size() + itemsAt(HexCoord(2, 14, 1)).size(), 10u);
    EXPECT_TRUE(itemsAt(HexCoord(14, 14, 1)).empty());
}

TEST_F(HexLootSpawningTest, ContainerFormFillsFreeSlotsInOrderAndNestedLootsFollow) {
    const uint64_t three = define("t_three", {{"LOOT", "apple, 1"}, {"LOOT", "bread, 1"}, {"LOOT", "arrow, 1"}});
    HexItem* quiver = makeOn("quiver", centre);
    HexRandom::seed(3);
    const int32_t start = HexRandom::getUniformInt(0, 2);
    HexRandom::seed(3);
    loots()->spawnLoot(three, quiver->getId(), &world, false, 1.0);
    const std::vector<std::string> order = {"apple", "bread", "arrow"};
    HexContainer* slots = container(quiver->getContainerId());
    // The quiver has two slots for three entries. Slot 0 holds the entry at the start index and
    // slot 1 the next, wrapping round: start 2 gives arrow, then apple, and bread finds no room.
    for (int32_t slot = 0; slot < 2; ++slot) {
        const uint64_t id = slots->getItemOnSlot(slot);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(HexItemLibrary::getInstance()->getItemName(world.getItem(id)->getProperty(HexItem::TYPE)),
                  order[static_cast<size_t>((start + slot) % 3)]);
    }
    // Start, two entries (chance and orientation each), then the third's
    // chance: no room, and the call ends.
    EXPECT_TRUE(drewSince(3, 6));

    // A nested loot goes into the item its entry made; an item without a
    // container takes nothing; a nested name that names nothing is skipped.
    const uint64_t nested = define("t_nested", {{"LOOT_LOOT", "t_three, 1, leather_bag"},
                                                {"LOOT_LOOT", "t_three, 1, apple"},
                                                {"LOOT_LOOT", "no_such_table, 1, NONE"}});
    HexRandom::seed(9);
    loots()->spawnLoot(nested, HexCoord(3, 3, 1), 0, nullptr, &world, false, 1.0);
    const std::vector<std::string> onGround = typesAt(HexCoord(3, 3, 1));
    // The bag and the apple. The apple's table is dropped rather than scattered on the cell, and
    // the third entry makes nothing, having neither an item nor a known table.
    ASSERT_EQ(onGround.size(), 2u);
    for (uint64_t id : itemsAt(HexCoord(3, 3, 1))) {
        const HexItem* made = world.getItem(id);
        if (made->getContainerId() == 0) continue;
        int filled = 0;
        for (uint64_t inside : container(made->getContainerId())->getAllSlots()) filled += inside != 0;
        EXPECT_EQ(filled, 3) << "the bag holds the nested loot";
    }

    // Without a container of its own the container form does nothing and draws nothing.
    HexItem* apple = makeOn("apple", HexCoord(4, 4, 1));
    HexRandom::seed(11);
    loots()->spawnLoot(three, apple->getId(), &world, false, 1.0);
    EXPECT_TRUE(drewSince(11, 0));
}

TEST_F(HexLootSpawningTest, ALootThatNamesItselfStopsAtTheDepthLimitWithOneLine) {
    // t_loop names t_loop_back before that exists, which works because nested names are looked up
    // when the loot is spawned.
    const uint64_t looping = define("t_loop", {{"LOOT", "apple, 1"}, {"LOOT_LOOT", "t_loop_back, 1, NONE"}});
    define("t_loop_back", {{"LOOT_LOOT", "t_loop, 1, NONE"}});
    testing::internal::CaptureStdout();
    loots()->spawnLoot(looping, centre, 0, nullptr, &world, false, 1.0);
    const std::string out = testing::internal::GetCapturedStdout();
    // Levels 1, 3 and so on up to 15 are t_loop and drop an apple each, 8 in all. Level 16 is
    // t_loop_back, which still runs but may not go one deeper, so its name is in the message.
    EXPECT_EQ(out, "Error. Loot t_loop_back nests more than 16 levels deep; its nested loot is not spawned.\n");
    // Every second level makes an apple.
    EXPECT_EQ(itemsAt(centre).size(), static_cast<size_t>(HexLootLibrary::MAX_NESTING_DEPTH / 2));

    // The container form too, with a table that puts itself into a new bag.
    const uint64_t bags = define("t_bags", {{"LOOT_LOOT", "t_bags, 1, leather_bag"}});
    HexItem* chest = makeOn("wooden_chest", HexCoord(3, 8, 1));
    testing::internal::CaptureStdout();
    loots()->spawnLoot(bags, chest->getId(), &world, false, 1.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error. Loot t_bags nests more than 16 levels deep; its nested loot is not spawned.\n");
}

TEST_F(HexLootSpawningTest, BreakingAnItemInACarriedBagDropsItsLootAtTheCarrier) {
    const uint64_t loot = define("t_break", {{"LOOT", "bread, 1"}, {"EFFECT", "dust_puff"}});
    HexCreature* carrier = addCreature(500, HexCoord(6, 6, 1));
    const uint64_t inventory = addContainer(2);
    container(inventory)->setCreatureOwner(500);
    carrier->setProperty(HexCreature::INVENTORY_ID, static_cast<int32_t>(inventory), HexCreature::BASE_PROPERTIES);
    carrier->setProperty(HexCreature::INVENTORY_ID, static_cast<int32_t>(inventory), flat_world::EFFECTIVE);
    // Stamina enough to carry the bag, so only the loot lands on the ground.
    for (auto layer : {HexCreature::BASE_PROPERTIES, flat_world::EFFECTIVE}) {
        carrier->setProperty(HexCreature::MAX_STAMINA, 100000, layer);
        carrier->setProperty(HexCreature::CURRENT_STAMINA, 100000, layer);
    }
    drain();
    // The tracker is told of the carrier by a direct call, once the inventory is set and before
    // anything goes into it.
    world.getInventoryTracker()->processCreatureCreatedEvent(HexEvent::makeCreatureCreatedEvent(500).get());
    // The apple lies two containers deep, in a bag in the inventory, so its place is found by
    // following the owners up to creature 500.
    HexItem* bag = makeIn("leather_bag", inventory, 0);
    HexItem* apple = makeIn("apple", bag->getContainerId(), 0);
    drain();
    EventRecorder effects({HexEvent::TRIGGER_EFFECT_EVENT, HexEvent::ITEM_DELETED_EVENT});

    // The bread goes to the carrier's cell and not into the slot the apple leaves free.
    world.getItemLootManager()->lootItem(apple->getId(), loot);
    drain();
    EXPECT_EQ(typesAt(HexCoord(6, 6, 1)), std::vector<std::string>{"bread"});
    EXPECT_EQ(container(bag->getContainerId())->getItemOnSlot(0), 0u);
    const std::vector<flat_world::Recorded> posted = effects.take();
    ASSERT_EQ(posted.size(), 2u);
    // The effect is posted before the deletion of the apple, and at the cell where the bread
    // lands.
    EXPECT_EQ(posted[0].type, HexEvent::TRIGGER_EFFECT_EVENT);
    EXPECT_EQ(posted[0].event->getValue<HexCoord>(HexEvent::POS), HexCoord(6, 6, 1));
    EXPECT_EQ(posted[0].event->getValue<uint64_t>(HexEvent::EFFECT_ID),
              HexVisualEffectLibrary::getInstance()->getVisualEffectId("dust_puff"));
    EXPECT_EQ(posted[1].event->getValue<uint64_t>(HexEvent::ITEM_ID), apple->getId());

    // On the ground the loot lands on the item's own cell.
    HexItem* chest = makeOn("wooden_chest", HexCoord(9, 3, 1));
    world.getItemLootManager()->lootItem(chest->getId(), loots()->getLootId("broken_chest"));
    drain();
    EXPECT_EQ(typesAt(HexCoord(9, 3, 1)), std::vector<std::string>{"wood_log"});

    // An item lying nowhere is left alone.
    HexItem* loose = make("apple");
    testing::internal::CaptureStdout();
    world.getItemLootManager()->lootItem(loose->getId(), loot);
    drain();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Item lies nowhere to be looted."), std::string::npos);
    EXPECT_TRUE(world.isItem(loose->getId()));
    // The default coordinate is checked as well, so an item without a place doesn't drop its loot
    // there.
    EXPECT_TRUE(itemsAt(HexCoord()).empty());
}

TEST_F(HexLootSpawningTest, ACustomizableLootCopiesTheColoursOfARecolouredSource) {
    CustomizedSpriteHandler* sprites = world.getCustomizedSpriteHandler();
    const std::vector<Color> colors = {Color{9, 8, 7, 255}};
    const uint64_t source = SpriteManager::getInstance()->getUniqueGraphicsId();
    sprites->addCustomSpriteDefinition(source, 3, colors);
    const uint64_t dyed = define("t_dyed", {{"LOOT", "apple, 1"}, {"CUSTOMIZE", "1"}});
    const uint64_t plain = define("t_plain", {{"LOOT", "apple, 1"}});
    const int32_t appleSprite = HexItemLibrary::getInstance()->getItemTypeProperties(itemType("apple"))[HexItem::GRAPHICS];

    struct Case {
        const char* what;
        uint64_t loot;
        uint64_t source;
        bool copied;
    };
    // Colours pass on when the table is customizable and the source is a custom sprite. A source
    // of 0 stands for none and an ordinary sprite id has no colours to copy, so the last three
    // cases keep the plain sprite.
    const std::vector<Case> cases = {
        {"customizable, recoloured source", dyed, source, true},
        {"customizable, plain source", dyed, static_cast<uint64_t>(appleSprite), false},
        {"customizable, no source", dyed, 0, false},
        {"not customizable", plain, source, false},
    };
    int32_t column = 1;
    for (const Case& c : cases) {
        const HexCoord pos(column++, 6, 1);
        loots()->spawnLoot(c.loot, pos, c.source, nullptr, &world, false, 1.0);
        ASSERT_EQ(itemsAt(pos).size(), 1u) << c.what;
        const uint64_t graphics = static_cast<uint64_t>(world.getItem(itemsAt(pos)[0])->getProperty(HexItem::GRAPHICS));
        EXPECT_EQ(sprites->isCustomSprite(graphics), c.copied) << c.what;
        if (c.copied) {
            EXPECT_EQ(sprites->getCustomSpriteDefinition(graphics).colors, colors);
            // The colours come from the source, the base sprite from the apple's own type.
            EXPECT_EQ(sprites->getCustomSpriteDefinition(graphics).baseId, static_cast<uint64_t>(appleSprite));
        } else {
            EXPECT_EQ(graphics, static_cast<uint64_t>(appleSprite)) << c.what;
        }
    }
}
