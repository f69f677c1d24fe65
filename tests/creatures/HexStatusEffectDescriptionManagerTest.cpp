#include "creatures/HexStatusEffectDescriptionManager.h"

#include "WorldFixture.h"
#include "combat/HexDiceBonusLibrary.h"
#include "random/HexDiceRoll.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using C = HexCreature;

C::StatEffect effect(C::StatEffectType type, C::Property property, int32_t value) {
    C::StatEffect made;
    made.type = type;
    made.property = property;
    made.value = value;
    return made;
}

class HexStatusEffectDescriptionManagerTest : public WorldFixture {
protected:
    HexStatusEffectDescriptionManager* texts() { return world.getStatusEffectDescriptionManager(); }
};

TEST_F(HexStatusEffectDescriptionManagerTest, EveryKindOfEffectHasItsText) {
    struct Case {
        C::StatEffectType type;
        uint32_t property;
        int32_t value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {C::STAT_DELTA, C::MAX_HEALTH, 0, "+0 Health"},
        {C::STAT_DELTA, C::CURRENT_HEALTH, 5, "+5 Health"},
        {C::STAT_DELTA, C::BLOCKED_HEALTH, -5, "-5 Blocked health"},
        {C::STAT_DELTA, C::BLOCKED_NUTRITION, 5, "5 Blocked nutrition"},
        {C::STAT_DELTA, C::BLOCKED_BLACK_MANA, 2, "2 Blocked black mana"},
        {C::STAT_DELTA, C::MAX_NUTRITION, 3, "+3 Max nutrition"},
        {C::STAT_DELTA, C::RED_MANA_REGEN, -3, "-3 Red mana regeneration"},
        {C::STAT_DELTA, C::FULL_STAMINA_REGEN_TIME, 10, "+10 Full stamina regeneration time"},
        {C::STAT_DELTA, C::SPELL_DICE_LEVEL, 1, "+1 Magic skill level"},
        {C::STAT_DELTA, C::OPENS_DOORS, 1, "+1 Opens doors"},
        {C::STAT_DELTA, C::ACTIVE_WEAPON_SLOT, 4, "Status +4"},
        {C::STAT_DELTA, 88, 4, "Status +4"},
        {C::STAT_DELTA, 4000000000u, 4, "Status +4"},
        {C::STAT_OVERRIDE, C::MAX_HEALTH, 5, "Health is set to 5"},
        {C::STAT_OVERRIDE, C::MOVE_DELAY, -5, "Move delay is set to -5"},
        {C::STAT_OVERRIDE, 99, 4, "Status is set to 4"},
        {C::STAT_OVERRIDE, C::OPENS_DOORS, 0, "Cannot open doors"},
        {C::STAT_OVERRIDE, C::ALIVE, 1, "Can alive"},
        {C::STAT_OVERRIDE, C::MOVES_ITEMS, 2, "Can move items"},
        {C::STAT_OVERRIDE, C::USES_LADDERS, -1, "Cannot use ladders"},
        {C::STAT_PERCENT, C::BLOCKED_HEALTH, 5, "+5% Blocked health"},
        {C::STAT_PERCENT, C::MOVE_DELAY, -10, "-10% Move delay"},
        {C::STAT_INVERSE_PERCENT, C::MOVE_DELAY, -10, "-10% Move speed"},
        {C::STAT_INVERSE_PERCENT, C::MOVE_DELAY, 10, "+10% Move speed"},
        {C::STAT_INVERSE_PERCENT, C::ATTACK_DELAY, 15, "+15% Attack delay"},
        {C::STAT_ICON, C::VALID, 0, "Status"},
        {C::STAT_ICON, C::LEVEL, 3, "Level"},
        {C::STAT_ICON, C::ACTIVE_WEAPON_SLOT, 3, "Status"},
        {C::STAT_ICON, 200, 3, "Status"},
        {static_cast<C::StatEffectType>(9), C::LEVEL, 3, "Level"},
        {static_cast<C::StatEffectType>(9), 200, 3, "Status"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(texts()->generateDescription(effect(c.type, static_cast<C::Property>(c.property), c.value)), c.text)
            << "kind " << c.type << " property " << c.property << " value " << c.value;
    }
}

TEST_F(HexStatusEffectDescriptionManagerTest, ValuePartsAndPropertyNames) {
    EXPECT_EQ(texts()->getEffectDescription(effect(C::STAT_DELTA, C::BLOCKED_STAMINA, 7)), "7");
    EXPECT_EQ(texts()->getEffectDescription(effect(C::STAT_DELTA, C::STAMINA_REGEN, 7)), "+7");
    EXPECT_EQ(texts()->getEffectDescription(effect(C::STAT_PERCENT, C::BLOCKED_STAMINA, 7)), "+7%");
    EXPECT_EQ(texts()->getEffectDescription(effect(C::STAT_OVERRIDE, C::LEVEL, -2147483647 - 1)),
              "is set to -2147483648");
    EXPECT_EQ(texts()->getEffectDescription(effect(C::STAT_ICON, C::LEVEL, 7)), "");
    EXPECT_EQ(texts()->getEffectDescription(effect(C::STAT_DICE_BONUS, C::LEVEL, 7)), "");

    // Every named group member and a few of the rest, by number.
    const std::vector<std::pair<uint32_t, const char*>> names = {
        {0, "Valid"}, {13, "Name height"}, {14, "Health"}, {15, "Health"}, {18, "Health tick"},
        {24, "Blue mana"}, {33, "Red mana tick"}, {47, "Black mana regeneration"}, {49, "Max nutrition"},
        {50, "Nutrition"}, {53, "Nutrition tick"}, {54, "Full health regeneration time"},
        {61, "Full nutrition regeneration time"}, {65, "Melee skill level"}, {69, "Stomach ID"}, {70, "Diet ID"},
        {71, ""}, {72, "Attack ID"}, {80, "Extra graphics ID"}, {84, "Move profile ID"}, {87, "Uses ladders"},
        {88, ""}};
    for (const auto& [property, name] : names) {
        EXPECT_EQ(texts()->getCreaturePropertyDescription(static_cast<C::Property>(property)), name) << property;
    }
}

TEST_F(HexStatusEffectDescriptionManagerTest, DiceBonusTextsSayRollWordAndWhatTheyApplyTo) {
    HexDiceBonusLibrary* bonuses = HexDiceBonusLibrary::getInstance();
    const uint64_t penalty = bonuses->addDiceBonus(
        HexDiceRoll::parse("-1d4"), HexDiceBonusLibrary::parseConditions("APPLIES_TO: MEELE_DICE;APPLIES_TO: DEFENSE"));
    const HexDiceRoll penaltyRoll = HexDiceRoll::parse("-1d4");
    ASSERT_EQ(penaltyRoll.expectedValue(), -2);
    EXPECT_EQ(texts()->generateDescription(effect(C::STAT_DICE_BONUS, C::VALID, static_cast<int32_t>(penalty))),
              penaltyRoll.serialize() + " penalty for melee attacks\n" + penaltyRoll.serialize() +
                  " penalty for defense");

    const HexDiceRoll even = HexDiceRoll::parse("1d4-2"); // expected value 0
    ASSERT_EQ(even.expectedValue(), 0);
    const uint64_t attack = bonuses->addAttackDiceBonus(even);
    EXPECT_EQ(texts()->generateDescription(effect(C::STAT_DICE_BONUS, C::VALID, static_cast<int32_t>(attack))),
              even.serialize() + " bonus for attacks");

    // A bonus without conditions has no lines; an unknown id reads as a plain status.
    bonuses->registerDiceBonus(880500, HexDiceRoll::parse("1"), {});
    EXPECT_EQ(texts()->generateDescription(effect(C::STAT_DICE_BONUS, C::VALID, 880500)), "");
    auto& invalid = collect(HexEvent::DICE_BONUS_INVALID_EVENT);
    EXPECT_EQ(texts()->generateDescription(effect(C::STAT_DICE_BONUS, C::VALID, -7)), "Status");
    drain();
    ASSERT_EQ(invalid.size(), 1u);
    EXPECT_EQ(invalid[0]->getValue<uint64_t>(HexEvent::DICE_BONUS_ID), static_cast<uint64_t>(int64_t{-7}));
}

TEST_F(HexStatusEffectDescriptionManagerTest, TextsLiveAsLongAsTheirEffects) {
    HexCreature* creature = addCreature(4001);
    drain();
    creature->addStatEffect(11, effect(C::STAT_DELTA, C::MAX_HEALTH, 5));
    creature->addStatEffect(12, effect(C::STAT_ICON, C::VALID, 0));
    texts()->addDescription(11, "Blessed");
    texts()->addDescription(12, "Burning");
    texts()->addDescription(13, "Not on any creature yet");
    drain();
    EXPECT_EQ(texts()->getDescription(11), "Blessed") << "an added effect keeps its text";

    creature->addStatEffect(11, effect(C::STAT_DELTA, C::MAX_HEALTH, 6));
    drain();
    EXPECT_EQ(texts()->getDescription(11), "Blessed") << "a replaced effect keeps its text";

    creature->removeStatEffect(11);
    drain();
    EXPECT_EQ(texts()->getDescription(11), "");
    EXPECT_EQ(texts()->getDescription(12), "Burning");

    world.destroyCreature(4001);
    drain();
    EXPECT_EQ(texts()->getDescription(12), "") << "a destroyed creature's texts go with it";
    EXPECT_EQ(texts()->getDescription(13), "Not on any creature yet");

    texts()->removeDescription(13);
    texts()->removeDescription(13);
    EXPECT_EQ(texts()->getDescription(13), "");
}

TEST(HexStatusEffectDescriptionClientTest, ClientWorldsComposeTextsToo) {
    EventHandler::getInstance()->reset();
    HexWorld client(8, false, "", 0, nullptr);
    client.initializeWithoutEvents(FLAT_TERRAIN);
    ASSERT_NE(client.getStatusEffectDescriptionManager(), nullptr);
    EXPECT_EQ(client.getStatusEffectDescriptionManager()->generateDescription(
                  effect(C::STAT_PERCENT, C::MAX_STAMINA, 20)),
              "+20% Stamina");
    EventHandler::getInstance()->reset();
}

} // namespace
