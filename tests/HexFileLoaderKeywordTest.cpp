// The keyword readers of the shared enumerations.
#include "HexFileLoader.h"

#include "HexStringLibrary.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

// The message of the runtime error that reading throws, or "" when it does not throw.
std::string errorOf(const std::function<void()>& read) {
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
    EXPECT_EQ(static_cast<int>(HexFileLoader::readCreatureEffectType("STAT_INVERSE_PERCENT")), 3);
    EXPECT_EQ(HexFileLoader::readDelayGroup("POTION_GROUP"), HexAbility::DelayGroup::POTION_GROUP);
    EXPECT_EQ(static_cast<int>(HexFileLoader::readTargetType("TARGET_TOGGLE")), 5);
    EXPECT_EQ(static_cast<int>(HexFileLoader::readContainerSlotType("ACCESSORY_SLOT")), 6);
    EXPECT_EQ(static_cast<int>(HexFileLoader::readItemSlot("ACCESSORY_SLOT")), 7);
    EXPECT_EQ(static_cast<int>(HexFileLoader::readItemSlot("UNMOVABLE")), 9);
    EXPECT_EQ(static_cast<int>(HexFileLoader::readDiceType("MEELE_DICE")), 1);
    EXPECT_EQ(static_cast<int>(HexFileLoader::readAttackType("TERRAIN_ABILITY_ATTACK_TYPE")), 4);
}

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
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.read), c.message);
}

TEST(HexFileLoaderKeywordTest, CreaturePropertiesAndAliases) {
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
    EXPECT_EQ(HexFileLoader::diceTypeToString(static_cast<HexCombatHandler::DiceType>(7)), "NO_DICE");
    EXPECT_EQ(HexFileLoader::readDiceType(HexFileLoader::diceTypeToString(HexCombatHandler::DiceType::NO_DICE)), HexCombatHandler::DiceType::NO_DICE);
    for (HexCombatHandler::DiceType type : {HexCombatHandler::DiceType::MEELE_DICE, HexCombatHandler::DiceType::RANGED_DICE, HexCombatHandler::DiceType::SPELL_DICE})
        EXPECT_EQ(HexFileLoader::readDiceType(HexFileLoader::diceTypeToString(type)), type);
}

TEST(HexFileLoaderKeywordTest, PropertyWithValue) {
    using P = HexCreature::Property;
    auto read = HexFileLoader::readCreaturePropertyValue;

    auto name = read("NAME, old rat");
    EXPECT_EQ(name.first, P::NAME);
    EXPECT_EQ(static_cast<uint64_t>(name.second), HexStringLibrary::getInstance()->getId("old rat"));
    EXPECT_NE(name.second, 0);
    auto emptyName = read("NAME, ");
    EXPECT_EQ(static_cast<uint64_t>(emptyName.second), HexStringLibrary::getInstance()->getId(""));

    EXPECT_EQ(read("MAX_HEALTH, 40, 50"), std::make_pair(P::MAX_HEALTH, 40));
    EXPECT_EQ(read("ATTACK_RANGE, 12 tiles"), std::make_pair(P::ATTACK_RANGE, 12));
    EXPECT_EQ(read("ATTACK_RANGE, -3"), std::make_pair(P::ATTACK_RANGE, -3));
    EXPECT_EQ(read("EXTRA_GRAPHICS, 3"), std::make_pair(P::EXTRA_GRAPHICS_ID, 3));
    EXPECT_EQ(read("ATTACK_TYPE, RANGED_ATTACK_TYPE"), std::make_pair(P::ATTACK_TYPE, 2));
    EXPECT_EQ(read("ATTACK_DICE_TYPE, SPELL_DICE"), std::make_pair(P::ATTACK_DICE_TYPE, 3));
    // Names no library knows read as id 0.
    EXPECT_EQ(read("BRAIN, no such brain"), std::make_pair(P::BRAIN, 0));
    EXPECT_EQ(read("GRAPHICS, no_such_image.png"), std::make_pair(P::GRAPHICS_ID, 0));
    EXPECT_EQ(read("ATTACK_HIT_EFFECT, no_such_effect"), std::make_pair(P::ATTACK_HIT_EFFECT_ID, 0));

    EXPECT_EQ(errorOf([&] { read("NAME,"); }), "Error: not enough parameters for property value: NAME,");
    EXPECT_EQ(errorOf([&] { read("MAX_HEALTH"); }), "Error: not enough parameters for property value: MAX_HEALTH");
    EXPECT_EQ(errorOf([&] { read("MAX_HEALTH, x"); }), "stoi");
    EXPECT_THROW(read("MAX_HEALTH, x"), std::invalid_argument);
    EXPECT_THROW(read("MAX_HEALTH, 99999999999"), std::out_of_range);
    EXPECT_EQ(errorOf([&] { read("ATTACK_TYPE, MEELE"); }), "Error: attack type MEELE is invalid.");
    EXPECT_EQ(errorOf([&] { read("HP, 3"); }), "Error: property HP is invalid.");
}
