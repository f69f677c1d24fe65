/*
 * Checks what a creature leaves on its cell and what stays with it when its death event is
 * handled. Each test adds a creature with its own inventory and stomach containers, fills them
 * through the item helpers, posts the death event and drains the queue. It then compares the slots
 * of the corpse with those the creature still holds. Item ids are noted before the death, because
 * the items themselves must move and not be replaced by equal ones.
 */
#include "../items/ShippedLootAndCrafting.h"

#include "creatures/HexCreature.h"
#include "creatures/HexLootManager.h"
#include "events/HexEvent.h"
#include "graphics/CustomizedSpriteHandler.h"
#include "graphics/SpriteManager.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

using namespace item_world;

namespace {

class HexLootManagerTest : public ItemWorldTest {
protected:
    // The loot and crafting definitions go in before the base set-up runs, so they are there from
    // its first step on.
    void SetUp() override {
        shipped::loadLootAndCrafting();
        ItemWorldTest::SetUp();
    }

    // A dead-to-be creature with an inventory of `slots` and a stomach of 2.
    HexCreature* addVictim(uint64_t id, const HexCoord& pos, const std::string& corpse, uint64_t loot,
                           int32_t slots = 5) {
        // Value-initialised, so a property not named below starts at zero.
        HexCreature::Properties values{};
        values[HexCreature::VALID] = 1;
        values[HexCreature::ALIVE] = 1;
        // Alive and fed, so the server neither kills it nor makes it hungry.
        values[HexCreature::MAX_HEALTH] = 1;
        values[HexCreature::CURRENT_HEALTH] = 1;
        values[HexCreature::MAX_NUTRITION] = 1;
        values[HexCreature::CURRENT_NUTRITION] = 1;
        // Stamina enough to carry everything a test puts in its inventory.
        values[HexCreature::MAX_STAMINA] = 100000;
        values[HexCreature::CURRENT_STAMINA] = 100000;
        // Zero stands for no corpse at all. A caller asks for that with an empty name, which must
        // not reach the type lookup.
        values[HexCreature::CORPSE] = corpse.empty() ? 0 : static_cast<int32_t>(itemType(corpse));
        values[HexCreature::LOOT] = static_cast<int32_t>(loot);
        values[HexCreature::ORIENTATION] = 4;
        // Both containers are made anew for each victim, so slots read after one death cannot hold
        // items of another.
        values[HexCreature::INVENTORY_ID] = static_cast<int32_t>(addContainer(slots));
        values[HexCreature::STOMACH_ID] = static_cast<int32_t>(addContainer(2));
        world.addCreature(std::make_unique<HexCreature>(id, values));
        world.setCreature(id, pos);
        drain();
        return world.getCreature(id);
    }
    uint64_t inventoryOf(const HexCreature* creature) {
        return static_cast<uint64_t>(creature->getProperty(HexCreature::INVENTORY_ID, flat_world::EFFECTIVE));
    }
    uint64_t stomachOf(const HexCreature* creature) {
        return static_cast<uint64_t>(creature->getProperty(HexCreature::STOMACH_ID, flat_world::EFFECTIVE));
    }
    // Only posts the event; nothing is written to the creature's health or ALIVE here. The drain
    // makes the corpse and the moved items visible to the caller at once.
    void die(uint64_t id) {
        EventHandler::addEvent(HexEvent::makeDeathEvent(id));
        drain();
    }
    // The corpse lying at pos (the one item there), or null.
    HexItem* corpseAt(const HexCoord& pos) {
        // Null also covers a cell with two or more items, so a non-null result proves that the
        // corpse lies there alone.
        const HexColumn::ItemList& items = itemsAt(pos);
        return items.size() == 1 ? world.getItem(items[0]) : nullptr;
    }
    std::vector<uint64_t> slotsOf(uint64_t containerId) { return container(containerId)->getAllSlots(); }
    std::string typeName(uint64_t itemId) {
        return HexItemLibrary::getInstance()->getItemName(world.getItem(itemId)->getProperty(HexItem::TYPE));
    }
};

} // namespace

TEST_F(HexLootManagerTest, AMonsterLeavesItsInventoryThenItsLootThenItsStomachInItsCorpse) {
    HexLootLibrary* loots = HexLootLibrary::getInstance();
    // Id 0 means the name is unknown. The library is a singleton that can outlive this test, so
    // the loot is defined only when it is not there yet, for instance when the test is repeated in
    // one process.
    const uint64_t loot = loots->getLootId("t_death_leather") != 0
                              ? loots->getLootId("t_death_leather")
                              : loots->defineLoot("t_death_leather", {{"LOOT", "leather, 1"}});
    const HexCoord cell(6, 6, 1);
    HexCreature* goblin = addVictim(600, cell, "goblin_corpse", loot);
    // Slots 1 and 4 of the inventory stay empty on purpose. The items from slots 0, 2 and 3 must
    // close up into slots 0, 1 and 2 of the corpse.
    const uint64_t sword = makeIn("copper_sword", inventoryOf(goblin), 0)->getId();
    const uint64_t bread = makeIn("bread", inventoryOf(goblin), 2, 3)->getId();
    const uint64_t apple = makeIn("apple", inventoryOf(goblin), 3)->getId();
    // Placed in the second stomach slot, yet expected in slot 4 of the corpse: three inventory
    // items and one piece of loot come before it.
    const uint64_t meat = makeIn("raw_meat", stomachOf(goblin), 1)->getId();

    die(600);
    HexItem* corpse = corpseAt(cell);
    ASSERT_NE(corpse, nullptr);
    EXPECT_EQ(typeName(corpse->getId()), "goblin_corpse");
    // The 4 is the orientation addVictim gives the creature, so the corpse takes it over.
    EXPECT_EQ(corpse->getProperty(HexItem::ORIENTATION), 4);
    const std::vector<uint64_t> inside = slotsOf(corpse->getContainerId());
    ASSERT_EQ(inside.size(), 10u);
    EXPECT_EQ(inside[0], sword);
    EXPECT_EQ(inside[1], bread);
    EXPECT_EQ(stackOf(world.getItem(bread)), 3) << "a lost stack moves whole";
    EXPECT_EQ(inside[2], apple);
    ASSERT_NE(inside[3], 0u);
    EXPECT_EQ(typeName(inside[3]), "leather");
    EXPECT_EQ(inside[4], meat);
    EXPECT_EQ(inside[5], 0u);
    EXPECT_EQ(slotsOf(inventoryOf(goblin)), std::vector<uint64_t>(5, 0));
    EXPECT_EQ(slotsOf(stomachOf(goblin)), std::vector<uint64_t>(2, 0));
}

TEST_F(HexLootManagerTest, AMainCreatureLosesOneDrawnSlotAndItsContainerItems) {
    // Several seeds let the draw fall on different slots. The cell depends on the seed as well,
    // running from q 2 to q 8, so every corpse lies alone and corpseAt can find it.
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u}) {
        const uint64_t id = 700 + seed;
        const HexCoord cell(static_cast<int32_t>(seed) + 1, 3, 1);
        HexCreature* player = addVictim(id, cell, "human_corpse", 0);
        // This event is what sets the player apart from the goblin above, whose whole inventory
        // went into its corpse.
        EventHandler::addEvent(HexEvent::makeMainCreatureCreatedEvent(id));
        drain();
        const uint64_t inventory = inventoryOf(player);
        const uint64_t sword = makeIn("copper_sword", inventory, 0)->getId();
        const uint64_t bread = makeIn("bread", inventory, 1)->getId();
        HexItem* bag = makeIn("leather_bag", inventory, 2);
        const uint64_t inBag = makeIn("apple", bag->getContainerId(), 0)->getId();
        const uint64_t apple = makeIn("apple", inventory, 3)->getId();
        const std::vector<uint64_t> before = slotsOf(inventory);

        // Draws the slot ahead of time, then seeds again so that the death sees the same sequence.
        // The forecast holds only while the first draw made during the death is this one, from 0
        // to 4 for the five slots.
        HexRandom::seed(seed);
        const uint32_t lucky = HexRandom::getUniformUint(0, 4);
        HexRandom::seed(seed);
        die(id);
        HexItem* corpse = corpseAt(cell);
        ASSERT_NE(corpse, nullptr);
        std::vector<uint64_t> expected;
        for (uint32_t slot = 0; slot < 5; ++slot) {
            // With lucky 0 the corpse gets the sword and the bag. With lucky 2 it gets the bag
            // once, not twice, and with lucky 4, an empty slot, the bag alone.
            if (before[slot] != 0 && (slot == lucky || before[slot] == bag->getId())) expected.push_back(before[slot]);
        }
        // Pads with empty slots up to the ten of a human corpse, so the comparison also proves
        // that nothing else went in.
        expected.resize(10, 0);
        EXPECT_EQ(slotsOf(corpse->getContainerId()), expected) << "seed " << seed << " lucky " << lucky;
        EXPECT_EQ(container(bag->getContainerId())->getItemOnSlot(0), inBag) << "the bag keeps its contents";
        for (uint64_t item : {sword, bread, apple}) {
            const bool lost = std::find(expected.begin(), expected.end(), item) != expected.end();
            // Compares two truth values: an item is still in the inventory exactly when it is not
            // among the lost ones.
            EXPECT_EQ(world.getItem(item)->getPosContainerId() == inventory, !lost) << seed;
        }
    }
}

TEST_F(HexLootManagerTest, AFullCorpseKeepsTheRestWithTheCreatureAndNoCorpseLeavesNothing) {
    const HexCoord cell(9, 9, 1);
    // A quiver as corpse: two slots.
    HexCreature* small = addVictim(800, cell, "quiver", HexLootLibrary::getInstance()->getLootId("alpaca_loot"));
    std::vector<uint64_t> carried;
    // Five apples for two corpse slots: the first two fill it, so neither the loot nor the
    // stomach's meat finds room.
    for (int32_t slot = 0; slot < 5; ++slot) carried.push_back(makeIn("apple", inventoryOf(small), slot)->getId());
    const uint64_t meat = makeIn("raw_meat", stomachOf(small), 0)->getId();
    die(800);
    HexItem* corpse = corpseAt(cell);
    ASSERT_NE(corpse, nullptr);
    EXPECT_EQ(slotsOf(corpse->getContainerId()), (std::vector<uint64_t>{carried[0], carried[1]}));
    // What does not fit keeps its own slot; the remaining apples do not move up to the front.
    EXPECT_EQ(slotsOf(inventoryOf(small)), (std::vector<uint64_t>{0, 0, carried[2], carried[3], carried[4]}));
    EXPECT_EQ(container(stomachOf(small))->getItemOnSlot(0), meat);

    // No corpse: nothing on the cell, everything stays with the creature.
    const HexCoord other(11, 9, 1);
    // The empty name makes the CORPSE property 0. The loot id is set all the same, to show that
    // loot does not drop on the cell by itself.
    HexCreature* ghost = addVictim(801, other, "", HexLootLibrary::getInstance()->getLootId("alpaca_loot"));
    const uint64_t kept = makeIn("apple", inventoryOf(ghost), 0)->getId();
    die(801);
    EXPECT_TRUE(itemsAt(other).empty());
    EXPECT_EQ(container(inventoryOf(ghost))->getItemOnSlot(0), kept);

    // A corpse type without a container lies empty.
    const HexCoord third(13, 9, 1);
    HexCreature* alpaca = addVictim(802, third, "skeleton_corpse", HexLootLibrary::getInstance()->getLootId("alpaca_loot"));
    const uint64_t stays = makeIn("apple", inventoryOf(alpaca), 0)->getId();
    die(802);
    ASSERT_NE(corpseAt(third), nullptr);
    // Container id 0 means the corpse holds nothing, so the apple has nowhere to go and stays.
    EXPECT_EQ(corpseAt(third)->getContainerId(), 0u);
    EXPECT_EQ(container(inventoryOf(alpaca))->getItemOnSlot(0), stays);
}

TEST_F(HexLootManagerTest, ARecolouredCreatureLeavesACorpseInTheSameColours) {
    CustomizedSpriteHandler* sprites = world.getCustomizedSpriteHandler();
    ASSERT_NE(sprites, nullptr);
    const std::vector<Color> colors = {Color{10, 20, 30, 255}, Color{40, 50, 60, 255}};
    // A unique id keeps the custom sprite from clashing with a graphics id already in use.
    const uint64_t creatureSprite = SpriteManager::getInstance()->getUniqueGraphicsId();
    sprites->addCustomSpriteDefinition(creatureSprite, 5, colors);
    const HexCoord cell(4, 12, 1);
    HexCreature* creature = addVictim(900, cell, "goblin_corpse", 0);
    creature->setProperty(HexCreature::GRAPHICS_ID, static_cast<int32_t>(creatureSprite), flat_world::EFFECTIVE);
    // The plain sprite of the corpse type has to be read from the library, since the corpse itself
    // will carry a different, custom id.
    const int32_t corpseSprite = HexItemLibrary::getInstance()->getItemTypeProperties(itemType("goblin_corpse"))[HexItem::GRAPHICS];
    die(900);
    HexItem* corpse = corpseAt(cell);
    ASSERT_NE(corpse, nullptr);
    const uint64_t graphics = static_cast<uint64_t>(corpse->getProperty(HexItem::GRAPHICS));
    // Sharing the creature's sprite would be wrong, as that one is built on base 5. The corpse
    // needs a definition of its own, with its type's sprite as base and the creature's colours.
    EXPECT_NE(graphics, creatureSprite);
    ASSERT_TRUE(sprites->isCustomSprite(graphics));
    const CustomizedSpriteHandler::CustomSpriteDefinition definition = sprites->getCustomSpriteDefinition(graphics);
    EXPECT_EQ(definition.baseId, static_cast<uint64_t>(corpseSprite));
    EXPECT_EQ(definition.colors, colors);
}
