// The kinds that open a window for their user: crafting at a bench, reading a
// book, the ruler. Each use posts one event naming the user.
#include "../items/ShippedLootAndCrafting.h"
#include "AbilityWorldFixture.h"
#include "abilities/CraftAbility.h"
#include "abilities/OpenRulerAbility.h"
#include "abilities/ReadBookAbility.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ability_world;
using flat_world::EventRecorder;
using A = HexAbility;

constexpr uint64_t USER = 2901;

// Holds one caster and checks or executes each ability directly on its behalf. The abilities aim
// at no cell or creature, so position, face and target id are placeholders.
class CraftBookRulerAbilityTest : public AbilityWorldTest {
protected:
    void SetUp() override {
        // The shipped crafting data is loaded before the world is set up, and the list id can be
        // looked up only once that data is there.
        shipped::loadLootAndCrafting();
        AbilityWorldTest::SetUp();
        user = addCaster(USER, HexCoord(4, 4, 1));
        woodworking = HexCraftingListLibrary::getInstance()->getCraftingListId("woodworking");
    }
    // The prerequisite is the type id of an ability the user must have, with 0 for none. The world
    // takes ownership, and the returned pointer is just for access.
    CraftAbility* craft(uint64_t prerequisite, bool fromInventory) {
        auto made = std::make_unique<CraftAbility>(&world, 1, A::TARGET_CRAFT, A::NO_GROUP, 0, 0, woodworking,
                                                   prerequisite, fromInventory);
        CraftAbility* raw = made.get();
        world.addAbility(std::move(made));
        return raw;
    }
    A::ExecuteCheckResult check(A* ability) {
        return ability->checkTargetConditions(USER, HexCoord(), HexFace::FACE_TOP, 0);
    }

    HexCreature* user = nullptr;
    uint64_t woodworking = 0;
};

TEST_F(CraftBookRulerAbilityTest, ACraftingBenchWorksOnTheGroundAndFromAContainerOnlyWhenAllowed) {
    // Any item type will do as a bench, because it is the ability on the item that opens the
    // crafting window.
    HexItem* bench = makeOn("leather", HexCoord(5, 4, 1));
    CraftAbility* atBench = craft(0, false);
    CraftAbility* anywhere = craft(0, true);
    CraftAbility* loose = craft(0, false); // never announced on an item
    bench->addAbility(atBench->getId());
    bench->addAbility(anywhere->getId());
    // The abilities learn which item carries them from the queued events, so the item id checked
    // next is not known before this.
    drain();
    EXPECT_EQ(atBench->getItemId(), bench->getId());
    EXPECT_EQ(check(atBench), A::CAN_EXECUTE);

    EventRecorder opened({HexEvent::OPEN_CRAFTING_EVENT});
    atBench->execute(USER, HexCoord(), HexFace::FACE_TOP, 0);
    // Being on no item does not stop the use: the event is still posted, with item id 0.
    loose->execute(USER, HexCoord(), HexFace::FACE_TOP, 0);
    drain();
    const auto events = opened.take();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event->getValue<uint64_t>(HexEvent::CREATURE_ID), USER);
    EXPECT_EQ(events[0].event->getValue<uint64_t>(HexEvent::ITEM_ID), bench->getId());
    EXPECT_EQ(events[0].event->getValue<uint64_t>(HexEvent::ABILITY_ID), atBench->getId());
    EXPECT_EQ(events[0].event->getValue<uint64_t>(HexEvent::CRAFT_LIST_ID), woodworking);
    EXPECT_EQ(events[1].event->getValue<uint64_t>(HexEvent::ITEM_ID), 0u) << "no carrying item known";

    // Picked up: only the ability that allows it crafts from the inventory.
    ASSERT_TRUE(mover->moveItem(bench->getId(), 1, addContainer(2), 0));
    drain();
    // Both abilities are on the same item in the same container, so only the inventory setting can
    // separate these two results.
    EXPECT_EQ(check(atBench), A::CANNOT_CRAFT_FROM_INVENTORY);
    EXPECT_EQ(check(anywhere), A::CAN_EXECUTE);
}

TEST_F(CraftBookRulerAbilityTest, APrerequisiteAbilityMustBeAmongTheUsersOwn) {
    HexAbility* ruler = makeAbility("measure");
    // The requirement is stated as a type id, while the user is given the id of one ability.
    // Owning any ability of that type therefore meets it.
    CraftAbility* skilled = craft(ruler->getTypeId(), true);
    // Checked once before the user gets the ruler ability, so the later success must come from
    // that ability.
    EXPECT_EQ(check(skilled), A::DONT_KNOW_HOW);
    user->addAbility(ruler->getId());
    drain();
    EXPECT_TRUE(skilled->has_ability_prerequisite(USER));
    EXPECT_EQ(check(skilled), A::CAN_EXECUTE);
}

TEST_F(CraftBookRulerAbilityTest, ABookOpensOnItsPagesAndTheRulerOpensForItsUser) {
    auto madeBook = std::make_unique<ReadBookAbility>(&world, 1, 0, 0, std::vector<std::string>{"One.", "Two."});
    ReadBookAbility* book = madeBook.get();
    world.addAbility(std::move(madeBook));
    // Neither the target type nor the delay group was passed to the constructor; the book kind
    // sets both itself.
    EXPECT_EQ(book->getTargetType(), A::TARGET_READ);
    EXPECT_EQ(book->getDelayGroup(), A::NO_GROUP);
    EXPECT_EQ(check(book), A::CAN_EXECUTE);
    HexAbility* ruler = makeAbility("measure");
    EXPECT_EQ(ruler->getTargetType(), A::TARGET_SELF);

    EventRecorder opened({HexEvent::OPEN_BOOK_EVENT, HexEvent::OPEN_RULER_EVENT});
    // Using the book prints to standard output. The capture starts just before that use and ends
    // right after it, so the text holds nothing from the ruler.
    testing::internal::CaptureStdout();
    book->execute(USER, HexCoord(), HexFace::FACE_TOP, 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    // Looks for fragments and not for the whole text, so additional output around them does not
    // matter.
    EXPECT_NE(printed.find("ReadBookAbility:execute_custom:"), std::string::npos) << printed;
    EXPECT_NE(printed.find("executor_id: " + std::to_string(USER)), std::string::npos) << printed;
    EXPECT_NE(printed.find("unique_id: " + std::to_string(book->getId())), std::string::npos) << printed;
    ruler->execute(USER, HexCoord(), HexFace::FACE_TOP, 0);
    drain();
    const auto events = opened.take();
    // One event per use, in the order of use: the book's first, then the ruler's.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, HexEvent::OPEN_BOOK_EVENT);
    EXPECT_EQ(events[0].event->getValue<uint64_t>(HexEvent::CREATURE_ID), USER);
    EXPECT_EQ(events[0].event->getValue<uint64_t>(HexEvent::ABILITY_ID), book->getId());
    EXPECT_EQ(events[1].type, HexEvent::OPEN_RULER_EVENT);
    EXPECT_EQ(events[1].event->getValue<uint64_t>(HexEvent::CREATURE_ID), USER);

    // The shipped manual carries its book.
    HexItem* manual = make("adventuring_manual");
    // Lets the manual's ability learn its item, which the last check of this test relies on.
    drain();
    ASSERT_EQ(manual->getAbilities().size(), 1u);
    // The cast gives null if the manual carries another kind of ability, and the assertion after
    // it stops the test before the pointer is used.
    const auto* shippedBook = dynamic_cast<ReadBookAbility*>(world.getAbility(manual->getAbilities()[0]));
    ASSERT_NE(shippedBook, nullptr);
    // The three pages come from the shipped item data, not from the two-page book made above.
    EXPECT_EQ(shippedBook->getPages().size(), 3u);
    EXPECT_EQ(shippedBook->getItemId(), manual->getId());
}

} // namespace
