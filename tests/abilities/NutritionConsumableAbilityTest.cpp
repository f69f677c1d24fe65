/*
 * Feeds a creature bread and checks what it gains, where the bread goes and whether its diet
 * allows it. The gain is first checked as plain arithmetic, then through requested uses, which
 * change the eater's nutrition and move the item into the container that serves as its stomach.
 * The creature's properties steer all of this, so the fixture sets them before a use and lets the
 * queued events settle.
 */
#include "abilities/NutritionConsumableAbility.h"

#include "AbilityWorldFixture.h"
#include "items/HexItemListLibrary.h"

#include <gtest/gtest.h>

namespace {

using namespace ability_world;
using E = HexEvent;
using C = HexCreature;
using flat_world::EventRecorder;

constexpr uint64_t EATER = 2631;

class NutritionConsumableAbilityTest : public AbilityWorldTest {
protected:
    void SetUp() override {
        AbilityWorldTest::SetUp();
        // An argv entry points to writable characters, so the path is kept in a named string that
        // lives through the call.
        std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
        char* argv[] = {executable.data()};
        HexItemListLibrary::getInstance()->initialize(1, argv); // the diets
        eater = addCaster(EATER, HexCoord(8, 8, 1));
        // Four slots are enough for the three loaves that one test eats, one slot each.
        stomach = addContainer(4);
        set(C::STOMACH_ID, static_cast<int32_t>(stomach));
    }
    void set(C::Property property, int32_t value) {
        // Written to both layers, so the base value and the one in effect can't disagree during a
        // test.
        for (auto layer : {C::BASE_PROPERTIES, EFFECTIVE}) eater->setProperty(property, value, layer);
        drain();
    }
    // A loaf of the shipped bread beside the eater, and its eating ability.
    uint64_t placeBread() {
        HexItem* bread = makeOn("bread", HexCoord(9, 8, 1));
        // Makes sure that the ability at index 0 is the only one, so it can be taken for the
        // eating ability.
        EXPECT_EQ(bread->getAbilities().size(), 1u);
        return bread->getAbilities().at(0);
    }

    HexCreature* eater = nullptr;
    uint64_t stomach = 0;
};

TEST_F(NutritionConsumableAbilityTest, NutritionGainShrinksAsTheStomachFills) {
    struct Case {
        int32_t current, max, value, after;
    };
    // The value is scaled by the room left in the stomach. At 50 of 100 half is free, so 40 adds
    // 20 and gives 70, and -40 takes away 20 and gives 30. At 33 the gain is 40 * 67 / 100 = 26.8.
    const Case cases[] = {
        {50, 100, 40, 70},
        {0, 100, 40, 40},
        {100, 100, 40, 100},
        {33, 100, 40, 59},   // 59.8, truncated
        {120, 100, 40, 100}, // above the maximum: down to it
        {50, 100, -40, 30},  // spoiled food takes away
        // No maximum leaves no room: the current value stays, nothing divides by 0.
        {0, 0, 40, 0},
        {5, 0, 40, 5},
        {5, -3, 40, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NutritionConsumableAbility::nutritionAfterEating(c.current, c.max, c.value), c.after)
            << c.current << "/" << c.max << " + " << c.value;
    }
}

TEST_F(NutritionConsumableAbilityTest, EatingFeedsTheEaterAndMovesTheFoodIntoItsStomach) {
    InfoMessages messages;
    set(C::CURRENT_NUTRITION, 50);
    const uint64_t eatBread = placeBread();
    const uint64_t bread = world.getItemFromAbility(eatBread);
    EventRecorder requests({E::CONSUME_ITEM_FROM_ABILITY_REQUEST_EVENT});
    // Goes through the request event, as a player's use would, so checks, feeding and moving the
    // item all take part.
    requestUse(EATER, eatBread);
    EXPECT_TRUE(messages.take().empty());
    EXPECT_EQ(value(eater, C::CURRENT_NUTRITION), 70) << "40 at half full gives 20";
    const auto recorded = requests.take();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].event->getValue<uint64_t>(E::CONTAINER_TARGET_ID), stomach);
    // The stomach fills from slot 0 upwards; the later loaves are expected in slots 1 and 2.
    EXPECT_EQ(container(stomach)->getItemOnSlot(0), bread);

    // Full: nothing gained, the food is eaten all the same.
    set(C::CURRENT_NUTRITION, 100);
    const uint64_t more = placeBread();
    requestUse(EATER, more);
    EXPECT_EQ(value(eater, C::CURRENT_NUTRITION), 100);
    EXPECT_EQ(container(stomach)->getItemOnSlot(1), world.getItemFromAbility(more));

    // Without a maximum the eater neither divides by it nor gains.
    set(C::MAX_NUTRITION, 0);
    set(C::CURRENT_NUTRITION, 0);
    // Maximum and current value are both 0 now, the case in which working out the free share would
    // divide by zero.
    const uint64_t last = placeBread();
    requestUse(EATER, last);
    EXPECT_EQ(value(eater, C::CURRENT_NUTRITION), 0);
    EXPECT_EQ(container(stomach)->getItemOnSlot(2), world.getItemFromAbility(last));
}

TEST_F(NutritionConsumableAbilityTest, ADietLimitsWhatTheEaterEats) {
    InfoMessages messages;
    HexItemListLibrary* lists = HexItemListLibrary::getInstance();
    struct Case {
        std::string diet; // "" eats anything
        bool eats;
    };
    const Case cases[] = {{"", true}, {"herbivore_food", true}, {"carnivore_food", false}};
    for (const Case& c : cases) {
        const uint64_t listId = c.diet.empty() ? 0 : lists->getItemListId(c.diet);
        // A list name that isn't found would give 0, which means no diet at all, and the case
        // would then check the wrong thing. This stops the test instead.
        ASSERT_EQ(c.diet.empty(), listId == 0) << c.diet;
        set(C::DIET, static_cast<int32_t>(listId));
        const uint64_t eatBread = placeBread();
        HexAbility* ability = world.getAbility(eatBread);
        EXPECT_EQ(ability->canExecute(EATER, HexCoord(), HexFace::FACE_TOP, 0),
                  c.eats ? HexAbility::CAN_EXECUTE : HexAbility::CANNOT_CONSUME)
            << c.diet;
        // Only the refused case is carried through to a request: the eater must get the message
        // and the bread must stay where it lay.
        if (!c.eats) {
            requestUse(EATER, eatBread);
            EXPECT_EQ(messages.take(), std::vector<Message>{refusal(EATER, "You can't consume this")}) << c.diet;
            EXPECT_EQ(world.getItem(world.getItemFromAbility(eatBread))->getLocationType(), HexItem::ON_TERRAIN) << "left on the ground";
        }
    }
}

} // namespace
