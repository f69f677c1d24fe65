// The two decay kinds on a flat world with the shipped items: when an item
// decays, where its replacement goes, what it takes along, and that nothing
// the old item held is lost with it.
#include "../items/ItemWorldFixture.h"
#include "abilities/DecayAbility.h"
#include "abilities/DecayOnTerrainAbility.h"
#include "graphics/CustomizedSpriteHandler.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace item_world;

// Tests attach a decay ability to an item, drain so that it learns the item, and then run to the
// ticks around the deadline. Erased items are still read through their old pointers, so the tests
// rely on the world keeping the object for a while after it stops being valid.
class DecayAbilityTest : public ItemWorldTest {
protected:
    // A decay ability of the kind on the item; it learns the item on the next drain.
    template <typename Kind>
    Kind* decayOn(HexItem* item, const std::string& decayTo, int32_t time) {
        // Both kinds share this constructor. An empty decayTo becomes type 0, which means the item
        // is erased with no replacement.
        auto made = std::make_unique<Kind>(&world, 1, HexAbility::TARGET_NONE, HexAbility::NO_GROUP, 0, 0,
                                           decayTo.empty() ? 0 : itemType(decayTo), static_cast<uint32_t>(time));
        // The world takes ownership in the next line, so the plain pointer has to be fetched
        // before the move.
        Kind* raw = made.get();
        world.addAbility(std::move(made));
        item->addAbility(raw->getId());
        return raw;
    }
    static bool valid(const HexItem* item) { return item->getProperty(HexItem::VALID) == 1; }
    // at() throws on an index past the end of the stack, so a missing item fails the test instead
    // of reading stray memory.
    HexItem* itemAt(const HexCoord& pos, std::size_t index) { return world.getItem(itemsAt(pos).at(index)); }
    static uint64_t typeOf(const HexItem* item) { return static_cast<uint64_t>(item->getProperty(HexItem::TYPE)); }
};

TEST_F(DecayAbilityTest, TheReplacementTakesTheOldItemsPlaceInItsStackAfterTheTime) {
    makeOn("leather", ground);
    HexItem* log = makeOn("wood_log", ground);
    makeOn("apple", ground);
    // Set so that the check on the stone can show the orientation being carried over to the
    // replacement.
    log->setProperty(HexItem::ORIENTATION, 4);
    decayOn<DecayAbility>(log, "sharp_stone", 10);
    drain();

    // The ability learned the log on the drain at START_TICK. With a time of 10 the log must
    // outlast tick 9 and be replaced on tick 10 exactly.
    runUntil(START_TICK + 9);
    EXPECT_TRUE(valid(log));
    runTick(START_TICK + 10);
    EXPECT_FALSE(valid(log));
    ASSERT_EQ(itemsAt(ground).size(), 3u);
    // The log lay between leather and apple, at index 1. A replacement that was simply added to
    // the stack would end up at index 2 and shift the apple down.
    HexItem* stone = itemAt(ground, 1);
    EXPECT_EQ(typeOf(stone), itemType("sharp_stone"));
    EXPECT_EQ(stone->getProperty(HexItem::ORIENTATION), 4);
    EXPECT_EQ(stone->getPosTerrain(), ground);
    EXPECT_EQ(typeOf(itemAt(ground, 0)), itemType("leather"));
    EXPECT_EQ(typeOf(itemAt(ground, 2)), itemType("apple"));
}

TEST_F(DecayAbilityTest, ATimeOfZeroDecaysAtOnceAndANegativeOneNever) {
    HexItem* now = makeOn("wood_log", ground);
    decayOn<DecayAbility>(now, "", 0);
    // Each case gets a tile of its own, so one item's decay cannot change the stack checked for
    // another.
    HexItem* never = makeOn("leather", ground + HexCoord(1, 0, 0));
    // decayOn casts the time to uint32_t, so -5 reaches the ability as 4294967291.
    decayOn<DecayAbility>(never, "sharp_stone", -5);
    HexItem* onTerrain = makeOn("apple", ground + HexCoord(2, 0, 0));
    // The apple already lies on the ground when the ability learns it, so this kind has nothing to
    // wait for either.
    decayOn<DecayOnTerrainAbility>(onTerrain, "sharp_stone", 0);
    drain();
    EXPECT_FALSE(valid(now)) << "erased while the ability learned its item";
    EXPECT_TRUE(itemsAt(ground).empty()) << "a target of none leaves no replacement";
    EXPECT_FALSE(valid(onTerrain));
    runUntil(START_TICK + 300);
    EXPECT_TRUE(valid(never));
}

TEST_F(DecayAbilityTest, InAContainerDecayReplacesInTheSlotWhileDecayOnTerrainWaitsForTheGround) {
    const uint64_t box = addContainer(4);
    HexItem* log = makeIn("wood_log", box, 2);
    decayOn<DecayAbility>(log, "sharp_stone", 5);
    HexItem* apple = makeIn("apple", box, 3);
    DecayOnTerrainAbility* rot = decayOn<DecayOnTerrainAbility>(apple, "raw_meat", 5);
    drain();
    // The ability has learned its item by now, yet the countdown stays off because the apple is in
    // a container.
    EXPECT_FALSE(rot->isCountingDown());
    // Well past the 5 ticks of both abilities, so the apple's survival is down to its place and
    // not to the time.
    runUntil(START_TICK + 20);
    EXPECT_FALSE(valid(log));
    // The slot and the item's own record of its position are checked separately, since both have
    // to name the same place.
    HexItem* stone = world.getItem(container(box)->getItemOnSlot(2));
    EXPECT_EQ(typeOf(stone), itemType("sharp_stone"));
    EXPECT_EQ(stone->getPosContainerId(), box);
    EXPECT_EQ(stone->getPosSlotNum(), 2);
    EXPECT_TRUE(valid(apple)) << "no countdown inside a container";

    // Dropped: the full time runs from the drop; picked up, it stops; dropped
    // again, it starts over.
    container(box)->setItemOnSlot(3, 0);
    mover->addItemToPos(apple->getId(), ground);
    drain();
    EXPECT_TRUE(rot->isCountingDown());
    // Dropped at tick 20 with a time of 5, the apple is due at 25. It is picked up after tick 24,
    // one tick before that.
    runUntil(START_TICK + 24);
    ASSERT_TRUE(mover->moveItem(apple->getId(), 1, box, 3));
    drain();
    EXPECT_FALSE(rot->isCountingDown());
    // Runs past the old deadline of 25 to show that the pick-up really cancelled it.
    runUntil(START_TICK + 40);
    EXPECT_TRUE(valid(apple));
    ASSERT_EQ(apple->getPosContainerId(), box);
    container(box)->setItemOnSlot(3, 0);
    mover->addItemToPos(apple->getId(), ground);
    drain();
    // The second drop is at tick 40. Had the 4 ticks of the first drop counted, the apple would be
    // gone at 41; with the full time it lasts through 44 and decays at 45.
    runUntil(START_TICK + 44);
    EXPECT_TRUE(valid(apple));
    runTick(START_TICK + 45);
    EXPECT_FALSE(valid(apple));
    ASSERT_EQ(itemsAt(ground).size(), 1u);
    EXPECT_EQ(typeOf(itemAt(ground, 0)), itemType("raw_meat"));
}

TEST_F(DecayAbilityTest, ContentsMoveSlotBySlotAndWhatDoesNotFitStaysOnTheGround) {
    // A chest of 12 slots decays into a bag of 6: slots 0 and 5 move along,
    // slots 6 and 11 have no counterpart.
    HexItem* chest = makeOn("wooden_chest", ground);
    // Read while the chest is still there, as the items are put into its container by this id.
    const uint64_t inside = chest->getContainerId();
    HexItem* first = makeIn("leather", inside, 0);
    HexItem* fifth = makeIn("apple", inside, 5);
    HexItem* sixth = makeIn("wood_log", inside, 6);
    HexItem* last = makeIn("sharp_stone", inside, 11);
    decayOn<DecayAbility>(chest, "leather_bag", 3);
    drain();
    runUntil(START_TICK + 3);
    ASSERT_FALSE(valid(chest));

    ASSERT_GE(itemsAt(ground).size(), 1u);
    // The bag takes the chest's index in the stack, so it comes before the items that spill out.
    HexItem* bag = itemAt(ground, 0);
    ASSERT_EQ(typeOf(bag), itemType("leather_bag"));
    // The slot numbers are kept: what was in slot 5 of the chest is in slot 5 of the bag, with no
    // closing of gaps.
    EXPECT_EQ(container(bag->getContainerId())->getItemOnSlot(0), first->getId());
    EXPECT_EQ(container(bag->getContainerId())->getItemOnSlot(5), fifth->getId());
    EXPECT_EQ(first->getPosContainerId(), bag->getContainerId());
    // The bag's slots run from 0 to 5, so slots 6 and 11 do not exist there. These items are put
    // on the tile where the chest lay.
    for (const HexItem* spilled : {sixth, last}) {
        EXPECT_TRUE(valid(spilled));
        EXPECT_EQ(spilled->getLocationType(), HexItem::ON_TERRAIN);
        EXPECT_EQ(spilled->getPosTerrain(), ground);
    }
    // The bag and the two spilled items; leather and apple are inside the bag and do not count.
    EXPECT_EQ(itemsAt(ground).size(), 3u);
    // The chest's container, erased with the chest later, holds nothing any more.
    runUntil(START_TICK + 1010);
    for (const HexItem* kept : {first, fifth, sixth, last}) {
        EXPECT_TRUE(valid(kept));
    }
}

TEST_F(DecayAbilityTest, NothingHeldIsLostWhenTheReplacementHasNoContainerOrThereIsNone) {
    // The creature serves to give a position for the corpse, away from the tile used for the bag.
    HexCreature* carrier = addCreature(2601, ground + HexCoord(1, 1, 0));
    const HexCoord carrierPos = carrier->getPos();
    const uint64_t box = addContainer(2);
    // A bag in a container that nothing places: its contents have nowhere to go.
    HexItem* lostBag = makeIn("leather_bag", box, 0);
    makeIn("apple", lostBag->getContainerId(), 0);
    decayOn<DecayAbility>(lostBag, "", 1);

    // A bag on the ground that decays into a stone: the stone takes its place,
    // the bag's contents lie beside it.
    HexItem* bag = makeOn("leather_bag", ground);
    HexItem* apple = makeIn("apple", bag->getContainerId(), 1);
    decayOn<DecayAbility>(bag, "sharp_stone", 1);

    // A corpse erased without a replacement: what it held stays on its tile.
    HexItem* corpse = makeOn("human_corpse", carrierPos + HexCoord(1, 0, 0));
    HexItem* sword = makeIn("copper_sword", corpse->getContainerId(), 3);
    // The corpse lies on the ground from the start, so this kind counts from the drain, just like
    // the two others.
    decayOn<DecayOnTerrainAbility>(corpse, "", 1);
    drain();
    // All three abilities have a time of 1, so this one tick settles every case at once.
    runUntil(START_TICK + 1);

    ASSERT_FALSE(valid(bag));
    ASSERT_EQ(itemsAt(ground).size(), 2u);
    EXPECT_EQ(typeOf(itemAt(ground, 0)), itemType("sharp_stone"));
    // The stone has no container to take the apple, so the apple ends on the tile, after the stone
    // that took the bag's index.
    EXPECT_EQ(itemsAt(ground)[1], apple->getId());
    EXPECT_EQ(apple->getLocationType(), HexItem::ON_TERRAIN);

    ASSERT_FALSE(valid(corpse));
    // Comparing the whole list shows both that the corpse is gone and that the sword is there
    // exactly once.
    EXPECT_EQ(itemsAt(carrierPos + HexCoord(1, 0, 0)), (HexColumn::ItemList{sword->getId()}));
    EXPECT_EQ(sword->getPosTerrain(), carrierPos + HexCoord(1, 0, 0));

    EXPECT_FALSE(valid(lostBag));
    // The bag is gone and its slot is cleared too, so the box does not go on naming an erased
    // item.
    EXPECT_EQ(container(box)->getItemOnSlot(0), 0u);
}

TEST_F(DecayAbilityTest, DecayPassesRecolouredGraphicsOnAndDecayOnTerrainDoesNot) {
    CustomizedSpriteHandler* sprites = world.getCustomizedSpriteHandler();
    ASSERT_NE(sprites, nullptr);
    const std::vector<Color> colours = {Color{10, 20, 30, 255}, Color{40, 50, 60, 255}};
    HexItem* tinted = makeOn("wood_log", ground);
    HexItem* tintedToo = makeOn("wood_log", ground + HexCoord(1, 0, 0));
    for (HexItem* item : {tinted, tintedToo}) {
        // Asks for an id that stands for the log's own sprite in these two colours. Storing that
        // id as the item's graphics is what makes it recoloured.
        const uint64_t custom =
            sprites->getCustomGraphicsId(static_cast<uint64_t>(item->getProperty(HexItem::GRAPHICS)), colours);
        item->setProperty(HexItem::GRAPHICS, static_cast<int32_t>(custom));
    }
    decayOn<DecayAbility>(tinted, "leather", 2);
    decayOn<DecayOnTerrainAbility>(tintedToo, "leather", 2);
    drain();
    runUntil(START_TICK + 2);

    // The plain sprite of leather, taken from the item library, is what both results are compared
    // with.
    const auto leatherSprite =
        static_cast<uint64_t>(HexItemLibrary::getInstance()->getItemTypeProperties(itemType("leather"))[HexItem::GRAPHICS]);
    const auto graphics = static_cast<uint64_t>(itemAt(ground, 0)->getProperty(HexItem::GRAPHICS));
    // Must hold before the definition is read, as a plain sprite has no base and colours to look
    // up.
    ASSERT_TRUE(sprites->isCustomSprite(graphics));
    // The replacement gets a new custom sprite: its base is leather instead of the log, while the
    // colours are the old ones.
    EXPECT_EQ(sprites->getCustomSpriteDefinition(graphics).baseId, leatherSprite);
    EXPECT_EQ(sprites->getCustomSpriteDefinition(graphics).colors, colours);
    EXPECT_EQ(static_cast<uint64_t>(itemAt(ground + HexCoord(1, 0, 0), 0)->getProperty(HexItem::GRAPHICS)),
              leatherSprite)
        << "leather has no palette set, so a random palette leaves its sprite";
}

} // namespace
