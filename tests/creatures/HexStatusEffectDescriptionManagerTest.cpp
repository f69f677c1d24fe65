/*
 * Checks the English text composed for a creature's stat effects. A small helper builds each
 * effect from a type, a property and a value, and one table pairs the effects with their expected
 * texts: the type decides the form of the sentence, the property its label. The static label
 * lookup is then checked by itself.
 */
#include "creatures/HexStatusEffectDescriptionManager.h"

#include "combat/HexDiceBonusLibrary.h"
#include "events/EventHandler.h"

#include <gtest/gtest.h>

namespace {

// Sets only these three fields; the rest stay as default construction leaves them.
HexCreature::StatEffect effect(HexCreature::StatEffectType type, HexCreature::Property property, int32_t value) {
    HexCreature::StatEffect result;
    result.type = type;
    result.property = property;
    result.value = value;
    return result;
}

} // namespace

TEST(HexStatusEffectDescriptionManagerTest, ComposedTextsOfStatEffects) {
    // Starts from an empty event bus; the reset at the end leaves one for the next test.
    EventHandler::getInstance()->reset();
    const HexStatusEffectDescriptionManager descriptions;
    struct Case {
        HexCreature::StatEffect effect;
        const char* text;
    };
    // A delta of 0 still gets a plus sign, while blocked health has none. Overrides of yes/no
    // properties read "Can" for 1 and "Cannot" for 0 and -1. An inverse percent on move delay is
    // worded as move speed, and "Status" stands in where no better label exists.
    const Case cases[] = {
        {effect(HexCreature::STAT_DELTA, HexCreature::MAX_HEALTH, 5), "+5 Health"},
        {effect(HexCreature::STAT_DELTA, HexCreature::MAX_HEALTH, 0), "+0 Health"},
        {effect(HexCreature::STAT_DELTA, HexCreature::MAX_STAMINA, -3), "-3 Stamina"},
        {effect(HexCreature::STAT_DELTA, HexCreature::BLOCKED_HEALTH, 5), "5 Blocked health"},
        {effect(HexCreature::STAT_OVERRIDE, HexCreature::CURRENT_HEALTH, 5), "Health is set to 5"},
        {effect(HexCreature::STAT_OVERRIDE, HexCreature::OPENS_DOORS, 1), "Can open doors"},
        {effect(HexCreature::STAT_OVERRIDE, HexCreature::USES_LADDERS, 0), "Cannot use ladders"},
        {effect(HexCreature::STAT_OVERRIDE, HexCreature::ALIVE, -1), "Cannot alive"},
        {effect(HexCreature::STAT_PERCENT, HexCreature::MOVE_DELAY, -5), "-5% Move delay"},
        {effect(HexCreature::STAT_INVERSE_PERCENT, HexCreature::MOVE_DELAY, 10), "+10% Move speed"},
        {effect(HexCreature::STAT_PERCENT, HexCreature::MAX_NUTRITION, 20), "+20% Max nutrition"},
        {effect(HexCreature::STAT_DELTA, HexCreature::ACTIVE_WEAPON_SLOT, 4), "Status +4"},
        {effect(HexCreature::STAT_OVERRIDE, HexCreature::ACTIVE_WEAPON_SLOT, 4), "Status is set to 4"},
        {effect(HexCreature::STAT_ICON, HexCreature::VALID, 0), "Status"},
        {effect(HexCreature::STAT_ICON, HexCreature::SPELL_DICE_LEVEL, 0), "Magic skill level"},
        {effect(HexCreature::STAT_DICE_BONUS, HexCreature::VALID, 987654), "Status"}, // no such bonus
    };
    for (const Case& c : cases) {
        EXPECT_EQ(descriptions.generateDescription(c.effect), c.text) << c.text;
    }
    EXPECT_EQ(HexStatusEffectDescriptionManager::getCreaturePropertyDescription(HexCreature::USES_LADDERS),
              "Uses ladders");
    // Asked directly, the lookup returns an empty text for property number 88, not the "Status"
    // seen in composed texts.
    EXPECT_EQ(HexStatusEffectDescriptionManager::getCreaturePropertyDescription(
                  static_cast<HexCreature::Property>(88)),
              "");
    EventHandler::getInstance()->reset();
}
