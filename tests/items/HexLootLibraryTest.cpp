/*
 * Feeds small loot tables written as text to a HexLootLibrary and checks the ids, entries,
 * settings and error lines that come out. The shipped data is loaded first, because item and
 * effect names in the tables are looked up in process-wide libraries, while the tables themselves
 * go into a library owned by the fixture. Good input is read as a folder and judged by what was
 * printed; bad input is read as one file and judged by the error that stopped it. The last test
 * runs the other way: an item library turns loot names into ids of the process-wide loot library.
 */
#include "ShippedLootAndCrafting.h"
#include "TemporaryFolder.h"

#include "HexStringLibrary.h"

#include "SkippedEntryLines.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A new fixture is made for each test, so loots starts empty and its ids count from 1; the tests
// rely on that when they expect fixed ids.
class HexLootLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { shipped::loadLootAndCrafting(); }

    // Loads the files into the test's own library; the printed output.
    std::string load(const std::vector<std::pair<std::string, std::string>>& files) {
        TemporaryFolder folder;
        for (const auto& [name, text] : files) folder.write(name, text);
        testing::internal::CaptureStdout();
        try {
            loots.loadLoots(folder.path().string());
        } catch (...) {
            // The capture has to end before the error goes on, as GoogleTest allows one stdout
            // capture at a time and the next one would abort.
            testing::internal::GetCapturedStdout();
            throw;
        }
        return testing::internal::GetCapturedStdout();
    }
    // The message of the error that ends loading, and the printed line.
    std::pair<std::string, std::string> loadFailing(const std::string& text) {
        TemporaryFolder folder;
        const std::string path = folder.write("bad.txt", text);
        testing::internal::CaptureStdout();
        std::string message;
        try {
            loots.loadLootFile(path);
        } catch (const std::exception& error) {
            message = error.what();
        }
        std::string out = testing::internal::GetCapturedStdout();
        // The line names the file; keep the rest comparable.
        if (auto at = out.find(path); at != std::string::npos) out.replace(at, path.size(), "<file>");
        return {message, out};
    }

    HexLootLibrary loots;
};

uint64_t item(const std::string& name) { return HexItemLibrary::getInstance()->getItemId(name); }

} // namespace

TEST_F(HexLootLibraryTest, EntriesAndSettingsAreReadAsWritten) {
    // LOOT takes item and chance, or item, largest stack and chance: "arrow, 20, 0.5" gives a
    // stack limit of 20 and a chance of 0.5, and without the middle value the limit is 1.
    // LOOT_LOOT takes table, chance and item, where NONE becomes item 0. EXCLUSIVE_LOOT takes
    // table and chance. Blanks around the commas are dropped. The nested tables named here don't
    // exist, which is fine because loading keeps the name as text.
    const std::string out = load({{"a.txt", "table\n{\n"
                                            "    LOOT: apple ,  0.25\n"
                                            "    LOOT: arrow, 20, 0.5\n"
                                            "    LOOT_LOOT: later_table, 0.75, leather_bag\n"
                                            "    LOOT_LOOT: nowhere, 1, NONE\n"
                                            "    EXCLUSIVE_LOOT: other, 0.1\n"
                                            "    SPREAD: 3\n    SPREAD: 2\n"
                                            "    EFFECT: white_clink\n"
                                            "    LOOT_TYPE: harvest\n"
                                            "    CUSTOMIZE: 2\n"
                                            "    CONTAINER_ITEM: wooden_chest\n"
                                            "    MIN_THREAT_LEVEL: 50\n"
                                            "    COLOUR: red\n"
                                            "}\n"
                                            "bare\n{\n    WHATEVER: 1\n}\n"
                                            "off\n{\n    CUSTOMIZE: 0\n}\n"}});
    // Lines come in the order the blocks load, by name, so bare is reported before table although
    // it stands later in the file.
    EXPECT_EQ(withFileNamesOnly(out), "Error. Unknown property WHATEVER. [HexLootLibrary, entry bare of a.txt]\n"
                                      "Error. Unknown property COLOUR. [HexLootLibrary, entry table of a.txt]\n");
    // Blocks load by name: bare 1, off 2, table 3.
    const uint64_t id = loots.getLootId("table");
    ASSERT_EQ(id, 3u);
    const std::vector<HexLootLibrary::ItemChanceDef>& entries = loots.getLootDef(id);
    ASSERT_EQ(entries.size(), 5u);
    struct Expected {
        uint64_t item;
        double chance;
        int32_t maxStack;
        std::string loot;
        bool exclusive;
    };
    const std::vector<Expected> expected = {
        {item("apple"), 0.25, 1, "", false},          {item("arrow"), 0.5, 20, "", false},
        {item("leather_bag"), 0.75, 1, "later_table", false}, {0, 1.0, 1, "nowhere", false},
        {0, 0.1, 1, "other", true},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].item_type_id, expected[i].item) << i;
        EXPECT_DOUBLE_EQ(entries[i].chance, expected[i].chance) << i;
        EXPECT_EQ(entries[i].max_stack, expected[i].maxStack) << i;
        EXPECT_EQ(entries[i].loot_name, expected[i].loot) << i;
        EXPECT_EQ(entries[i].exclusive, expected[i].exclusive) << i;
    }
    EXPECT_EQ(loots.getLootSpread(id), 2) << "the last value counts";
    EXPECT_EQ(loots.getLootEffect(id), HexVisualEffectLibrary::getInstance()->getVisualEffectId("white_clink"));
    EXPECT_EQ(HexStringLibrary::getInstance()->getString(loots.getLootType(id)), "harvest");
    EXPECT_TRUE(loots.isLootCustomizable(id));
    EXPECT_EQ(loots.getLootContainerItemType(id), item("wooden_chest"));
    EXPECT_EQ(loots.getMinThreatLevel(id), 50);

    // A block of unknown keys only, and the defaults.
    const uint64_t bare = loots.getLootId("bare");
    EXPECT_TRUE(loots.getLootDef(bare).empty());
    EXPECT_EQ(loots.getLootSpread(bare), 0);
    EXPECT_EQ(loots.getMinThreatLevel(bare), 0);
    EXPECT_EQ(loots.getLootType(bare), 0u);
    // CUSTOMIZE reads as a switch: the 2 of table is on, the 0 here off.
    EXPECT_FALSE(loots.isLootCustomizable(loots.getLootId("off")));

    // Unknown ids and names.
    EXPECT_EQ(loots.getLootId("nothing"), 0u);
    EXPECT_EQ(loots.getLootName(99), "invalid");
    EXPECT_EQ(loots.getLootName(id), "table");
    EXPECT_TRUE(loots.getLootDef(0).empty());
    EXPECT_EQ(loots.getLootEffect(99), 0u);
}

TEST_F(HexLootLibraryTest, DuplicatesKeepTheFirstAndTakeNoId) {
    const std::string out = load({{"a.txt", "same\n{\n    LOOT: apple, 1\n}\n"},
                                  {"b.txt", "same\n{\n    LOOT: bread, 1\n}\nzz\n{\n}\n"}});
    // The folder path in the middle varies, so just the start and the end are compared; rfind with
    // position 0 tests for a prefix.
    EXPECT_EQ(out.rfind("Error. Duplicate loot name same. [HexLootLibrary, entry same of ", 0), 0u) << out;
    EXPECT_TRUE(out.ends_with("/b.txt]\n")) << out;
    EXPECT_EQ(loots.getLootId("same"), 1u);
    EXPECT_EQ(loots.getLootDef(1)[0].item_type_id, item("apple"));
    // The refused block uses up no id, so zz is 2 and not 3.
    EXPECT_EQ(loots.getLootId("zz"), 2u);
    EXPECT_EQ(loots.defineLoot("same", {{"LOOT", "arrow, 1"}}), 1u);
}

TEST_F(HexLootLibraryTest, ABadEntryPrintsOneLineAndStopsLoading) {
    struct Case {
        std::string line;
        std::string error;
    };
    // NONE is accepted as the item of LOOT_LOOT but not of LOOT. A LOOT line with three values
    // reads the middle one as an int, so x fails there, while with two values "often" is read as
    // the chance. The bare stoi and stod are the texts the GNU C++ library puts into the
    // exception.
    const std::vector<Case> cases = {
        {"LOOT: apple, 2, 0.5, 9", "Error: invalid loot parameters: apple, 2, 0.5, 9."},
        {"LOOT: NONE, 0.5", "Error: invalid item name: NONE."},
        {"LOOT: spoon, 0.5", "Error: invalid item name: spoon."},
        {"LOOT: apple, x, 0.5", "stoi"},
        {"LOOT: apple, often", "stod"},
        {"LOOT_LOOT: other, 0.5", "Error: invalid loot parameters: other, 0.5."},
        {"EXCLUSIVE_LOOT: other, 0.5, apple", "Error: invalid loot parameters: other, 0.5, apple."},
        {"EFFECT: sparkles", "Error: invalid effect name: sparkles."},
        {"CONTAINER_ITEM: spoon", "Error: invalid item name: spoon."},
        {"SPREAD: wide", "stoi"},
    };
    for (const Case& c : cases) {
        // The same name can be tried in each round because a block that fails is not registered.
        auto [message, out] = loadFailing("broken\n{\n    " + c.line + "\n}\n");
        EXPECT_EQ(message, c.error) << c.line;
        // The start-up stops with one line naming the library, the file and
        // the entry; the library prints nothing of its own.
        EXPECT_EQ(out, "") << out;
        // The name outlives the failure, so the code that catches the error can say which entry
        // was being read.
        EXPECT_EQ(loots.getLoadingEntry(), "broken");
        EXPECT_EQ(loots.getLootId("broken"), 0u) << c.line;
    }
}

TEST_F(HexLootLibraryTest, ItemTypesGetTheLootIdsOfTheirNamesOnceResolved) {
    // The shipped chest breaks into its own loot; the loot map resolves it.
    const uint64_t chest = item("wooden_chest");
    EXPECT_EQ(HexItemLibrary::getInstance()->getItemLoots(chest).size(), 0u) << "names wait for the loot library";

    HexItemLibrary items;
    items.defineItem("crate", {{"LOOT", "broken_chest"}, {"LOOT", "no_such_loot"}, {"LOOT", "wheat_harvest"}});
    testing::internal::CaptureStdout();
    items.initialize_loot_map();
    // The unknown middle name is printed and left out, and the two good ones keep their order.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error. Invalid LOOT name no_such_loot.\n");
    // Names are resolved against the process-wide loot library, not the fixture's, which is empty
    // here.
    HexLootLibrary* shippedLoots = HexLootLibrary::getInstance();
    EXPECT_EQ(items.getItemLoots(items.getItemId("crate")),
              (std::vector<uint64_t>{shippedLoots->getLootId("broken_chest"), shippedLoots->getLootId("wheat_harvest")}));
}
