// "ability_shortcuts.txt": the exact bytes of a small bar and of an empty
// one, the round trip of each slot kind, and the rules that build the slots
// from lists of different lengths.
#include "saving/HexAbilityShortcutLoader.h"

#include "../TemporaryFolder.h"
#include "../items/ItemWorldFixture.h"
#include "SavingTestSupport.h"
#include "control/HexAbilityShortcutManager.h"

#include <gtest/gtest.h>

namespace {

using Slot = HexAbilityShortcut;
using Slots = std::vector<HexAbilityShortcut>;

class HexAbilityShortcutLoaderTest : public item_world::ItemWorldTest {
protected:
    void SetUp() override {
        item_world::ItemWorldTest::SetUp();
        heal = HexAbilityLibrary::getInstance()->getAbilityId("minor_heal");
        helmet = item_world::itemType("leather_helmet");
        ASSERT_NE(heal, 0u);
    }
    HexAbilityShortcutManager& bar() { return *world.getAbilityShortcutManager(); }
    std::string save(const std::string& name) {
        EXPECT_TRUE(HexAbilityShortcutLoader(&world).saveShortcutsToDisk(folder.file(name)));
        return TemporaryFolder::read(folder.file(name));
    }
    Slots load(const std::string& text) {
        HexAbilityShortcutLoader(&world).loadShortcutsFromDisk(folder.write("ability_shortcuts.txt", text));
        return bar().getShortcuts();
    }

    uint64_t heal = 0;
    uint64_t helmet = 0;
    TemporaryFolder folder;
};

} // namespace

TEST_F(HexAbilityShortcutLoaderTest, ASmallBarIsWrittenSlotBySlotAndReadBack) {
    // An ability granted by an item, an empty slot, an item.
    bar().setShortcuts({Slot{Slot::ABILITY, 41, heal, 77, helmet}, Slot{}, Slot{Slot::ITEM, 0, 0, 1234, helmet}});
    const std::string text = save("bar.txt");
    EXPECT_EQ(text, "shortcuts\n{\n    shortcuts: 41,0,0\n    shortcut_items: 0,0,1234\n"
                    "    shortcut_ability_types: minor_heal,-,-\n"
                    "    shortcut_item_types: leather_helmet,-,leather_helmet\n}\n");

    bar().setShortcuts({});
    // The item that grants an ability is not kept, only its type.
    EXPECT_EQ(load(text), (Slots{Slot{Slot::ABILITY, 41, heal, 0, helmet}, Slot{},
                                 Slot{Slot::ITEM, 0, 0, 1234, helmet}}));
    EXPECT_EQ(save("again.txt"), text);
}

TEST_F(HexAbilityShortcutLoaderTest, AnEmptyBarIsWrittenAsFourEmptyListsAndEmptiesTheBarWhenRead) {
    const std::string text = save("empty.txt");
    EXPECT_EQ(text, "shortcuts\n{\n    shortcuts: \n    shortcut_items: \n    shortcut_ability_types: \n"
                    "    shortcut_item_types: \n}\n");
    for (const std::string& emptying : {text, std::string(""), std::string("shortcuts\n{\n}\n"),
                                        std::string("other\n{\n    shortcuts: 5\n}\n")}) {
        bar().setShortcuts({Slot{Slot::ITEM, 0, 0, 9, 0}});
        EXPECT_TRUE(load(emptying).empty()) << emptying;
    }
}

TEST_F(HexAbilityShortcutLoaderTest, SlotsFollowTheLongestListAndTheKindFollowsTheIds) {
    EXPECT_EQ(load("shortcuts\n{\n"
                   "    shortcuts: 5,6,0,0\n"
                   "    shortcut_items: 0,8\n"
                   "    shortcut_ability_types: -,minor_heal,minor_heal,no_such_ability,-\n"
                   "    shortcut_item_types: leather_helmet,invalid\n"
                   "    unknown: 1\n"
                   "}\n"),
              (Slots{Slot{Slot::ABILITY, 5, 0, 0, helmet},
                     // An item id makes an item slot, whatever ability the index also names.
                     Slot{Slot::ITEM, 0, 0, 8, 0},
                     // A known type alone makes an ability slot; an unknown name reads as type 0.
                     Slot{Slot::ABILITY, 0, heal, 0, 0}, Slot{}, Slot{}}));
    // A later list replaces an earlier one of the same key.
    EXPECT_EQ(load("shortcuts\n{\n    shortcuts: 1,2\n    shortcuts: 3\n}\n"),
              (Slots{Slot{Slot::ABILITY, 3, 0, 0, 0}}));
}

TEST_F(HexAbilityShortcutLoaderTest, ADamagedIdListLeavesTheBarAsItWas) {
    const Slots before{Slot{Slot::ITEM, 0, 0, 9, helmet}};
    for (const std::string& damaged : {std::string("shortcuts\n{\n    shortcuts: 1,,2\n}\n"),
                                       std::string("shortcuts\n{\n    shortcut_items: 4,x\n}\n"),
                                       std::string("shortcuts\n{\n    shortcuts: 1\n")}) {
        bar().setShortcuts(before);
        EXPECT_FALSE(errorText([&] { load(damaged); }).empty()) << damaged;
        EXPECT_EQ(bar().getShortcuts(), before) << damaged;
    }
}
