/*
 * Checks the item record and the library that builds items. The first tests use free-standing
 * items and show that setting a stack size also rescales the weight and raises events that depend
 * on where the item is. Later ones create items through the library and check the containers,
 * abilities and custom sprites that come with them. Events are drained before they are read, and
 * log output is captured where its text or its absence matters.
 */
#include "ItemWorldFixture.h"

#include "events/HexEvent.h"
#include "graphics/CustomizedSpriteHandler.h"
#include "graphics/PaletteLibrary.h"

#include <gtest/gtest.h>

using namespace item_world;
using flat_world::EventRecorder;

namespace {

// Gives the item tests a suite name of their own on top of the shared fixture.
class HexItemTest : public ItemWorldTest {};

} // namespace

TEST_F(HexItemTest, StackSizeRescalesTheWeightByTheWeightOfOneUnit) {
    HexItem item(5000);
    item.setProperty(HexItem::WEIGHT, 10);
    item.setProperty(HexItem::CURRENT_STACK_SIZE, 3);
    // Set again because a stack change can alter the weight; the next step must start from exactly
    // 10 for 3 units.
    item.setProperty(HexItem::WEIGHT, 10);
    item.setProperty(HexItem::CURRENT_STACK_SIZE, 2);
    EXPECT_EQ(item.getProperty(HexItem::WEIGHT), 6) << "10 / 3 truncated, times 2";
    item.setProperty(HexItem::CURRENT_STACK_SIZE, 3);
    // The remainder lost earlier does not come back: 6 / 2 is 3 per unit, times 3 gives 9, not the
    // original 10.
    EXPECT_EQ(item.getProperty(HexItem::WEIGHT), 9);

    // From a stack of 0 the unit weight is the definition's.
    HexItem logs(5001);
    // The type must be set first, because it leads to the definition that supplies the unit
    // weight.
    logs.setProperty(HexItem::TYPE, static_cast<int32_t>(itemType("wood_log")));
    logs.setProperty(HexItem::CURRENT_STACK_SIZE, 0);
    logs.setProperty(HexItem::CURRENT_STACK_SIZE, 4);
    // A stack of 0 offers nothing to divide by, so the definition's 20 per log is used: 4 * 20 =
    // 80.
    EXPECT_EQ(logs.getProperty(HexItem::WEIGHT), 80);
}

TEST_F(HexItemTest, EverySetIsAnnouncedAndStackChangesNameTheirPlace) {
    EventRecorder events({HexEvent::ITEM_UPDATE_PROPERTY_EVENT, HexEvent::ITEM_STACK_UPDATE_ON_CONTAINER_EVENT,
                          HexEvent::ITEM_STACK_UPDATE_ON_TERRAIN_EVENT});
    HexItem item(5000);
    // Gives the item a known stack of 1 before recording counts, so the old size reported later is
    // certain.
    item.setProperty(HexItem::CURRENT_STACK_SIZE, 1);
    drain();
    events.take();

    item.setProperty(HexItem::GRAPHICS, 0); // unchanged, still announced
    // Changing the place raises none of the recorded events; it only decides which stack event
    // follows.
    item.setPos(1200, 3);
    item.setProperty(HexItem::CURRENT_STACK_SIZE, 1);
    item.setPos(HexCoord(2, 3, 1));
    item.setProperty(HexItem::CURRENT_STACK_SIZE, 2);
    drain();
    const std::vector<flat_world::Recorded> seen = events.take();
    // One event for the graphics, then three for each of the two stack changes: stack size, weight
    // and place, 1 + 3 + 3 = 7.
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[0].event->getValue<uint32_t>(HexEvent::ITEM_PROPERTY_TYPE), HexItem::GRAPHICS);
    EXPECT_EQ(seen[1].event->getValue<uint32_t>(HexEvent::ITEM_PROPERTY_TYPE), HexItem::CURRENT_STACK_SIZE);
    EXPECT_EQ(seen[2].event->getValue<uint32_t>(HexEvent::ITEM_PROPERTY_TYPE), HexItem::WEIGHT);
    ASSERT_EQ(seen[3].type, HexEvent::ITEM_STACK_UPDATE_ON_CONTAINER_EVENT);
    EXPECT_EQ(seen[3].event->getValue<uint64_t>(HexEvent::CONTAINER_ID), 1200u);
    // The size was set from 1 to 1, and the container is still told, with equal old and new
    // values.
    EXPECT_EQ(seen[3].event->getValue<int32_t>(HexEvent::OLD_STACK_SIZE), 1);
    EXPECT_EQ(seen[3].event->getValue<int32_t>(HexEvent::STACK_SIZE), 1);
    // The item has since moved to the terrain, so the same kind of change now reports a position
    // instead of a container.
    ASSERT_EQ(seen[6].type, HexEvent::ITEM_STACK_UPDATE_ON_TERRAIN_EVENT);
    EXPECT_EQ(seen[6].event->getValue<HexCoord>(HexEvent::POS), HexCoord(2, 3, 1));
    EXPECT_EQ(seen[6].event->getValue<int32_t>(HexEvent::STACK_SIZE), 2);
}

TEST_F(HexItemTest, RecordKeepsAbilitiesAndPlaces) {
    HexItem item(5000);
    item.setAllAbilities({7, 8, 7});
    item.removeAbility(7);
    // One call removes only the first match, so the second 7 stays and the order of the rest is
    // kept.
    EXPECT_EQ(item.getAbilities(), (std::vector<uint64_t>{8, 7}));
    // Removing an ability the item does not have changes nothing.
    item.removeAbility(99);
    EXPECT_EQ(item.getAbilities(), (std::vector<uint64_t>{8, 7}));
    EXPECT_TRUE(item.isAbility(8));

    // Each kind of place keeps its fields; only the location type tells which is current.
    item.setPos(HexCoord(1, 2, 3));
    item.setPos(1001, 4);
    EXPECT_EQ(item.getLocationType(), HexItem::ON_CONTAINER);
    // The old terrain position survives the move into a container, so callers must check the
    // location type before trusting either place.
    EXPECT_EQ(item.getPosTerrain(), HexCoord(1, 2, 3));

    // A container id from another id space is reported, and still recorded.
    testing::internal::CaptureStdout();
    // 1000000000 is the last id accepted silently; the next one up is reported.
    item.setPos(1000000000, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    item.setPos(1000000001, 2);
    const std::string out = testing::internal::GetCapturedStdout();
    // Finding the text at position 0 makes this a prefix test, so any output after that line is
    // tolerated.
    EXPECT_EQ(out.rfind("HexItem:setPos:221 (1000) container_id: 1000000001 \n", 0), 0u) << out;
    EXPECT_EQ(item.getPosContainerId(), 1000000001u);

    const HexItem* invalid = HexItem::getInvalidItem();
    EXPECT_EQ(invalid->getId(), 203u);
    EXPECT_EQ(invalid->getProperty(HexItem::VALID), 0);
    EXPECT_EQ(invalid->getProperty(HexItem::CURRENT_STACK_SIZE), 1);
    EXPECT_EQ(invalid->getPosContainerId(), 0u);
    // A newly made invalid item must match the shared one in every property.
    EXPECT_EQ(HexItem::makeInvalidItem()->getAllProperties(), invalid->getAllProperties());

    // A container id is read back with its sign, as the 32-bit slot holds it.
    item.setAllProperties({});
    HexItem::Properties values{};
    // The container size property doubles as the container id, which is why a raw value is planted
    // here.
    values[HexItem::CONTAINER_SIZE] = -5;
    HexItem wide(5001, values);
    // The sign is extended to 64 bits, so -5 reads back as 2^64 - 5 and not as the 32-bit value
    // 4294967291.
    EXPECT_EQ(wide.getContainerId(), static_cast<uint64_t>(-5));
}

TEST_F(HexItemTest, MakeItemGivesContainersAndAbilitiesAndNeverFails) {
    // Resets the id counters, so the first container made below can be expected to get exactly
    // 1000.
    HexIdMaker::getInstance()->clearClassIds();
    EventRecorder events({HexEvent::ITEM_UPDATE_PROPERTY_EVENT, HexEvent::ABILITY_ITEM_ADD_EVENT});
    HexItemLibrary* library = HexItemLibrary::getInstance();

    std::unique_ptr<HexItem> sword = library->makeItem(&world, itemType("copper_sword"), true);
    drain();
    std::vector<flat_world::Recorded> seen = events.take();
    // Only the container size is announced during creation; the type is set on the item without an
    // event of its own.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].event->getValue<uint32_t>(HexEvent::ITEM_PROPERTY_TYPE), HexItem::CONTAINER_SIZE);
    // A sword holds nothing, so its container id is 0.
    EXPECT_EQ(sword->getProperty(HexItem::CONTAINER_SIZE), 0);
    EXPECT_EQ(sword->getProperty(HexItem::TYPE), static_cast<int32_t>(itemType("copper_sword")));
    EXPECT_GT(sword->getId(), 1000u);

    std::unique_ptr<HexItem> bag = library->makeItem(&world, itemType("leather_bag"), false);
    // The sword and the bag have already drawn item ids, yet the first container still starts at
    // 1000.
    EXPECT_EQ(bag->getContainerId(), 1000u) << "container ids come from their own counter";
    HexContainer* inside = containers->getContainer(bag->getContainerId());
    EXPECT_EQ(inside->getNumSlots(), 6);
    EXPECT_EQ(inside->getOwnerItem(), bag->getId());
    // Slot 5 is the last of the six, so the slot types reach the end of the container.
    EXPECT_EQ(inside->getSlotType(5), HexContainer::GENERIC_SLOT);

    // A defence bonus travels as an ability instance of the item.
    testing::internal::CaptureStdout();
    // Output from creating the shield is captured only to keep it out of the test log.
    std::unique_ptr<HexItem> shield = library->makeItem(&world, itemType("wooden_shield"), false);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(shield->getAbilities().size(), 1u);
    EXPECT_TRUE(world.isAbility(shield->getAbilities()[0]));
    drain();
    events.take();

    testing::internal::CaptureStdout();
    // No item type has id 0. The library logs an error but still returns an item, so callers never
    // receive a null pointer.
    std::unique_ptr<HexItem> nothing = library->makeItem(&world, 0, true);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("HexItemLibrary:makeItem:503 (1000) Error. Invalid item_id requested to be created item_id: 0 \n",
                        0),
              0u)
        << out;
    // Unlike the shared invalid item, this one is marked valid; only its type of 0 tells that the
    // request failed.
    EXPECT_EQ(nothing->getProperty(HexItem::VALID), 1);
    EXPECT_EQ(nothing->getProperty(HexItem::TYPE), 0);
    EXPECT_EQ(nothing->getProperty(HexItem::CURRENT_STACK_SIZE), 1);
    EXPECT_TRUE(nothing->getAbilities().empty());
}

TEST_F(HexItemTest, ItemsOfATypeWithAPaletteSetAreRecolouredOnRequest) {
    std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
    // argv points into the string above, which therefore has to outlive the call to initialize.
    char* argv[] = {executable.data()};
    PaletteLibrary::getInstance()->initialize(1, argv);
    // Stops the test here if the palettes were not loaded, since the later checks would mean
    // nothing.
    ASSERT_NE(PaletteLibrary::getInstance()->getPaletteSetId("alpaca"), 0u);
    // A separate library instance receives the two test types, not the one returned by
    // getInstance.
    HexItemLibrary library;
    const uint64_t dyed = library.defineItem("dyed_wool", {{"PALETTE_SET", "alpaca"}});
    const uint64_t plain = library.defineItem("plain_wool", {});
    ASSERT_NE(library.getItemPaletteSetId(dyed), 0u);

    const uint64_t first = library.makeItem(&world, dyed, true)->getProperty(HexItem::GRAPHICS);
    const uint64_t second = library.makeItem(&world, dyed, true)->getProperty(HexItem::GRAPHICS);
    EXPECT_NE(first, 0u);
    // Two items of one dyed type must get different sprites, so a sprite is not shared by type.
    EXPECT_NE(first, second);
    // The item that carried this sprite was a temporary and is already gone, yet the world's
    // handler still knows the sprite.
    EXPECT_TRUE(world.getCustomizedSpriteHandler()->isCustomSprite(first));
    // Recolouring needs both the request and a palette set: the dyed type without the request and
    // the plain type with it both keep graphics 0.
    EXPECT_EQ(library.makeItem(&world, dyed, false)->getProperty(HexItem::GRAPHICS), 0);
    EXPECT_EQ(library.makeItem(&world, plain, true)->getProperty(HexItem::GRAPHICS), 0);
}
