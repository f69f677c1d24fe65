/*
 * Feeds small recipe and recipe-list texts to the two crafting parsers and compares both the
 * stored definitions and the printed error lines. Each test loads its texts through a temporary
 * folder into libraries of its own, while item and effect names resolve against the shared shipped
 * ones. Recipes have to be loaded before lists, because a list turns recipe names into ids as it
 * is read.
 */
#include "../items/ShippedLootAndCrafting.h"
#include "SkippedEntryLines.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

class HexCraftingLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { shipped::loadLootAndCrafting(); }
    static std::string load(HexDefinitionLibrary& library,
                            const std::vector<std::pair<std::string, std::string>>& files) {
        TemporaryFolder folder;
        for (const auto& [name, text] : files) folder.write(name, text);
        testing::internal::CaptureStdout();
        library.loadFolder(folder.path().string());
        return testing::internal::GetCapturedStdout();
    }

    HexCraftingLibrary recipes;
    // Holds a pointer to recipes and is declared after it: members are destroyed in reverse order,
    // so the recipes outlive the lists.
    HexCraftingListLibrary lists{&recipes};
};

uint64_t item(const std::string& name) { return HexItemLibrary::getInstance()->getItemId(name); }
uint64_t effect(const std::string& name) { return HexVisualEffectLibrary::getInstance()->getVisualEffectId(name); }

} // namespace

TEST_F(HexCraftingLibraryTest, RecipesAreReadAsWrittenAndBadOnesAreSkipped) {
    const std::string out = load(
        recipes, {{"a.txt", "b\n{\n    INPUT: leather\n    INPUT: leather, 3, more\n    OUTPUT: leather_bag, 0\n"
                            "    RED_MANA_COST: 4\n    BLACK_MANA_COST: 2\n    REWARD_EXPERIENCE: 7\n"
                            "    CUSTOMIZABLE: 2\n}\n"
                            "a\n{\n    OUTPUT: bread\n    EFFECT: NONE\n}\n"},
                  {"b.txt", "c\n{\n}\nbad_count\n{\n    INPUT: leather, many\n}\n"
                            "bad_item\n{\n    OUTPUT: spoon\n}\nbad_both\n{\n    INPUT: spoon, x\n}\n"
                            "bad_key\n{\n    input: leather\n}\nbad_effect\n{\n    EFFECT: boom\n}\n"
                            "empty_input\n{\n    INPUT:\n}\n"},
                  {"c.txt", "a\n{\n    OUTPUT: apple\n}\n"}});
    auto line = [](const std::string& entry, const std::string& reason) {
        return skippedLine("HexCraftingLibrary", "b.txt", entry, "Error. Failed to parse crafting " + entry + ". " + reason);
    };
    // Entries of one file are handled in name order, not as written: bad_both comes before
    // bad_count although it stands later. Both its item and its count are bad, and the count is
    // the error reported.
    EXPECT_EQ(withFileNamesOnly(out), line("bad_both", notANumber("stoi")) + line("bad_count", notANumber("stoi")) +
                                          line("bad_effect", "Error. Unknown effect boom.") +
                                          line("bad_item", "Error. Unknown item spoon.") +
                                          line("bad_key", "Error. Unknown property input.") +
                                          line("empty_input", "Error. Unknown item .") +
                                          skippedLine("HexCraftingLibrary", "c.txt", "a", "Error. Duplicate crafting name a."));
    // Name order decides the ids too: a.txt writes b first, yet a gets 1 and b gets 2. The next
    // file's c follows with 3.
    EXPECT_EQ(recipes.getCraftingId("a"), 1u);
    EXPECT_EQ(recipes.getCraftingId("b"), 2u);
    EXPECT_EQ(recipes.getCraftingId("c"), 3u) << "failed blocks take no id";
    EXPECT_EQ(recipes.getCraftingId("bad_item"), 0u);

    const HexCraftingLibrary::CraftingDef& b = recipes.getCraftingDef(2);
    ASSERT_EQ(b.inputs.size(), 2u);
    EXPECT_EQ(b.inputs[0].item_type_id, item("leather"));
    // A missing count means 1. In "leather, 3, more" the third field is ignored, and the two
    // leather lines stay separate entries.
    EXPECT_EQ(b.inputs[0].count, 1);
    EXPECT_EQ(b.inputs[1].count, 3);
    ASSERT_EQ(b.outputs.size(), 1u);
    EXPECT_EQ(b.outputs[0].count, 0);
    EXPECT_EQ(b.mana_costs, (std::array<int32_t, 5>{0, 4, 0, 0, 2}));
    EXPECT_EQ(b.experience_reward, 7);
    EXPECT_TRUE(b.customizable);
    EXPECT_EQ(b.effect_id, effect("white_clink"));
    // Keeps the check above from passing with 0 on both sides. A block without an EFFECT line gets
    // white_clink, while EFFECT: NONE gives 0.
    ASSERT_NE(effect("white_clink"), 0u);
    EXPECT_EQ(recipes.getCraftingDef(1).effect_id, 0u);
    EXPECT_EQ(recipes.getCraftingDef(1).outputs[0].item_type_id, item("bread")) << "the first of two a's stays";

    // Ids that name no recipe, 0 included, give an empty definition instead of failing.
    EXPECT_TRUE(recipes.getCraftingDef(0).inputs.empty());
    EXPECT_EQ(recipes.getCraftingDef(99).effect_id, 0u);
    EXPECT_EQ(recipes.getCraftingName(99), "invalid");
    EXPECT_EQ(recipes.getCraftingName(2), "b");
}

TEST_F(HexCraftingLibraryTest, ListsResolveRecipeNamesInOrderWithoutRepeats) {
    load(recipes, {{"r.txt", "x\n{\n}\ny\n{\n}\n"}});
    const std::string out = load(lists, {{"a.txt", "b\n{\n    x\n    y: anything\n    x\n}\n"
                                                   "a\n{\n    nothing\n}\n"},
                                         {"b.txt", "b\n{\n    y\n}\n"}});
    EXPECT_EQ(withFileNamesOnly(out),
              skippedLine("HexCraftingListLibrary", "a.txt", "a", "Error. Invalid crafting name nothing") +
                  skippedLine("HexCraftingListLibrary", "a.txt", "b", "Error. Duplicate crafting name x") +
                  skippedLine("HexCraftingListLibrary", "b.txt", "b", "Error. Duplicate crafting list name b."));
    // Unlike a failed recipe, a list with an unknown recipe name still takes an id; it just ends
    // up empty.
    EXPECT_EQ(lists.getCraftingListId("a"), 1u);
    EXPECT_TRUE(lists.getCraftingList(1).empty());
    // The repeated x is reported and dropped, and the text after the colon of y is ignored.
    EXPECT_EQ(lists.getCraftingList(2), (std::vector<uint64_t>{recipes.getCraftingId("x"), recipes.getCraftingId("y")}));
    EXPECT_TRUE(lists.getCraftingList(0).empty());
    EXPECT_EQ(lists.getCraftingListId("zzz"), 0u);
}
