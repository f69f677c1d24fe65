// The keyword readers of the shared enumerations.
#include "HexFileLoader.h"

#include "HexStringLibrary.h"
#include "abilities/HexAbility.h"
#include "combat/HexCombatHandler.h"
#include "creatures/HexCreature.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>
#include <stdexcept>
#include <string>

namespace {

// The message of the runtime error that reading throws, or "" when it does not throw.
std::string errorOf(const std::function<void()>& read) {
    // Catches std::exception, not just runtime_error, because the failures of std::stoi are logic
    // errors and a test below expects their message. A standard exception with an empty message
    // would look the same as no exception.
    try {
        read();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

}  // namespace

TEST(HexFileLoaderKeywordTest, SmallEnumerations) {
    EXPECT_EQ(HexFileLoader::readManaColor("BLUE"), ManaColor::BLUE);
    EXPECT_EQ(HexFileLoader::readManaColor("BLACK"), ManaColor::BLACK);
    EXPECT_EQ(HexFileLoader::readCreatureEffectType("STAT_DICE_BONUS"), HexCreature::StatEffectType::STAT_DICE_BONUS);
    // The casts to int pin the numbers behind the keywords, so renumbering an enumeration fails
    // here even when each keyword still finds its enumerator.
    EXPECT_EQ(static_cast<int>(HexFileLoader::readCreatureEffectType("STAT_INVERSE_PERCENT")), 3);
    EXPECT_EQ(HexFileLoader::readDelayGroup("POTION_GROUP"), HexAbility::DelayGroup::POTION_GROUP);
    EXPECT_EQ(static_cast<int>(HexFileLoader::readTargetType("TARGET_TOGGLE")), 5);
    // The same keyword has a different number in each slot enumeration: ACCESSORY_SLOT is 6 for a
    // container slot but 7 for an item slot, where TWO_HANDS_SLOT takes 6. The two readers are
    // therefore not interchangeable.
    EXPECT_EQ(static_cast<int>(HexFileLoader::readContainerSlotType("ACCESSORY_SLOT")), 6);
    EXPECT_EQ(static_cast<int>(HexFileLoader::readItemSlot("ACCESSORY_SLOT")), 7);
    EXPECT_EQ(static_cast<int>(HexFileLoader::readItemSlot("UNMOVABLE")), 9);
    // The keyword is spelled MEELE_DICE, and the reader rejects MELEE_DICE, so files must use this
    // spelling.
    EXPECT_EQ(static_cast<int>(HexFileLoader::readDiceType("MEELE_DICE")), 1);
    EXPECT_EQ(static_cast<int>(HexFileLoader::readAttackType("TERRAIN_ABILITY_ATTACK_TYPE")), 4);
}

// The readers neither trim nor fold case, and they quote the text as given. " BLUE" therefore
// leaves two blanks in its message, and so does the empty attack type. NO_SLOT and GENERIC_SLOT
// are each tried on the slot reader that lacks them, though the other one accepts them.
TEST(HexFileLoaderKeywordTest, InvalidKeywordsNameTheReaderAndTheText) {
    struct Case {
        std::function<void()> read;
        const char* message;
    } cases[] = {
        {[] { HexFileLoader::readManaColor("blue"); }, "Error: mana color blue is invalid."},
        {[] { HexFileLoader::readManaColor(" BLUE"); }, "Error: mana color  BLUE is invalid."},
        {[] { HexFileLoader::readCreatureEffectType("STAT_ICON"); }, "Error: effect type STAT_ICON is invalid."},
        {[] { HexFileLoader::readDelayGroup("NO_GROUPS"); }, "Error: delay group NO_GROUPS is invalid."},
        {[] { HexFileLoader::readTargetType("TARGET"); }, "Error: target type TARGET is invalid."},
        {[] { HexFileLoader::readContainerSlotType("NO_SLOT"); }, "Error: container slot type NO_SLOT is invalid."},
        {[] { HexFileLoader::readItemSlot("GENERIC_SLOT"); }, "Error: slot type GENERIC_SLOT is invalid."},
        {[] { HexFileLoader::readDiceType("MELEE_DICE"); }, "Error: dice type MELEE_DICE is invalid."},
        {[] { HexFileLoader::readAttackType(""); }, "Error: attack type  is invalid."},
        {[] { HexFileLoader::readCreatureProperty("HEALTH_TICK"); }, "Error: property HEALTH_TICK is invalid."},
        {[] { HexFileLoader::readCreatureProperty("MAX_HEALTH "); }, "Error: property MAX_HEALTH  is invalid."},
    };
    // A reader that accepted its text would give "" here and fail the comparison, so this also
    // proves that each one throws.
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.read), c.message);
}

TEST(HexFileLoaderKeywordTest, CreaturePropertiesAndAliases) {
    // Some properties have two keywords, with and without _ID, and both must give one number: DIET
    // and DIET_ID are both 70, GRAPHICS and GRAPHICS_ID both 79.
    struct Case {
        const char* keyword;
        int value;
    } cases[] = {
        {"VALID", 0},           {"NAME_HEIGHT", 13},         {"HEALTH_REGEN", 17},     {"MAX_STAMINA", 19},
        {"BLUE_MANA_REGEN", 27}, {"NUTRITION_REGEN", 52},    {"FULL_HEALTH_REGEN_TIME", 54},
        {"FULL_BLACK_MANA_REGEN_TIME", 60}, {"LEVEL", 62},   {"INVENTORY_ID", 68},     {"DIET", 70},
        {"DIET_ID", 70},        {"ATTACK_ID", 72},           {"GRAPHICS", 79},         {"GRAPHICS_ID", 79},
        {"EXTRA_GRAPHICS", 80}, {"DEFENSE_EFFECT", 83},      {"MOVE_PROFILE", 84},     {"MOVE_PROFILE_ID", 84},
        {"USES_LADDERS", 87},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(HexFileLoader::readCreatureProperty(c.keyword)), c.value) << c.keyword;

    // The eleven properties without keyword cannot be named in a file.
    for (const char* internal : {"STOMACH_ID", "ACTIVE_WEAPON_SLOT", "FULL_NUTRITION_REGEN_TIME", "NUTRITION_TICK"})
        EXPECT_THROW(HexFileLoader::readCreatureProperty(internal), std::runtime_error) << internal;
}

TEST(HexFileLoaderKeywordTest, DiceTypeText) {
    EXPECT_EQ(HexFileLoader::diceTypeToString(HexCombatHandler::DiceType::SPELL_DICE), "SPELL_DICE");
    // A number outside the enumeration is written as NO_DICE instead of throwing, so 7 would come
    // back as 0 after a write and a read.
    EXPECT_EQ(HexFileLoader::diceTypeToString(static_cast<HexCombatHandler::DiceType>(7)), "NO_DICE");
    EXPECT_EQ(HexFileLoader::readDiceType(HexFileLoader::diceTypeToString(HexCombatHandler::DiceType::NO_DICE)), HexCombatHandler::DiceType::NO_DICE);
    // What the writer produces must be readable again, so a keyword has to change in both
    // directions at once.
    for (HexCombatHandler::DiceType type : {HexCombatHandler::DiceType::MEELE_DICE, HexCombatHandler::DiceType::RANGED_DICE, HexCombatHandler::DiceType::SPELL_DICE})
        EXPECT_EQ(HexFileLoader::readDiceType(HexFileLoader::diceTypeToString(type)), type);
}

// The text after the comma is read according to the property: as a string to look up, a number, a
// keyword of another reader, or a name in some library. The result is in each case a pair of
// property and int.
TEST(HexFileLoaderKeywordTest, PropertyWithValue) {
    using P = HexCreature::Property;
    auto read = HexFileLoader::readCreaturePropertyValue;

    // A name is not returned as text but as its id in the shared string library. The check against
    // 0 keeps it apart from the id that unknown names get for other properties below.
    auto name = read("NAME, old rat");
    EXPECT_EQ(name.first, P::NAME);
    EXPECT_EQ(static_cast<uint64_t>(name.second), HexStringLibrary::getInstance()->getId("old rat"));
    EXPECT_NE(name.second, 0);
    // The blank after the comma is enough to count as a parameter, so this is a valid empty name.
    // Without the blank, "NAME," has too few parameters and throws, as checked further down.
    auto emptyName = read("NAME, ");
    EXPECT_EQ(static_cast<uint64_t>(emptyName.second), HexStringLibrary::getInstance()->getId(""));

    // Only the first value counts; the 50 is ignored without an error.
    EXPECT_EQ(read("MAX_HEALTH, 40, 50"), std::make_pair(P::MAX_HEALTH, 40));
    // std::stoi stops at the first character that is not part of the number, so "12 tiles" gives
    // 12.
    EXPECT_EQ(read("ATTACK_RANGE, 12 tiles"), std::make_pair(P::ATTACK_RANGE, 12));
    // Negative numbers pass through; this reader sets no lower bound on the range.
    EXPECT_EQ(read("ATTACK_RANGE, -3"), std::make_pair(P::ATTACK_RANGE, -3));
    // EXTRA_GRAPHICS takes a plain number, while GRAPHICS below takes the name of an image.
    EXPECT_EQ(read("EXTRA_GRAPHICS, 3"), std::make_pair(P::EXTRA_GRAPHICS_ID, 3));
    // These two values go through keywords instead of digits: RANGED_ATTACK_TYPE becomes 2 and
    // SPELL_DICE becomes 3.
    EXPECT_EQ(read("ATTACK_TYPE, RANGED_ATTACK_TYPE"), std::make_pair(P::ATTACK_TYPE, 2));
    EXPECT_EQ(read("ATTACK_DICE_TYPE, SPELL_DICE"), std::make_pair(P::ATTACK_DICE_TYPE, 3));
    // Names no library knows read as id 0.
    EXPECT_EQ(read("BRAIN, no such brain"), std::make_pair(P::BRAIN, 0));
    // Unlike a wrong keyword, an unknown name does not throw, so a caller that must tell the two
    // apart has to check for 0.
    EXPECT_EQ(read("GRAPHICS, no_such_image.png"), std::make_pair(P::GRAPHICS_ID, 0));
    EXPECT_EQ(read("ATTACK_HIT_EFFECT, no_such_effect"), std::make_pair(P::ATTACK_HIT_EFFECT_ID, 0));

    EXPECT_EQ(errorOf([&] { read("NAME,"); }), "Error: not enough parameters for property value: NAME,");
    EXPECT_EQ(errorOf([&] { read("MAX_HEALTH"); }), "Error: not enough parameters for property value: MAX_HEALTH");
    // The message is only the name of the function that failed, since the exception of std::stoi
    // passes through unwrapped. The next two checks pin its type, which differs between text that
    // is no number and a number too large for an int.
    EXPECT_EQ(errorOf([&] { read("MAX_HEALTH, x"); }), "stoi");
    EXPECT_THROW(read("MAX_HEALTH, x"), std::invalid_argument);
    EXPECT_THROW(read("MAX_HEALTH, 99999999999"), std::out_of_range);
    // The failure of the inner keyword reader reaches the caller unchanged, naming the attack type
    // rather than the property.
    EXPECT_EQ(errorOf([&] { read("ATTACK_TYPE, MEELE"); }), "Error: attack type MEELE is invalid.");
    EXPECT_EQ(errorOf([&] { read("HP, 3"); }), "Error: property HP is invalid.");
}

TEST(HexFileLoaderKeywordTest, EveryKeywordOfEveryReader) {
    struct Case {
        const char* keyword;
        int value;
    };
    // Takes each reader as a function returning int, so one loop serves enumerations of different
    // types. The reader's label goes into the failure text because a keyword such as HEAD_SLOT
    // occurs in more than one table.
    auto check = [](const char* reader, const std::vector<Case>& cases, const std::function<int(const std::string&)>& read) {
        for (const Case& c : cases) EXPECT_EQ(read(c.keyword), c.value) << reader << ' ' << c.keyword;
    };
    check("mana", {{"BLUE", 0}, {"RED", 1}, {"BROWN", 2}, {"WHITE", 3}, {"BLACK", 4}},
          [](const std::string& t) { return static_cast<int>(HexFileLoader::readManaColor(t)); });
    // The numbers jump from 3 to 5, so a keyword's place in this list is not its value.
    check("effect",
          {{"STAT_DELTA", 0}, {"STAT_OVERRIDE", 1}, {"STAT_PERCENT", 2}, {"STAT_INVERSE_PERCENT", 3},
           {"STAT_DICE_BONUS", 5}},
          [](const std::string& t) { return static_cast<int>(HexFileLoader::readCreatureEffectType(t)); });
    check("delay", {{"NO_GROUP", 0}, {"ALL_GROUPS", 1}, {"POTION_GROUP", 2}},
          [](const std::string& t) { return static_cast<int>(HexFileLoader::readDelayGroup(t)); });
    check("target",
          {{"TARGET_NONE", 0}, {"TARGET_SELF", 1}, {"TARGET_GROUND", 2}, {"TARGET_CREATURE", 3}, {"TARGET_ITEM", 4},
           {"TARGET_TOGGLE", 5}},
          [](const std::string& t) { return static_cast<int>(HexFileLoader::readTargetType(t)); });
    // Starts at 1: this reader has no keyword for 0, whereas the item slot reader takes NO_SLOT.
    check("container slot",
          {{"FEET_SLOT", 1}, {"LEGS_SLOT", 2}, {"TORSO_SLOT", 3}, {"HEAD_SLOT", 4}, {"HAND_SLOT", 5},
           {"ACCESSORY_SLOT", 6}, {"GENERIC_SLOT", 7}},
          [](const std::string& t) { return static_cast<int>(HexFileLoader::readContainerSlotType(t)); });
    // FEET_SLOT to HAND_SLOT have the same numbers as container slots; from 6 on the two
    // enumerations part.
    check("item slot",
          {{"NO_SLOT", 0}, {"FEET_SLOT", 1}, {"LEGS_SLOT", 2}, {"TORSO_SLOT", 3}, {"HEAD_SLOT", 4}, {"HAND_SLOT", 5},
           {"TWO_HANDS_SLOT", 6}, {"ACCESSORY_SLOT", 7}, {"INVENTORY_SLOT", 8}, {"UNMOVABLE", 9}},
          [](const std::string& t) { return static_cast<int>(HexFileLoader::readItemSlot(t)); });
    check("dice", {{"NO_DICE", 0}, {"MEELE_DICE", 1}, {"RANGED_DICE", 2}, {"SPELL_DICE", 3}},
          [](const std::string& t) { return static_cast<int>(HexFileLoader::readDiceType(t)); });
    check("attack",
          {{"NO_ATTACK_TYPE", 0}, {"MEELE_ATTACK_TYPE", 1}, {"RANGED_ATTACK_TYPE", 2}, {"BOOMERANG_ATTACK_TYPE", 3},
           {"TERRAIN_ABILITY_ATTACK_TYPE", 4}},
          [](const std::string& t) { return static_cast<int>(HexFileLoader::readAttackType(t)); });

    // Lists keywords, not values, so seven numbers appear twice, once for each spelling: 70, 79,
    // 80, 81, 82, 83 and 84.
    const std::vector<Case> properties = {
        {"VALID", 0}, {"TYPE", 1}, {"NAME", 2}, {"BRAIN", 3}, {"CORPSE", 4}, {"BLOOD", 5}, {"LOOT", 6},
        {"ALIVE", 7}, {"ORIENTATION", 8}, {"MOVE_STATE", 9}, {"MOVE_DELAY", 10}, {"STEP_HEIGHT", 11},
        {"CLEARANCE_HEIGHT", 12}, {"NAME_HEIGHT", 13},
        {"MAX_HEALTH", 14}, {"CURRENT_HEALTH", 15}, {"BLOCKED_HEALTH", 16}, {"HEALTH_REGEN", 17},
        {"MAX_STAMINA", 19}, {"CURRENT_STAMINA", 20}, {"BLOCKED_STAMINA", 21}, {"STAMINA_REGEN", 22},
        {"MAX_BLUE_MANA", 24}, {"CURRENT_BLUE_MANA", 25}, {"BLOCKED_BLUE_MANA", 26}, {"BLUE_MANA_REGEN", 27},
        {"MAX_RED_MANA", 29}, {"CURRENT_RED_MANA", 30}, {"BLOCKED_RED_MANA", 31}, {"RED_MANA_REGEN", 32},
        {"MAX_BROWN_MANA", 34}, {"CURRENT_BROWN_MANA", 35}, {"BLOCKED_BROWN_MANA", 36}, {"BROWN_MANA_REGEN", 37},
        {"MAX_WHITE_MANA", 39}, {"CURRENT_WHITE_MANA", 40}, {"BLOCKED_WHITE_MANA", 41}, {"WHITE_MANA_REGEN", 42},
        {"MAX_BLACK_MANA", 44}, {"CURRENT_BLACK_MANA", 45}, {"BLOCKED_BLACK_MANA", 46}, {"BLACK_MANA_REGEN", 47},
        {"MAX_NUTRITION", 49}, {"CURRENT_NUTRITION", 50}, {"BLOCKED_NUTRITION", 51}, {"NUTRITION_REGEN", 52},
        {"FULL_HEALTH_REGEN_TIME", 54}, {"FULL_STAMINA_REGEN_TIME", 55}, {"FULL_BLUE_MANA_REGEN_TIME", 56},
        {"FULL_RED_MANA_REGEN_TIME", 57}, {"FULL_BROWN_MANA_REGEN_TIME", 58}, {"FULL_WHITE_MANA_REGEN_TIME", 59},
        {"FULL_BLACK_MANA_REGEN_TIME", 60},
        {"LEVEL", 62}, {"EXPERIENCE", 63}, {"REWARD_EXPERIENCE", 64}, {"MEELE_DICE_LEVEL", 65},
        {"RANGED_DICE_LEVEL", 66}, {"SPELL_DICE_LEVEL", 67}, {"INVENTORY_ID", 68}, {"DIET", 70}, {"DIET_ID", 70},
        {"ATTACK_ID", 72}, {"ATTACK_TYPE", 73}, {"ATTACK_DICE_TYPE", 74}, {"ATTACK_RANGE", 75},
        {"ATTACK_DELAY", 76}, {"ATTACK_PROJECTILE_DELAY", 77}, {"DEFENSE_ID", 78}, {"GRAPHICS_ID", 79},
        {"GRAPHICS", 79}, {"EXTRA_GRAPHICS_ID", 80}, {"EXTRA_GRAPHICS", 80}, {"ATTACK_EFFECT_ID", 81},
        {"ATTACK_EFFECT", 81}, {"ATTACK_HIT_EFFECT_ID", 82}, {"ATTACK_HIT_EFFECT", 82}, {"DEFENSE_EFFECT_ID", 83},
        {"DEFENSE_EFFECT", 83}, {"MOVE_PROFILE", 84}, {"MOVE_PROFILE_ID", 84}, {"OPENS_DOORS", 85},
        {"MOVES_ITEMS", 86}, {"USES_LADDERS", 87},
    };
    // Guards the table itself: a row dropped by accident would otherwise only mean one check
    // fewer.
    ASSERT_EQ(properties.size(), 84u);
    check("property", properties,
          [](const std::string& t) { return static_cast<int>(HexFileLoader::readCreatureProperty(t)); });
    // 77 values are named; the eleven others have no keyword.
    std::set<int> named;
    // The set folds the two spellings of a property into one number, so 84 keywords less 7 second
    // spellings leave 77.
    for (const Case& c : properties) named.insert(c.value);
    EXPECT_EQ(named.size(), 77u);
    // These are the gaps in the range 0 to 87: 88 numbers, of which 77 are named and 11 are not.
    // Giving one of them a keyword means changing this list and both counts above.
    for (int unnamed : {18, 23, 28, 33, 38, 43, 48, 53, 61, 69, 71}) EXPECT_EQ(named.count(unnamed), 0u) << unnamed;
    // Keywords are whole, case-sensitive words: no prefix, no lower case.
    for (const char* text : {"MAX_HEALT", "max_health", "GRAPHIC", "MELEE_DICE_LEVEL"})
        EXPECT_EQ(errorOf([&] { HexFileLoader::readCreatureProperty(text); }),
                  std::string("Error: property ") + text + " is invalid.");
}
