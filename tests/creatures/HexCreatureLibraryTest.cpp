/*
 * Feeds small creature texts to a HexCreatureLibrary and checks the ids, property slots, texts,
 * dice rolls and printed errors that come out. Many tests go through load(), which writes one
 * temporary file, loads it and returns the printed lines, and then read slots with value(). Ids
 * are handed out from 1 in reading order and 0 means no such creature, so an expected id depends
 * on which earlier entries were kept. Strings and dice bonuses live in process-wide libraries that
 * outlast a test, so their ids are compared with each other or looked up, not expected as fixed
 * numbers.
 */
#include "TestPaths.h"
#include "creatures/HexCreatureLibrary.h"

#include "HexStringLibrary.h"
#include "TemporaryFolder.h"
#include "combat/DiceRollContext.h"
#include "combat/HexDiceBonusLibrary.h"
#include "creatures/HexCreatureMasterManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using P = HexCreature::Property;

// A type name that no entry defined gives id 0 here and no failure, so a misspelt name shows up as
// the slot values of type 0. The enum value is used directly as the index, which is why slots
// without a keyword can be read with a cast.
int32_t value(const HexCreatureLibrary& library, const std::string& type, P property) {
    return library.getCreatureTypeProperties(library.getCreatureId(type))[static_cast<size_t>(property)];
}

// Loads one file of blocks into a fresh library; returns what was printed.
std::string load(HexCreatureLibrary& library, const std::string& text) {
    TemporaryFolder folder;
    folder.write("creatures.txt", text);
    // gtest allows one stdout capture at a time, so load() must not be called while another
    // capture is open.
    testing::internal::CaptureStdout();
    library.loadCreatures(folder.path().string());
    std::string output = testing::internal::GetCapturedStdout();
    // The folder is gone when the caller reads the lines that name its file.
    const std::string path = folder.file("creatures.txt");
    // The search resumes at the replaced spot. The placeholder does not contain the path, so each
    // round removes one occurrence and the loop ends. Expected errors can then be written as fixed
    // text, whatever path the temporary folder has.
    for (size_t at = output.find(path); at != std::string::npos; at = output.find(path, at)) {
        output.replace(at, path.size(), "<file>");
    }
    return output;
}

// The line of a creature entry of that file left out for the reason.
std::string skipped(const std::string& entry, const std::string& reason) {
    // The line break is part of the text, so several results can be joined with + to match
    // consecutive lines of output.
    return "Error. Failed to parse creature " + entry + ". " + reason + " [HexCreatureLibrary, entry " + entry +
           " of <file>]\n";
}

}  // namespace

// An entry without keywords takes its slots from defaults, and its rates are computed from them.
// The expected numbers fit maximum * 65536 / full time, cut to a whole number. With 10 as maximum,
// health gives 10 * 65536 / 24000 = 27.3, so 27; stamina gives 10 * 65536 / 12000 = 54.6, so 54;
// mana gives 10 * 65536 / 6000 = 109.2, so 109.
TEST(HexCreatureLibraryTest, DefaultsAndDerivedRatesOfAnEmptyType) {
    HexCreatureLibrary library;
    EXPECT_EQ(load(library, "blob\n{\n}\n"), "");
    // ASSERT and not EXPECT, since the slot checks below would read the wrong type if the entry
    // had not been kept.
    ASSERT_EQ(library.getCreatureId("blob"), 1u);

    struct Case {
        P property;
        int32_t expected;
    };
    // Current health and nutrition equal their maxima, 10 and 10000, because a type starts full.
    // The -100 of NUTRITION_REGEN is a default of its own: a rate given in a file is scaled and
    // negated before it is stored.
    const Case cases[] = {
        {P::VALID, 1}, {P::ALIVE, 1}, {P::TYPE, 1}, {P::NAME, 0}, {P::MOVE_DELAY, 100}, {P::STEP_HEIGHT, 1},
        {P::CLEARANCE_HEIGHT, 2}, {P::NAME_HEIGHT, 1000}, {P::MAX_HEALTH, 10}, {P::CURRENT_HEALTH, 10},
        {P::HEALTH_REGEN, 27}, {P::STAMINA_REGEN, 54}, {P::BLUE_MANA_REGEN, 109}, {P::RED_MANA_REGEN, 109},
        {P::BLACK_MANA_REGEN, 109}, {P::CURRENT_BLACK_MANA, 10}, {P::MAX_NUTRITION, 10000},
        {P::CURRENT_NUTRITION, 10000}, {P::NUTRITION_REGEN, -100}, {P::FULL_HEALTH_REGEN_TIME, 24000},
        {P::FULL_STAMINA_REGEN_TIME, 12000}, {P::FULL_WHITE_MANA_REGEN_TIME, 6000}, {P::ATTACK_RANGE, 1},
        {P::ATTACK_DELAY, 200}, {P::ATTACK_PROJECTILE_DELAY, 20}, {P::ATTACK_DICE_TYPE, 0},
        {static_cast<P>(61), 0}, {P::INVENTORY_ID, 0}, {static_cast<P>(71), 0},  // 61, 71: no keyword
    };
    for (const Case& c : cases) {
        // The slot number is printed because a failure names the same source line for the whole
        // table.
        EXPECT_EQ(value(library, "blob", c.property), c.expected) << "slot " << static_cast<int>(c.property);
    }
}

TEST(HexCreatureLibraryTest, RatesFollowMaximaAndFullTimes) {
    HexCreatureLibrary library;
    load(library,
         "a\n{\n    MAX_HEALTH: 50\n    FULL_HEALTH_REGEN_TIME: 5000\n    NUTRITION_REGEN: 1\n}\n"
         "b\n{\n    FULL_RED_MANA_REGEN_TIME: 0\n    FULL_HEALTH_REGEN_TIME: -1\n    NUTRITION_REGEN: 0.5\n"
         "    FULL_BROWN_MANA_REGEN_TIME: -5\n    FULL_BLUE_MANA_REGEN_TIME: -5\n}\n"
         "c\n{\n    FULL_HEALTH_REGEN_TIME: 0\n    CURRENT_NUTRITION: 77\n    MAX_HEALTH: 1000000\n}\n");
    EXPECT_EQ(value(library, "a", P::CURRENT_HEALTH), 50);
    EXPECT_EQ(value(library, "a", P::HEALTH_REGEN), 655);
    EXPECT_EQ(value(library, "a", P::NUTRITION_REGEN), -655);
    // A full time of 0 means no regeneration and must not end in a division by zero. Type c shows
    // the same for health.
    EXPECT_EQ(value(library, "b", P::RED_MANA_REGEN), 0);
    // A negative time gives the smallest rate, 1, although 10 * 65536 / -1 would be far below
    // zero.
    EXPECT_EQ(value(library, "b", P::HEALTH_REGEN), 1);
    EXPECT_EQ(value(library, "b", P::BLUE_MANA_REGEN), 1);   // negative time: still a rate
    EXPECT_EQ(value(library, "b", P::BROWN_MANA_REGEN), 0);  // negative time: none for brown
    EXPECT_EQ(value(library, "b", P::NUTRITION_REGEN), -327);
    EXPECT_EQ(value(library, "c", P::HEALTH_REGEN), 0);
    // A CURRENT_NUTRITION from the file is kept, whereas current health follows MAX_HEALTH.
    EXPECT_EQ(value(library, "c", P::CURRENT_NUTRITION), 77);
    EXPECT_EQ(value(library, "c", P::CURRENT_HEALTH), 1000000);
}

// Without ATTACK_DICE_TYPE the dice come from the attack type; ranged and boomerang attacks both
// roll ranged dice. The mage names its dice before its attack type, so a later ATTACK_TYPE line
// that overwrote the slot would show up as RANGED_DICE.
TEST(HexCreatureLibraryTest, DiceTypeFollowsAttackTypeUnlessGiven) {
    HexCreatureLibrary library;
    load(library,
         "archer\n{\n    ATTACK_TYPE: RANGED_ATTACK_TYPE\n}\n"
         "mage\n{\n    ATTACK_DICE_TYPE: SPELL_DICE\n    ATTACK_TYPE: RANGED_ATTACK_TYPE\n}\n"
         "thrower\n{\n    ATTACK_TYPE: BOOMERANG_ATTACK_TYPE\n}\n"
         "warrior\n{\n    ATTACK_TYPE: MEELE_ATTACK_TYPE\n}\n");
    EXPECT_EQ(value(library, "archer", P::ATTACK_DICE_TYPE), HexCombatHandler::RANGED_DICE);
    EXPECT_EQ(value(library, "mage", P::ATTACK_DICE_TYPE), HexCombatHandler::SPELL_DICE);
    EXPECT_EQ(value(library, "thrower", P::ATTACK_DICE_TYPE), HexCombatHandler::RANGED_DICE);
    EXPECT_EQ(value(library, "warrior", P::ATTACK_DICE_TYPE), HexCombatHandler::MEELE_DICE);
}

// One file mixes kept and failing entries to show what a failure leaves behind. a_first takes id 1
// and b_current 2. goblin fails at SPEED, after its description, slot and roll have already been
// read, so these have to be undone before h_after takes id 3.
TEST(HexCreatureLibraryTest, LoadErrorsNameTheCreatureAndFailedEntriesGiveUpTheirId) {
    HexCreatureLibrary library;
    std::string output = load(library,
                              "a_first\n{\n    ATTACK_DAMAGE: 1d4\n}\n"
                              "b_current\n{\n    CURRENT_HEALTH: 3\n}\n"
                              "goblin\n{\n    DESCRIPTION: lost\n    SLOT: HAND_SLOT\n    ATTACK_DAMAGE: 2d6\n"
                              "    SPEED: 3\n}\n"
                              "h_after\n{\n}\n"
                              "i_number\n{\n    MAX_HEALTH: lots\n}\n"
                              "j_slot\n{\n    SLOT: TAIL_SLOT\n}\n"
                              "k_attack\n{\n    ATTACK_TYPE: BITE\n}\n"
                              "l_dice\n{\n    DEFENSE: 2dx\n}\n"
                              "m_nutrition\n{\n    NUTRITION_REGEN: fast\n}\n"
                              "n_range\n{\n    MAX_HEALTH: 99999999999\n}\n"
                              "o_nutrition\n{\n    NUTRITION_REGEN: 1e9\n}\n"
                              "p_nutrition\n{\n    NUTRITION_REGEN: nan\n}\n");
    // The reason names the standard conversion, stoi for whole numbers and stod for decimals, with
    // one wording for text that is no number and for a value out of range. So the MAX_HEALTH
    // values "lots" and 99999999999 expect the same reason.
    const std::string stoi = "stoi: a value is not a number, or out of range.";
    const std::string stod = "stod: a value is not a number, or out of range.";
    // Errors come in file order, so the part before the l_dice line can be compared exactly.
    // CURRENT_HEALTH is reported as property 15 without failing the entry, which is why that line
    // is not built with skipped(). For l_dice the reason is left open and just the start of the
    // line is checked.
    EXPECT_EQ(output.substr(0, output.find("Error. Failed to parse creature l_dice")),
              "Error. Creature property 15 can't be read. [HexCreatureLibrary, entry b_current of <file>]\n" +
                  skipped("goblin", "Error: property SPEED is invalid.") + skipped("i_number", stoi) +
                  skipped("j_slot", "Error: container slot type TAIL_SLOT is invalid.") +
                  skipped("k_attack", "Error: attack type BITE is invalid."));
    EXPECT_NE(output.find("Error. Failed to parse creature l_dice. "), std::string::npos);
    EXPECT_NE(output.find(skipped("m_nutrition", stod)), std::string::npos);
    EXPECT_NE(output.find(skipped("n_range", stoi)), std::string::npos);
    // A nutrition rate no 32-bit slot can hold fails the entry rather than wrapping.
    EXPECT_NE(output.find(skipped("o_nutrition", stod)), std::string::npos);
    // stod itself accepts both 1e9 and nan. The first scales to about 6.5e11, beyond the 32-bit
    // limit of about 2.1e9; nan compares false with both limits, so the range check has to be
    // written in a way that catches it.
    EXPECT_NE(output.find(skipped("p_nutrition", stod)), std::string::npos);
    EXPECT_EQ(library.getCreatureId("o_nutrition"), 0u);

    EXPECT_EQ(library.getCreatureId("a_first"), 1u);
    EXPECT_EQ(library.getCreatureId("b_current"), 2u);
    EXPECT_EQ(value(library, "b_current", P::CURRENT_HEALTH), 10);  // still starts full
    EXPECT_EQ(library.getCreatureId("goblin"), 0u);
    EXPECT_EQ(library.getCreatureId("h_after"), 3u);  // the id goblin would have had
    EXPECT_EQ(value(library, "h_after", P::TYPE), 3);
    // Nothing of the failed goblin stays with the type that took its id.
    EXPECT_EQ(library.getCreatureDescription(3), "");
    EXPECT_TRUE(library.getCreatureSlotTypes(3).empty());
    EXPECT_EQ(library.getCreatureAttackRollId(3), 0u);
    EXPECT_EQ(library.getCreatureDiceRolls().size(), 1u);  // only a_first's roll
    // The count alone would also fit if goblin's 2d6 had stayed and a_first's roll were gone, so
    // the remaining key is checked too.
    EXPECT_EQ(library.getCreatureDiceRolls().count(library.getCreatureAttackRollId(1)), 1u);
}

// a.txt is read first, so its wolf with 5 health wins and the error names b.txt. The refused wolf
// uses up no id and does not stop the file: yak is still read and gets id 2.
TEST(HexCreatureLibraryTest, DuplicateNamesKeepTheFirstFile) {
    // load() writes a single file, so this test captures the output itself. The folder is still
    // alive when the error is compared, and the real path can be used.
    TemporaryFolder folder;
    folder.write("a.txt", "wolf\n{\n    MAX_HEALTH: 5\n}\n");
    folder.write("b.txt", "wolf\n{\n    MAX_HEALTH: 7\n}\nyak\n{\n}\n");
    HexCreatureLibrary library;
    testing::internal::CaptureStdout();
    library.loadCreatures(folder.path().string());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error. Duplicate creature name wolf. [HexCreatureLibrary, entry wolf of " + folder.file("b.txt") + "]\n");
    EXPECT_EQ(value(library, "wolf", P::MAX_HEALTH), 5);
    EXPECT_EQ(library.getCreatureId("yak"), 2u);
}

// Repeated keywords act differently: DESCRIPTION lines are joined with a line break, SLOT adds an
// element per line even when equal, and a second DEFENSE replaces the first. The names starting
// with "no_" are unknown to their libraries and resolve to 0 without a printed line, hence the
// empty expected output.
TEST(HexCreatureLibraryTest, TextsSlotsRollsAndUnknownNames) {
    HexCreatureLibrary library;
    EXPECT_EQ(load(library,
                   "knight\n{\n    NAME: Sir Knight\n    DESCRIPTION: first\n    DESCRIPTION: second\n"
                   "    SLOT: HAND_SLOT\n    SLOT: HAND_SLOT\n    ATTACK_DAMAGE: 2d6+1\n    DEFENSE: 1d4\n"
                   "    DEFENSE: 1d8\n    BRAIN: no_brain\n    CORPSE: no_item\n    LOOT: no_loot\n"
                   "    DIET: no_list\n    MOVE_PROFILE: no_profile\n    ATTACK_EFFECT: no_effect\n"
                   "    GRAPHICS: no_image.png\n    ABILITY: no_ability\n    PALETTE_SET: no_set\n"
                   "    GRAPHICS_ALTERNATIVES: no_list\n}\n"),
              "");
    uint64_t id = library.getCreatureId("knight");
    // The NAME slot holds an id of the process-wide string library, not the text.
    EXPECT_EQ(HexStringLibrary::getInstance()->getString(
                  static_cast<uint64_t>(value(library, "knight", P::NAME))),
              "Sir Knight");
    EXPECT_EQ(library.getCreatureDescription(id), "first\nsecond");
    EXPECT_EQ(library.getCreatureSlotTypes(id),
              (std::vector<HexContainer::ContainerSlotType>{HexContainer::HAND_SLOT, HexContainer::HAND_SLOT}));
    // Both sides are serialised from a roll, so the check does not depend on how a roll is written
    // as text.
    EXPECT_EQ(library.getCreatureDiceRolls().at(library.getCreatureAttackRollId(id)).serialize(),
              HexDiceRoll::parse("2d6+1").serialize());
    EXPECT_EQ(library.getCreatureDiceRolls().at(library.getCreatureDefenseRollId(id)).serialize(),
              HexDiceRoll::parse("1d8").serialize());
    for (P property : {P::BRAIN, P::CORPSE, P::LOOT, P::DIET, P::MOVE_PROFILE, P::ATTACK_EFFECT_ID,
                       P::GRAPHICS_ID}) {
        EXPECT_EQ(value(library, "knight", property), 0);
    }
    // An unknown ability still takes a place in the list, as id 0.
    EXPECT_EQ(library.getCreatureAbilities(id), (std::vector<uint64_t>{0}));
    EXPECT_EQ(library.getCreaturePaletteSetId(id), 0u);
    EXPECT_EQ(library.getCreatureSpriteAlternativesId(id), 0u);
}

// Nothing is loaded, so id 4 is undefined. The getters answer with "invalid", zeros or empty
// values and do not throw; isCreature is what tells such an id from a real type.
TEST(HexCreatureLibraryTest, UndefinedTypesAnswerEmpty) {
    HexCreatureLibrary library;
    EXPECT_EQ(library.getCreatureName(4), "invalid");
    EXPECT_FALSE(library.isCreature(4));
    for (int32_t v : library.getCreatureTypeProperties(4)) EXPECT_EQ(v, 0);
    EXPECT_EQ(library.getCreatureDescription(4), "");
    EXPECT_EQ(library.getCreatureAttackRollId(4), 0u);
}

// A bonus is made at the first request for a pair of dice type and level, and the same id is
// handed out afterwards. Levels of 0 and below have no bonus and give id 0.
TEST(HexCreatureLibraryTest, LevelDiceBonusesAreMadeOncePerDiceAndLevel) {
    HexCreatureLibrary library;
    uint64_t melee3 = library.getLevelDiceBonusId(HexCombatHandler::MEELE_DICE, 3);
    EXPECT_NE(melee3, 0u);
    EXPECT_EQ(library.getLevelDiceBonusId(HexCombatHandler::MEELE_DICE, 3), melee3);
    EXPECT_EQ(library.getLevelDiceBonusId(HexCombatHandler::MEELE_DICE, 0), 0u);
    EXPECT_EQ(library.getLevelDiceBonusId(HexCombatHandler::MEELE_DICE, -2), 0u);
    uint64_t ranged3 = library.getLevelDiceBonusId(HexCombatHandler::RANGED_DICE, 3);
    EXPECT_NE(ranged3, melee3);

    // The context stands for a roll with melee dice. The ranged bonus of the same level must not
    // apply to it, so the two dice types cannot share one bonus.
    DiceRollContext melee;
    melee.diceType = HexCombatHandler::MEELE_DICE;
    EXPECT_TRUE(HexDiceBonusLibrary::getInstance()->appliesTo(melee3, melee));
    EXPECT_FALSE(HexDiceBonusLibrary::getInstance()->appliesTo(ranged3, melee));
    EXPECT_EQ(HexDiceBonusLibrary::getInstance()->getRoll(melee3)->serialize(), HexDiceRoll::parse("1d3").serialize());
}

// Reads the data folder of the source tree, so a bad entry there fails the test through its
// printed line. The list of names catches an entry that has gone away, which would print nothing.
TEST(HexCreatureLibraryTest, ShippedCreaturesLoadWithoutErrors) {
    HexCreatureLibrary library;
    testing::internal::CaptureStdout();
    library.loadCreatures(std::string(QUILLMARSH_SOURCE_DIR) + "/data/creatures");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (const char* name : {"human", "alpaca", "mama_llama", "goblin", "skeleton", "snake", "spider", "whelp"}) {
        EXPECT_NE(library.getCreatureId(name), 0u) << name;
    }
}

// Every creature of a type is saved with the type's NAME, and a save refuses
// a name such as "Al/paca": the type is kept without the name, with one line
// naming the file and the entry. Before, the name was given to every such
// creature and the world did not load again.
TEST(HexCreatureLibraryTest, ANameNoSaveTakesIsRefusedAndTheTypeKeptWithoutIt) {
    HexCreatureLibrary library;
    // The names hold a slash, 65 characters and two dots; the dots are allowed. MAX_HEALTH comes
    // after the refused NAME to show that the entry is read on after the error.
    const std::string output = load(library, "alpaca\n{\n    NAME: Al/paca\n    MAX_HEALTH: 9\n}\n"
                                             "llama\n{\n    NAME: " +
                                                 std::string(65, 'l') +
                                                 "\n}\n"
                                                 "yak\n{\n    NAME: Y..ak\n}\n");
    // The rule text is taken from the manager that also judges renames, so a change of its wording
    // does not break this test.
    const std::string rule = HexCreatureMasterManager::describeNameRule();
    // A long refused name is quoted by its first 40 characters and three dots. The accepted yak
    // adds no line.
    EXPECT_EQ(output, "Error. Invalid creature name \"Al/paca\": " + rule +
                          "; the type has no name. [HexCreatureLibrary, entry alpaca of <file>]\n"
                          "Error. Invalid creature name \"" +
                          std::string(40, 'l') + "...\": " + rule +
                          "; the type has no name. [HexCreatureLibrary, entry llama of <file>]\n");
    EXPECT_EQ(library.getCreatureId("alpaca"), 1u);
    EXPECT_EQ(value(library, "alpaca", P::NAME), 0);
    EXPECT_EQ(value(library, "alpaca", P::MAX_HEALTH), 9);
    EXPECT_EQ(value(library, "llama", P::NAME), 0);
    EXPECT_EQ(HexStringLibrary::getInstance()->getString(static_cast<uint64_t>(value(library, "yak", P::NAME))),
              "Y..ak");
}
