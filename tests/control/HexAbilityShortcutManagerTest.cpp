// The shortcut bar's slots: binding them to what the creature has (by id, by
// matching type, new abilities into free slots, items by id or type), and
// the editing operations with their growth and trimming.
#include "control/HexAbilityShortcutManager.h"

#include <gtest/gtest.h>

namespace {

using Slot = HexAbilityShortcut;
using Manager = HexAbilityShortcutManager;
using Ability = Manager::AvailableAbility;
using Item = Manager::AvailableItem;

// An empty matching list becomes the ability's own type alone: own(11, 1) matches {1}, while
// own(70, 8, {8, 7, 8}) can also fill a slot that stores type 7. The list is tested before it is
// moved into the result.
Ability own(uint64_t id, uint64_t type, std::vector<uint64_t> matching = {}) {
    if (matching.empty()) matching = {type};
    return Ability{id, type, std::move(matching), 0, 0};
}
// The unused pair of ids stays 0 here and in itemSlot, since the tests compare whole slots: a
// value left behind in the other pair would make them unequal.
Slot abilitySlot(uint64_t id, uint64_t type) { return Slot{Slot::ABILITY, id, type, 0, 0}; }
Slot itemSlot(uint64_t id, uint64_t type) { return Slot{Slot::ITEM, 0, 0, id, type}; }

TEST(HexAbilityShortcutManagerTest, AnEmptyBarTakesNewAbilitiesInListOrderAndHasTenSlots) {
    Manager bar;
    // bind returns one pair per slot, the ability id first and the item id second, with 0 for
    // none. Three abilities fill slots 0 to 2, so slot 1 gives (12, 0), and the bar is padded with
    // empty slots to ten.
    const auto bound = bar.bind({own(11, 1), own(12, 2), own(13, 3)}, {});
    ASSERT_EQ(bar.getShortcuts().size(), 10u);
    ASSERT_EQ(bound.size(), 10u);
    EXPECT_EQ(bar.getShortcuts()[0], abilitySlot(11, 1));
    EXPECT_EQ(bar.getShortcuts()[2], abilitySlot(13, 3));
    EXPECT_EQ(bound[1], Manager::Binding(12, 0));
    for (size_t i = 3; i < 10; ++i) {
        EXPECT_EQ(bar.getShortcuts()[i], Slot{}) << i;
        EXPECT_EQ(bound[i], Manager::Binding(0, 0)) << i;
    }

    std::vector<Ability> twelve;
    // Ids 100 to 111 with types 1 to 12, so that no two abilities compete for a type. Twelve is
    // two more than the usual ten slots: the bar grows and id 111 lands in slot 11.
    for (uint64_t i = 0; i < 12; ++i) twelve.push_back(own(100 + i, 1 + i));
    Manager large;
    const auto all = large.bind(twelve, {});
    ASSERT_EQ(large.getShortcuts().size(), 12u);
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(all[11], Manager::Binding(111, 0));
}

TEST(HexAbilityShortcutManagerTest, SlotsBindByIdThenByMatchingTypeAndKeepTheirPlace) {
    Manager bar;
    // Slot 2: a level-1 ability gone; slot 5: a present one; slot 7: a
    // duplicate id; slot 8: nothing of its type.
    std::vector<Slot> slots(10);
    slots[2] = abilitySlot(50, 7);
    slots[5] = abilitySlot(60, 3);
    slots[7] = abilitySlot(60, 3);
    slots[8] = abilitySlot(80, 9);
    bar.setShortcuts(slots);
    // 70 is level 2 of the group of type 7; 61 has type 3 as well.
    const auto bound = bar.bind({own(60, 3), own(70, 8, {8, 7, 8}), own(61, 3), own(90, 4)}, {});
    // Ids are matched before types: 60 goes to slot 5. Slot 2 then takes 70, whose matching list
    // contains 7, and slot 7 takes 61, because 60 is already used. Only 90 is left over, and it
    // goes to slot 0.
    EXPECT_EQ(bound[5].first, 60u);
    EXPECT_EQ(bar.getShortcuts()[2], abilitySlot(70, 8)) << "rebound by type, ids overwritten";
    EXPECT_EQ(bound[7].first, 61u) << "only the first of two equal ids binds by id";
    EXPECT_EQ(bound[8].first, 0u);
    EXPECT_EQ(bar.getShortcuts()[8], abilitySlot(80, 9)) << "an unbound slot keeps its stored values";
    EXPECT_EQ(bound[0].first, 90u) << "a new ability takes the first empty slot";
}

TEST(HexAbilityShortcutManagerTest, ItemSlotsBindByIdElseByTypeUnlessTheirTypeIsZero) {
    Manager bar;
    std::vector<Slot> slots(10);
    slots[0] = itemSlot(5, 40);  // present
    slots[1] = itemSlot(6, 40);  // used up; another of type 40 remains
    slots[2] = itemSlot(7, 0);   // used up, type unknown
    slots[3] = itemSlot(8, 41);  // nothing of that type
    bar.setShortcuts(slots);
    // Item 9 is listed first, yet slot 0 gets item 5, because a matching id beats list order. Slot
    // 1 finds no item 6 and falls back to type 40, which gives it item 9 and overwrites its stored
    // id.
    const auto bound = bar.bind({}, {Item{9, 40}, Item{5, 40}});
    EXPECT_EQ(bound[0].second, 5u);
    EXPECT_EQ(bound[1].second, 9u);
    EXPECT_EQ(bar.getShortcuts()[1], itemSlot(9, 40));
    EXPECT_EQ(bound[2].second, 0u);
    EXPECT_EQ(bar.getShortcuts()[2], itemSlot(7, 0));
    EXPECT_EQ(bound[3].second, 0u);
    EXPECT_EQ(bar.getShortcuts()[3], itemSlot(8, 41));
}

TEST(HexAbilityShortcutManagerTest, AssigningAnItemMovesTheAbilityItDisplaces) {
    Manager bar;
    // Slot 2 is the single empty one, so it is the only place the ability displaced from slot 4
    // can go without growing the bar.
    std::vector<Slot> slots(10, abilitySlot(1, 1));
    slots[2] = Slot{};
    slots[4] = abilitySlot(44, 4);
    bar.setShortcuts(slots);
    bar.assignItem(4, 300, 30);
    EXPECT_EQ(bar.getShortcuts()[4], itemSlot(300, 30));
    EXPECT_EQ(bar.getShortcuts()[2], abilitySlot(44, 4));
    ASSERT_EQ(bar.getShortcuts().size(), 10u);

    bar.assignItem(3, 301, 30); // no empty slot left: an eleventh is appended
    ASSERT_EQ(bar.getShortcuts().size(), 11u);
    EXPECT_EQ(bar.getShortcuts()[10], abilitySlot(1, 1));
    // Slot 3 already holds item 301, and a displaced item is not moved elsewhere, so the size
    // stays at 11.
    bar.assignItem(3, 302, 31); // an item is simply replaced
    EXPECT_EQ(bar.getShortcuts()[3], itemSlot(302, 31));
    EXPECT_EQ(bar.getShortcuts().size(), 11u);

    Manager grows;
    // Assigning past the end grows the bar to the slot number plus one: slot 14 on an empty bar
    // gives 15 slots.
    grows.assignItem(14, 7, 70);
    EXPECT_EQ(grows.getShortcuts().size(), 15u);
    EXPECT_EQ(grows.getShortcuts()[14], itemSlot(7, 70));
}

// A slot number comes from an event: one far past the screen must not grow
// the bar (2,147,483,647 once asked for gigabytes).
TEST(HexAbilityShortcutManagerTest, SlotsPastTheLastAreRefused) {
    const uint64_t last = Manager::MAX_SLOTS - 1;
    // The first refused number, a large one and the largest of all. For the last, slot + 1 wraps
    // to 0, so a bound check written that way would let it through.
    for (const uint64_t slot : {Manager::MAX_SLOTS, uint64_t{2147483647}, ~uint64_t{0}}) {
        Manager bar;
        bar.ensureSize(10);
        bar.assignItem(slot, 7, 70);
        // Both argument orders are tried, since either one may be the number out of range.
        bar.swap(2, slot);
        bar.swap(slot, 2);
        EXPECT_EQ(bar.getShortcuts(), std::vector<Slot>(10)) << slot;
    }
    Manager bar;
    bar.assignItem(last, 7, 70);
    ASSERT_EQ(bar.getShortcuts().size(), Manager::MAX_SLOTS);
    EXPECT_EQ(bar.getShortcuts()[last], itemSlot(7, 70));
    // The item moves down to slot 0 and the last slot becomes empty, so the whole empty tail is
    // trimmed, back to ten slots.
    bar.swap(last, 0);
    EXPECT_EQ(bar.getShortcuts()[0], itemSlot(7, 70));
    EXPECT_EQ(bar.getShortcuts().size(), 10u);
}

TEST(HexAbilityShortcutManagerTest, ClearAndSwapTrimEmptySlotsPastTheTenth) {
    Manager bar;
    std::vector<Slot> slots(14);
    slots[13] = abilitySlot(1, 1);
    bar.setShortcuts(slots);
    bar.clear(13);
    EXPECT_EQ(bar.getShortcuts().size(), 10u);

    // The local list still has slot 13 filled. Clearing that slot now trims only down to the last
    // one in use, slot 11, which leaves 12 slots.
    slots[11] = abilitySlot(2, 2);
    bar.setShortcuts(slots);
    bar.clear(13);
    EXPECT_EQ(bar.getShortcuts().size(), 12u);

    Manager swapping;
    swapping.ensureSize(10);
    swapping.swap(2, 15);
    EXPECT_EQ(swapping.getShortcuts().size(), 10u) << "two empty slots swapped leave nothing to keep";
    swapping.assignItem(2, 9, 90);
    // Slot 2 now holds an item, so the swap has to keep slot 15 and the bar grows to 16. Slot 2
    // receives the empty slot in exchange.
    swapping.swap(2, 15);
    ASSERT_EQ(swapping.getShortcuts().size(), 16u);
    EXPECT_EQ(swapping.getShortcuts()[15], itemSlot(9, 90));
    EXPECT_EQ(swapping.getShortcuts()[2], Slot{});

    Manager full;
    full.setShortcuts(std::vector<Slot>(10, abilitySlot(3, 3)));
    // With no empty slot the result is the bar's size, 10, which is one past the last slot and not
    // yet a valid index.
    EXPECT_EQ(full.getFreeSlot(), 10u);
    full.clear(50);
    EXPECT_EQ(full.getShortcuts().size(), 10u);
    EXPECT_EQ(full.getShortcuts()[9], abilitySlot(3, 3));

    Manager untrimmed;
    untrimmed.setShortcuts(std::vector<Slot>(13));
    EXPECT_EQ(untrimmed.getShortcuts().size(), 13u) << "setShortcuts keeps the list as given";
    // ensureSize only ever grows: asking for 5 leaves the 13 slots alone.
    untrimmed.ensureSize(5);
    EXPECT_EQ(untrimmed.getShortcuts().size(), 13u);
}

} // namespace
