/*
 * Checks how text definitions become item types: ids, defaults, the effect of repeated keys, error
 * texts, and the abilities, rolls and loots attached to a type. Most tests write small definition
 * files to a temporary folder, load them into a fresh HexItemLibrary and compare both the stored
 * values and what was printed. Tile and ability names are looked up in shared singleton libraries,
 * so those must be filled before a definition that uses them is loaded. The last test loads the
 * shipped data in that order.
 */
#include "TestPaths.h"
#include "items/HexItemLibrary.h"

#include "ErrorText.h"
#include "TemporaryFolder.h"
#include "abilities/HexAbilityLibrary.h"
#include "graphics/HexVisualEffectLibrary.h"
#include "combat/HexCombatHandler.h"
#include "combat/HexDiceBonusLibrary.h"
#include "creatures/HexCreature.h"
#include "terrain/HexTileLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <string>

namespace {

using P = HexItem::Property;

// Loads the given files (name, text) into the library; returns what was printed.
std::string load(HexItemLibrary& library, const std::vector<std::pair<std::string, std::string>>& files) {
    // The folder object has to live until loadItems has read the files, so it spans the whole
    // function.
    TemporaryFolder folder;
    for (const auto& [name, text] : files) folder.write(name, text);
    testing::internal::CaptureStdout();
    try {
        library.loadItems(folder.path().string());
    } catch (...) {
        // Googletest allows one stdout capture at a time and aborts on a second. The capture is
        // therefore ended before the exception goes on, or the next load() would bring the test
        // program down.
        testing::internal::GetCapturedStdout();
        throw;
    }
    return testing::internal::GetCapturedStdout();
}

// Builds one definition: the name, then the lines between braces. Each line passed in must bring
// its own newline, or the closing brace would end up on the same line as the last key.
std::string block(const std::string& name, const std::string& lines = "") {
    return name + "\n{\n" + lines + "}\n";
}

// Reads one property by item name. An unknown name becomes id 0 here rather than an error, so
// tests check ids separately where that matters.
int32_t value(const HexItemLibrary& library, const std::string& name, P property) {
    return library.getItemTypeProperties(library.getItemId(name))[property];
}

} // namespace

TEST(HexItemLibraryTest, AnEmptyDefinitionHasTheDefaults) {
    HexItemLibrary library;
    EXPECT_EQ(load(library, {{"items.txt", block("pebble")}}), "");
    const uint64_t id = library.getItemId("pebble");
    // Numbering starts at 1, which leaves 0 free as the answer for an unknown name.
    ASSERT_EQ(id, 1u);
    // The braces set every property to 0, so comparing the whole array also proves that the
    // properties not named below have no other default.
    HexItem::Properties expected{};
    expected[P::VALID] = 1;
    expected[P::TYPE] = 1;
    expected[P::MAX_STACK_SIZE] = 1;
    expected[P::CURRENT_STACK_SIZE] = 1;
    expected[P::ATTACK_RANGE] = 1;
    expected[P::ATTACK_PROJECTILE_DELAY] = 1;
    EXPECT_EQ(library.getItemTypeProperties(id), expected);
    EXPECT_TRUE(library.getItemAbilityTypes(id).empty());
    EXPECT_TRUE(library.getItemLoots(id).empty());
    EXPECT_EQ(library.getItemDescription(id), "");
    EXPECT_EQ(library.getItemAttackRollId(id), 0u);
    EXPECT_FALSE(library.isItemDirectional(id));
    EXPECT_FALSE(library.hasBottomStackPosition(id));
}

TEST(HexItemLibraryTest, KeysSetTheirSlotsAndFlags) {
    std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
    char* argv[] = {executable.data()};
    // TILE_ID gives a tile by name, so the tile library must know its tiles before the items are
    // read.
    HexTileLibrary::getInstance()->initialize(1, argv);

    HexItemLibrary library;
    const std::string out = load(
        library, {{"items.txt",
                   block("bow", "    ATTACK_TYPE: RANGED_ATTACK_TYPE\n    WEIGHT:  12kg\n    MAX_STACK_SIZE: 3\n"
                                "    CONTAINER_SIZE: 4\n    ATTACK_RANGE: 6\n    BLOCKED_RED_MANA: -2\n"
                                "    SLOT_TYPE: TWO_HANDS_SLOT\n    TILE_ID: wooden_door_closed\n"
                                "    GRAPHICS: no_such_sprite.png\n    DRAW_TYPE: DIRECTIONAL\n    DRAW_TYPE: NORMAL\n"
                                "    STACK_POSITION: BOTTOM\n    STACK_POSITION: TOP\n    WEIGHT: 13\n") +
                       block("staff", "    DICE_TYPE: SPELL_DICE\n    ATTACK_TYPE: RANGED_ATTACK_TYPE\n") +
                       block("wand", "    ATTACK_TYPE: RANGED_ATTACK_TYPE\n    DICE_TYPE: SPELL_DICE\n") +
                       block("club", "    ATTACK_TYPE: MEELE_ATTACK_TYPE\n    ATTACK_DAMAGE: 1d4\n"
                                 "    ATTACK_DAMAGE: 2d6+1\n") +
                       block("note", "    DESCRIPTION: A\n    PLURAL_DESCRIPTION: Notes\n    DESCRIPTION: B\n")}});
    EXPECT_EQ(out, "");
    const uint64_t bow = library.getItemId("bow");
    // The bow has no DICE_TYPE line; the ranged attack type alone supplies the matching dice.
    EXPECT_EQ(value(library, "bow", P::DICE_TYPE), HexCombatHandler::RANGED_DICE);
    EXPECT_EQ(value(library, "bow", P::WEIGHT), 13) << "a later line overwrites";
    EXPECT_EQ(value(library, "bow", P::MAX_STACK_SIZE), 3);
    EXPECT_EQ(value(library, "bow", P::CONTAINER_SIZE), 4);
    EXPECT_EQ(value(library, "bow", P::ATTACK_RANGE), 6);
    EXPECT_EQ(value(library, "bow", P::BLOCKED_RED_MANA), -2);
    EXPECT_EQ(value(library, "bow", P::SLOT_TYPE), HexItem::TWO_HANDS_SLOT);
    EXPECT_EQ(value(library, "bow", P::TILE_ID),
              static_cast<int32_t>(HexTileLibrary::getInstance()->getTileId("wooden_door_closed")));
    // Without this the comparison above would also hold if the tile name were unknown and both
    // sides were 0.
    EXPECT_NE(value(library, "bow", P::TILE_ID), 0);
    EXPECT_EQ(value(library, "bow", P::GRAPHICS), 0) << "an unknown sprite gives 0, silently";
    EXPECT_TRUE(library.isItemDirectional(bow)) << "NORMAL does not undo DIRECTIONAL";
    EXPECT_TRUE(library.hasBottomStackPosition(bow)) << "TOP does not undo BOTTOM";
    // A written DICE_TYPE wins over the dice implied by ATTACK_TYPE, whichever of the two lines
    // comes first.
    EXPECT_EQ(value(library, "staff", P::DICE_TYPE), HexCombatHandler::SPELL_DICE);
    EXPECT_EQ(value(library, "wand", P::DICE_TYPE), HexCombatHandler::SPELL_DICE);
    EXPECT_EQ(value(library, "club", P::DICE_TYPE), HexCombatHandler::MEELE_DICE);

    // Two attack lines register two rolls; the type names the last.
    const uint64_t club = library.getItemId("club");
    const uint64_t roll = library.getItemAttackRollId(club);
    ASSERT_NE(roll, 0u);
    // The roll for 1d4 stays registered although no id on the club leads to it any more, so rolls
    // must not be counted as one per item.
    EXPECT_EQ(library.getItemDiceRolls().size(), 2u);
    EXPECT_EQ(library.getItemDiceRolls().at(roll).serialize(), HexDiceRoll::parse("2d6+1").serialize());

    // Repeated DESCRIPTION lines are joined with a newline, unlike WEIGHT, where the last line
    // wins. The plural line between them does not break the text.
    EXPECT_EQ(library.getItemDescription(library.getItemId("note")), "A\nB");
    EXPECT_EQ(library.getItemPluralDescription(library.getItemId("note")), "Notes");
}

TEST(HexItemLibraryTest, IdsFollowFileAndBlockOrderAndDuplicatesTakeNoId) {
    HexItemLibrary library;
    // Blocks within a file are taken by name, not by their place in the text: alpha gets 1 and
    // zeta 2. In b.txt the second alpha comes first and is refused without using up a number, so
    // beta gets 3 and gamma 4.
    const std::string out = load(library, {{"a.txt", block("zeta") + block("alpha")},
                                           {"b.txt", block("beta") + block("alpha", "    WEIGHT: 9\n")},
                                           {"c.txt", block("gamma")}});
    // The message contains the path of the temporary folder, which differs between runs, so its
    // start and its end are compared separately.
    EXPECT_EQ(out.rfind("Error. Duplicate item name alpha. [HexItemLibrary, entry alpha of ", 0), 0u) << out;
    EXPECT_TRUE(out.ends_with("/b.txt]\n")) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(library.getItemId("alpha"), 1u);
    EXPECT_EQ(library.getItemId("zeta"), 2u);
    EXPECT_EQ(library.getItemId("beta"), 3u);
    EXPECT_EQ(library.getItemId("gamma"), 4u);
    EXPECT_EQ(value(library, "alpha", P::WEIGHT), 0) << "the first definition stays";
    // Defining a known name again returns the id it already has. The new name after it gets 5, the
    // next free number.
    EXPECT_EQ(library.defineItem("alpha", {{"WEIGHT", "5"}}), 1u);
    EXPECT_EQ(library.defineItem("delta", {}), 5u);

    EXPECT_EQ(library.getItemName(3), "beta");
    // Ids that were never given out are answered with a placeholder name or zeroed properties, not
    // with an exception.
    EXPECT_EQ(library.getItemName(0), "invalid");
    EXPECT_EQ(library.getItemName(99), "invalid");
    EXPECT_EQ(library.getItemId("nothing"), 0u);
    EXPECT_EQ(library.getItemTypeProperties(99)[P::VALID], 0);
}

// A bad entry stops the loading: nothing after it is read, and start-up ends
// with the library's line naming the entry and the fault.
TEST(HexItemLibraryTest, ABadEntryStopsLoadingWithItsError) {
    struct Case {
        std::string lines;
        std::string error;
    };
    // Keys and values are case-sensitive: weight and bottom fail although WEIGHT and BOTTOM are
    // accepted.
    const Case cases[] = {
        {"    COLOUR: red\n", "Error. Unknown property: COLOUR."},
        {"    weight: 3\n", "Error. Unknown property: weight."},
        {"    DRAW_TYPE: SIDEWAYS\n", "Error: draw type SIDEWAYS is invalid."},
        {"    STACK_POSITION: bottom\n", "Error: stack position bottom is invalid."},
        {"    ABILITY: fly\n", "Error. Unknown ability: fly."},
        {"    SLOT_TYPE: POCKET\n", "Error: slot type POCKET is invalid."},
        {"    ATTACK_TYPE: BITE\n", "Error: attack type BITE is invalid."},
        {"    DICE_TYPE: D20\n", "Error: dice type D20 is invalid."},
        {"    CONTAINER_SIZE: -1\n", "Error. Invalid container size: -1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        HexItemLibrary library;
        const std::string error = errorOf([&] {
            // The block later sorts after bad in the same file, and other stands in the following
            // file, so both ways of carrying on past the error are covered.
            load(library, {{"a.txt", block("bad", c.lines) + block("later")}, {"b.txt", block("other")}});
        });
        // The entry's own line, with nothing in front of it.
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(library.getItemId("bad"), 0u);
        EXPECT_EQ(library.getItemId("later"), 0u) << "loading stopped";
        EXPECT_EQ(library.getItemId("other"), 0u) << "loading stopped";
    }
    // Numbers that do not begin with a digit or do not fit 32 bits fail too.
    for (const char* number : {"heavy", "2147483648"}) {
        HexItemLibrary library;
        EXPECT_EQ(errorOf([&] { load(library, {{"a.txt", block("bad", std::string("    WEIGHT: ") + number + "\n")}}); })
                      .rfind("Error. Failed to parse item bad. ", 0),
                  0u);
        EXPECT_EQ(library.getItemId("bad"), 0u);
    }
    HexItemLibrary library;
    // A folder that does not exist is an error, not an empty library.
    EXPECT_NE(errorOf([&] { library.loadItems("/no/such/folder"); }), "");
}

TEST(HexItemLibraryTest, DefenceBonusesMakeImplicitAbilitiesInListOrder) {
    HexItemLibrary library;
    load(library, {{"a.txt", block("buckler", "    DEFENSE_BONUS: 1d4\n")}});
    const uint64_t buckler = library.getItemId("buckler");
    // The ability is registered in the shared ability library, so its number depends on what ran
    // earlier in the process. The test therefore derives the expected name from the id instead of
    // fixing either.
    const uint64_t first = library.getItemImplicitAbilityId(buckler);
    ASSERT_NE(first, 0u);
    const std::string firstName = HexAbilityLibrary::getInstance()->getAbilityName(first);
    EXPECT_EQ(firstName, "implicit_passive_stat_" + std::to_string(first));
    EXPECT_EQ(library.getItemAbilityTypes(buckler), (std::vector<uint64_t>{first}));
    EXPECT_NE(library.getItemDefenseRollId(buckler), 0u);

    // ABILITY x, DEFENSE_BONUS, ABILITY y: the implicit ability stands between them.
    load(library, {{"b.txt", block("tower", "    ABILITY: " + firstName + "\n    DEFENSE_BONUS: 2\n    ABILITY: " +
                                                firstName + "\n")}});
    const uint64_t tower = library.getItemId("tower");
    const uint64_t second = library.getItemImplicitAbilityId(tower);
    EXPECT_NE(second, first);
    EXPECT_EQ(library.getItemAbilityTypes(tower), (std::vector<uint64_t>{first, second, first}));

    const std::set<uint64_t>& carriers = library.getItemsWithAbilityType(first);
    // The tower carries the ability twice but appears once, since the carriers are a set.
    EXPECT_EQ(carriers, (std::set<uint64_t>{buckler, tower}));
    const std::set<uint64_t>& none = library.getItemsWithAbilityType(987654);
    EXPECT_TRUE(none.empty());
    // Compares addresses: asking again for an unknown ability must return the same set object, so
    // the reference taken before stays usable.
    EXPECT_EQ(&library.getItemsWithAbilityType(987654), &none) << "the answer is cached";

    // The bonus joins defence rolls only.
    const uint64_t rollId = library.getItemDefenseRollId(buckler);
    EXPECT_EQ(library.getItemDiceRolls().at(rollId).serialize(), "1d4");
}

TEST(HexItemLibraryTest, LootNamesResolveOnceEveryLibraryHasLoaded) {
    HexItemLibrary library;
    load(library, {{"a.txt", block("crate", "    LOOT: no_such_loot\n")}});
    const uint64_t crate = library.getItemId("crate");
    EXPECT_TRUE(library.getItemLoots(crate).empty());
    testing::internal::CaptureStdout();
    // Loot names are kept as text while items load and are looked up by this call. An unknown one
    // is printed and left out; it does not throw as an unknown ability does.
    library.initialize_loot_map();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error. Invalid LOOT name no_such_loot.\n");
    EXPECT_TRUE(library.getItemLoots(crate).empty());
}

TEST(HexItemLibraryTest, TheShippedItemsLoadCleanly) {
    std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
    char* argv[] = {executable.data()};
    // The order matters: abilities name visual effects, and an item with an unknown ability stops
    // the loading, so the item library comes last.
    HexTileLibrary::getInstance()->initialize(1, argv);
    HexVisualEffectLibrary::getInstance()->initialize(1, argv); // named by the abilities
    HexAbilityLibrary::getInstance()->initialize(1, argv); // the abilities items carry
    HexItemLibrary library;
    testing::internal::CaptureStdout();
    library.loadItems(std::string(QUILLMARSH_SOURCE_DIR) + "/data/items");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Names the rest of the game looks up.
    for (const char* name : {"leather_bag", "adventuring_manual", "the_atlas", "ruler", "alpaca_corpse", "blood",
                             "teleport_base", "copper_pickaxe", "meat_cleaver", "stone_hoe", "sharp_stone",
                             "copper_scissors", "copper_hatchet", "workbench", "furnace", "stone_anvil",
                             "copper_anvil", "tantalum_anvil", "leather", "wood_log", "wheat_seed"}) {
        EXPECT_NE(library.getItemId(name), 0u) << name;
    }
    EXPECT_GT(value(library, "leather_bag", P::CONTAINER_SIZE), 0);
    // A creature's loot is made into its corpse: a hunted animal's corpse without a container would leave no meat.
    for (const char* corpse : {"alpaca_corpse", "mama_llama_corpse"}) {
        EXPECT_GT(value(library, corpse, P::CONTAINER_SIZE), 0) << corpse;
    }
    // Every sprite an item names is a shipped sheet.
    for (const std::string& path :
         HexDefinitionLibrary::listRegularFilesSorted(std::string(QUILLMARSH_SOURCE_DIR) + "/data/items")) {
        for (const auto& [name, entries] : HexFileLoader::loadFileContents(path)) {
            for (const auto& [key, sprite] : entries) {
                if (key != "GRAPHICS") continue;
                EXPECT_TRUE(std::filesystem::exists(std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics/" + sprite))
                    << name << " names " << sprite;
            }
        }
    }
    EXPECT_NE(value(library, "wooden_door", P::TILE_ID), 0);
}
