/*
 * Sends craft requests through the event queue of a small item world and checks what they take,
 * make, charge and announce. One creature with a six-slot inventory does all the crafting, using
 * either an ability of its own or one carried by an item on the ground. A request names the
 * ability and the recipe, and the recipe has to be in that ability's list. The tests then look at
 * the inventory, the ground cells and the recorded events, so a recorder must exist before the
 * craft it watches. The crafting libraries are shared by all tests, while the creature and its
 * inventory are set up afresh for each.
 */
#include "../items/ShippedLootAndCrafting.h"
#include "TemporaryFolder.h"

#include "abilities/CraftAbility.h"
#include "abilities/HexAbility.h"
#include "creatures/HexCreature.h"
#include "events/HexEvent.h"
#include "graphics/CustomizedSpriteHandler.h"
#include "graphics/SpriteManager.h"

#include <gtest/gtest.h>

using namespace item_world;
using flat_world::EventRecorder;

namespace {

class HexCraftingManagerTest : public ItemWorldTest {
protected:
    // The shipped definitions are loaded first because the test recipe names apple and bread, and
    // a recipe with an unknown item is skipped. The creature can only be added once the base class
    // has set up the world.
    void SetUp() override {
        shipped::loadLootAndCrafting();
        loadTestRecipes();
        ItemWorldTest::SetUp();
        crafter = addCreature(CRAFTER, HexCoord(5, 5, 1));
        inventory = addContainer(6);
        container(inventory)->setCreatureOwner(CRAFTER);
        for (auto type : {HexCreature::BASE_PROPERTIES, flat_world::EFFECTIVE}) {
            crafter->setProperty(HexCreature::INVENTORY_ID, static_cast<int32_t>(inventory), type);
            // Above the 9 and 10 red mana that the mana tests set.
            crafter->setProperty(HexCreature::MAX_RED_MANA, 20, type);
            // Stamina enough to carry every input and product.
            crafter->setProperty(HexCreature::MAX_STAMINA, 100000, type);
            crafter->setProperty(HexCreature::CURRENT_STAMINA, 100000, type);
        }
        drain();
    }

    // Recipes and a list of this test's own, added to the shipped ones once.
    static void loadTestRecipes() {
        // The libraries outlive a single test, and loading the same names again would be reported
        // as duplicates. The static initializer therefore runs the load once per process, however
        // often SetUp is called.
        static const bool loaded = [] {
            TemporaryFolder folder;
            testing::internal::CaptureStdout();
            HexCraftingLibrary::getInstance()->loadCraftingFile(
                folder.write("t.txt", "t_double\n{\n    INPUT: apple, 2\n    INPUT: apple, 3\n    OUTPUT: bread\n    EFFECT: NONE\n}\n"));
            // The list has to follow the recipe file, since t_double is looked up while the list
            // is read.
            HexCraftingListLibrary::getInstance()->loadCraftingListFile(
                folder.write("l.txt", "t_list\n{\n    t_double\n}\n"));
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
            return true;
        }();
        (void)loaded;
    }

    // A crafting ability of the list, registered with the world.
    uint64_t addCraftAbility(const std::string& list) {
        // An unknown list name gives id 0, whose list is empty, so the ability exists but permits
        // no recipe.
        auto ability = std::make_unique<CraftAbility>(
            &world, 1, HexAbility::TARGET_CRAFT, HexAbility::NO_GROUP, 0, 0,
            HexCraftingListLibrary::getInstance()->getCraftingListId(list), 0, false);
        // The id is read before the move, which leaves the pointer empty.
        const uint64_t id = ability->getId();
        world.addAbility(std::move(ability));
        return id;
    }
    // Also gives the ability to the crafter. Tests that want it on an item, or on nobody, call
    // addCraftAbility directly.
    uint64_t ownCraftAbility(const std::string& list) {
        const uint64_t id = addCraftAbility(list);
        crafter->addAbility(id);
        drain();
        return id;
    }
    // Id 0 means an unknown recipe. Failing here keeps a misspelt name from passing as a properly
    // refused request.
    static uint64_t recipe(const std::string& name) {
        const uint64_t id = HexCraftingLibrary::getInstance()->getCraftingId(name);
        EXPECT_NE(id, 0u) << name;
        return id;
    }
    // An itemId of 0 means the crafter's own ability is used; otherwise it is the item that
    // carries the ability. The queue is drained before returning, so callers can check the outcome
    // at once.
    void craft(uint64_t itemId, uint64_t abilityId, uint64_t recipeId) {
        EventHandler::addEvent(HexEvent::makeCraftRequestEvent(CRAFTER, itemId, abilityId, recipeId));
        drain();
    }
    std::string typeName(uint64_t itemId) {
        return HexItemLibrary::getInstance()->getItemName(world.getItem(itemId)->getProperty(HexItem::TYPE));
    }
    void setRedMana(int32_t value) {
        crafter->setProperty(HexCreature::CURRENT_RED_MANA, value, flat_world::EFFECTIVE);
        drain();
    }

    static constexpr uint64_t CRAFTER = 300;
    HexCreature* crafter = nullptr;
    uint64_t inventory = 0;
};

} // namespace

TEST_F(HexCraftingManagerTest, ACraftTakesTheInputsFromNestedStacksAndPutsTheProductInTheInventory) {
    const uint64_t ability = ownCraftAbility("leatherworking");
    HexItem* firstBag = makeIn("leather_bag", inventory, 0);
    HexItem* secondBag = makeIn("leather_bag", inventory, 1);
    // The recipe wants three leathers. The 1 in the first bag and the 2 in the second make exactly
    // three, so the later stack of 2 must stay whole.
    HexItem* one = makeIn("leather", firstBag->getContainerId(), 0, 1);
    HexItem* two = makeIn("leather", secondBag->getContainerId(), 3, 2);
    HexItem* spare = makeIn("leather", secondBag->getContainerId(), 4, 2);
    EventRecorder events({HexEvent::REWARD_EXPERIENCE_EVENT, HexEvent::TRIGGER_EFFECT_EVENT, HexEvent::MANA_USE_EVENT});

    craft(0, ability, recipe("leather_bag"));
    EXPECT_FALSE(world.isItem(one->getId())) << "the first found is taken first";
    EXPECT_FALSE(world.isItem(two->getId()));
    EXPECT_TRUE(world.isItem(spare->getId()));
    EXPECT_EQ(stackOf(spare), 2);
    EXPECT_EQ(container(firstBag->getContainerId())->getItemOnSlot(0), 0u);
    // The bags fill slots 0 and 1, so slot 2 is the first free one.
    const uint64_t product = container(inventory)->getItemOnSlot(2);
    ASSERT_NE(product, 0u);
    EXPECT_EQ(typeName(product), "leather_bag");

    const std::vector<flat_world::Recorded> posted = events.take();
    // Two events in all: this recipe costs no mana, so no mana event is posted.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].type, HexEvent::REWARD_EXPERIENCE_EVENT);
    EXPECT_EQ(posted[0].event->getValue<uint64_t>(HexEvent::CREATURE_ID), CRAFTER);
    EXPECT_EQ(posted[0].event->getValue<int32_t>(HexEvent::EXPERIENCE), 4);
    EXPECT_EQ(posted[1].type, HexEvent::TRIGGER_EFFECT_EVENT);
    EXPECT_EQ(posted[1].event->getValue<HexCoord>(HexEvent::POS), HexCoord(5, 5, 1));
    EXPECT_EQ(posted[1].event->getValue<uint64_t>(HexEvent::EFFECT_ID),
              HexVisualEffectLibrary::getInstance()->getVisualEffectId("white_clink"));

    // Two entries of one type are tested one by one and taken one after the other.
    const uint64_t doubleAbility = ownCraftAbility("t_list");
    // The recipe asks for 2 apples and for 3 apples. A stack of 4 meets each entry on its own;
    // taking 2 and then up to 3 uses it up, which frees slot 3 for the bread.
    HexItem* apples = makeIn("apple", inventory, 3, 4);
    craft(0, doubleAbility, recipe("t_double"));
    EXPECT_FALSE(world.isItem(apples->getId()));
    EXPECT_EQ(typeName(container(inventory)->getItemOnSlot(3)), "bread");
    // No experience and no effect for a recipe without them; the full
    // inventory puts the product on the crafter's cell.
    makeIn("apple", inventory, 4, 10);
    // This fills the last of the six slots. Of the 10 apples in slot 4 the craft takes 2 + 3 and
    // leaves 5, so that slot is not freed for the product.
    makeIn("bread", inventory, 5);
    // The bags in the inventory are filled as well, so that no free slot is left inside them
    // either.
    for (int32_t slot = 0; slot < 6; ++slot) {
        const uint64_t carrier = container(inventory)->getItemOnSlot(slot);
        const uint64_t inner = world.getItem(carrier)->getContainerId();
        if (inner == 0) continue;
        for (int32_t innerSlot = 0; innerSlot < container(inner)->getNumSlots(); ++innerSlot) {
            if (container(inner)->getItemOnSlot(innerSlot) == 0) makeIn("bread", inner, innerSlot);
        }
    }
    // Throws away what the earlier craft and the filling recorded, so the last check sees this
    // craft alone.
    events.take();
    craft(0, doubleAbility, recipe("t_double"));
    EXPECT_EQ(itemsAt(HexCoord(5, 5, 1)).size(), 1u);
    EXPECT_EQ(typeName(itemsAt(HexCoord(5, 5, 1))[0]), "bread");
    EXPECT_TRUE(events.take().empty());
}

TEST_F(HexCraftingManagerTest, RefusedRequestsChangeAndAnnounceNothing) {
    const uint64_t leatherwork = ownCraftAbility("leatherworking");
    const uint64_t noList = ownCraftAbility("no_such_list");
    // Known to the world but not given to the crafter; it is put on the bench below, which stands
    // far from the crafter at (5, 5).
    const uint64_t notOwned = addCraftAbility("leatherworking");
    auto plain = std::make_unique<HexAbility>(&world, 1, HexAbility::TARGET_SELF, HexAbility::NO_GROUP, 0, 0);
    const uint64_t plainId = plain->getId();
    world.addAbility(std::move(plain));
    crafter->addAbility(plainId);
    HexItem* bench = makeOn("workbench", HexCoord(12, 12, 1));
    bench->addAbility(notOwned);
    // Two leathers are enough for the helmet, as the last craft of this test shows, but one short
    // of the bag. The helmet cases are thus not refused for lack of leather.
    makeIn("leather", inventory, 0, 2);
    makeIn("raw_meat", inventory, 1, 1);
    drain();

    struct Case {
        const char* what;
        uint64_t item;
        uint64_t ability;
        uint64_t recipe;
    };
    const std::vector<Case> cases = {
        {"recipe not in the list", 0, leatherwork, recipe("cooked_meat")},
        {"a list that names nothing", 0, noList, recipe("leather_helmet")},
        {"not a crafting ability", 0, plainId, recipe("leather_helmet")},
        {"an unknown recipe", 0, leatherwork, 0},
        {"missing ingredients", 0, leatherwork, recipe("leather_bag")},
        {"the carrying item out of reach", bench->getId(), notOwned, recipe("leather_helmet")},
        {"an ability the item does not carry", bench->getId(), addCraftAbility("leatherworking"),
         recipe("leather_helmet")},
    };
    const std::vector<uint64_t> before = container(inventory)->getAllSlots();
    // Container and placement events are watched too, so a refused craft that moved something and
    // put it back would still show.
    EventRecorder events({HexEvent::REWARD_EXPERIENCE_EVENT, HexEvent::TRIGGER_EFFECT_EVENT, HexEvent::MANA_USE_EVENT,
                          HexEvent::CONTAINER_UPDATE_EVENT, HexEvent::ITEM_PLACED_EVENT});
    for (const Case& c : cases) {
        craft(c.item, c.ability, c.recipe);
        EXPECT_EQ(container(inventory)->getAllSlots(), before) << c.what;
        EXPECT_TRUE(events.take().empty()) << c.what;
    }
    // The same item ability works once the crafter stands next to it.
    world.setCreature(crafter, HexCoord(11, 12, 1));
    drain();
    // Same item, ability and recipe as the refused case; only the crafter's position has changed.
    // The leather comes from the crafter's inventory although the product lands at the bench.
    craft(bench->getId(), notOwned, recipe("leather_helmet"));
    ASSERT_EQ(itemsAt(HexCoord(12, 12, 1)).size(), 2u) << "the product lies on the bench's cell";
    // Index 0 is the bench, which was there first, and the product is added after it.
    EXPECT_EQ(typeName(itemsAt(HexCoord(12, 12, 1))[1]), "leather_helmet");
}

TEST_F(HexCraftingManagerTest, ManaIsCheckedAndChargedPerColour) {
    const uint64_t furnace = ownCraftAbility("furnace_crafting");
    makeIn("copper_sword", inventory, 0);
    // The tempering costs 10 red mana: 9 is refused and leaves the sword as it was, while exactly
    // 10 is accepted and leaves 0.
    setRedMana(9);
    craft(0, furnace, recipe("copper_sword_tempering"));
    EXPECT_EQ(typeName(container(inventory)->getItemOnSlot(0)), "copper_sword");

    setRedMana(10);
    EventRecorder events({HexEvent::MANA_USE_EVENT});
    craft(0, furnace, recipe("copper_sword_tempering"));
    // The sword used up frees slot 0, and the product takes its place.
    EXPECT_EQ(typeName(container(inventory)->getItemOnSlot(0)), "iron_sword");
    EXPECT_EQ(crafter->getProperty(HexCreature::CURRENT_RED_MANA, flat_world::EFFECTIVE), 0);
    const std::vector<flat_world::Recorded> used = events.take();
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0].event->getValue<ManaColor>(HexEvent::MANA_COLOR), RED);
    EXPECT_EQ(used[0].event->getValue<int32_t>(HexEvent::MANA_VALUE), 10);
}

TEST_F(HexCraftingManagerTest, ProductsOfAnItemOnTheGroundLieThereOneEachAndTakeAnIngredientsColours) {
    const uint64_t woodwork = addCraftAbility("woodworking");
    // Next to the crafter at (5, 5), so the bench's ability is within reach.
    HexItem* bench = makeOn("workbench", HexCoord(6, 5, 1));
    bench->addAbility(woodwork);
    makeIn("wood_log", inventory, 0, 1);
    makeIn("sharp_stone", inventory, 1);
    drain();
    EventRecorder events({HexEvent::TRIGGER_EFFECT_EVENT});
    craft(bench->getId(), woodwork, recipe("arrows"));
    const HexColumn::ItemList& onBench = itemsAt(HexCoord(6, 5, 1));
    ASSERT_EQ(onBench.size(), 11u) << "the bench and ten separate arrows";
    // Starts at 1 to skip the bench. The arrows are ten items of one each, not one stack of ten.
    for (size_t i = 1; i < onBench.size(); ++i) EXPECT_EQ(stackOf(world.getItem(onBench[i])), 1);
    const std::vector<flat_world::Recorded> effects = events.take();
    ASSERT_EQ(effects.size(), 1u);
    // The effect plays at the bench's cell, not at the crafter's.
    EXPECT_EQ(effects[0].event->getValue<HexCoord>(HexEvent::POS), HexCoord(6, 5, 1));

    // A customizable recipe passes the colours of a recoloured ingredient on.
    CustomizedSpriteHandler* sprites = world.getCustomizedSpriteHandler();
    const std::vector<Color> colors = {Color{1, 2, 3, 255}};
    const uint64_t dyed = SpriteManager::getInstance()->getUniqueGraphicsId();
    sprites->addCustomSpriteDefinition(dyed, 7, colors);
    const uint64_t leatherwork = ownCraftAbility("leatherworking");
    makeIn("leather", inventory, 2, 1);
    // Only the second of the two leathers is recoloured, so a plain one found first must not hide
    // its colours.
    HexItem* dyedLeather = makeIn("leather", inventory, 3, 1);
    dyedLeather->setProperty(HexItem::GRAPHICS, static_cast<int32_t>(dyed));
    drain();
    craft(0, leatherwork, recipe("leather_helmet"));
    // The arrows used up the log and the stone, which left slots 0 and 1 free.
    const uint64_t helmet = container(inventory)->getItemOnSlot(0);
    ASSERT_NE(helmet, 0u);
    EXPECT_EQ(typeName(helmet), "leather_helmet");
    const uint64_t graphics = static_cast<uint64_t>(world.getItem(helmet)->getProperty(HexItem::GRAPHICS));
    ASSERT_TRUE(sprites->isCustomSprite(graphics));
    // The helmet gets a sprite of its own: the colours come from the leather, but the base is the
    // helmet type's normal graphics, as the last check shows.
    EXPECT_NE(graphics, dyed);
    EXPECT_EQ(sprites->getCustomSpriteDefinition(graphics).colors, colors);
    EXPECT_EQ(sprites->getCustomSpriteDefinition(graphics).baseId,
              static_cast<uint64_t>(HexItemLibrary::getInstance()->getItemTypeProperties(itemType("leather_helmet"))[HexItem::GRAPHICS]));
}

TEST_F(HexCraftingManagerTest, ACraftThatCannotBeMadeTellsTheCrafterWhy) {
    const uint64_t furnace = ownCraftAbility("furnace_crafting");
    const uint64_t leatherwork = ownCraftAbility("leatherworking");
    makeIn("copper_sword", inventory, 0);
    makeIn("leather", inventory, 1, 2);
    setRedMana(9);
    EventRecorder messages({HexEvent::INFO_MESSAGE_EVENT});
    // Returns the texts posted since the previous call and checks that each is addressed to the
    // crafter.
    const auto told = [&messages] {
        std::vector<std::string> texts;
        for (const auto& entry : messages.take()) {
            EXPECT_EQ(entry.event->getValue<uint64_t>(HexEvent::CREATURE_ID), CRAFTER);
            texts.push_back(entry.event->getValue<std::string>(HexEvent::TEXT));
        }
        return texts;
    };
    // The sword is in the inventory, so the mana, 9 of the 10 needed, is all that is missing.
    craft(0, furnace, recipe("copper_sword_tempering"));
    EXPECT_EQ(told(), (std::vector<std::string>{"Not enough mana to craft this"}));
    craft(0, leatherwork, recipe("leather_bag")); // three leathers wanted, two held
    EXPECT_EQ(told(), (std::vector<std::string>{"You don't have the ingredients for this"}));
    // A request that names a recipe outside the ability's list is no player's click: nothing is told.
    craft(0, leatherwork, recipe("cooked_meat"));
    EXPECT_TRUE(told().empty());
    // Brings the leather to 2 + 1 = 3, so the request refused above now succeeds, and success
    // sends no message.
    makeIn("leather", inventory, 2, 1);
    craft(0, leatherwork, recipe("leather_bag"));
    EXPECT_TRUE(told().empty()) << "made";
}
