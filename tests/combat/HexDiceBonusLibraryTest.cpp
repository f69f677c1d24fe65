/*
 * Checks the store of dice bonuses, each of which is a roll and a list of conditions under an id,
 * and the decision which of them count for a given roll. Conditions appear as objects, as
 * serialised text and as description lines, and the tests convert between these forms. A roll is
 * described by a context for a weapon, a defence or an ability, and a bonus applies when its
 * conditions meet that context. Looking up an unknown id queues an event, so tests have to drain
 * before they read the collected ids.
 */
#include "combat/HexDiceBonusLibrary.h"

#include "../creatures/WorldFixture.h"
#include "HexIdMaker.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityListLibrary.h"
#include "combat/AbilityListCondition.h"
#include "combat/AbilityManaColorCondition.h"
#include "combat/DefenseCondition.h"
#include "combat/DiceRollContext.h"
#include "combat/DiceTypeCondition.h"
#include "random/HexDiceRollManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using H = HexCombatHandler;
using Conditions = HexDiceBonusLibrary::Conditions;

HexDiceBonusLibrary* library() { return HexDiceBonusLibrary::getInstance(); }

// Condition objects sit behind unique pointers and cannot be compared by value here, so tests
// compare their texts, which also keeps the order visible.
std::vector<std::string> serialized(const Conditions& conditions) {
    std::vector<std::string> texts;
    for (const auto& condition : conditions) texts.push_back(condition->serialize());
    return texts;
}

// An ability of the type costing the given red mana, outside any world.
std::unique_ptr<HexAbility> ability(uint64_t typeId, int32_t redCost, int32_t multiplier = 1) {
    auto made = std::make_unique<HexAbility>(nullptr, typeId, HexAbility::TARGET_CREATURE, HexAbility::NO_GROUP, 0,
                                             typeId + 900000);
    // A cost of 0 leaves the ability without red mana, so a red mana condition does not match it.
    made->setManaCost(RED, redCost);
    made->setDiceType(H::SPELL_DICE);
    made->setDiceMultiplier(multiplier);
    return made;
}

// Collects the events that announce invalid bonus ids from the start of each test, so that a test
// can prove both that a look-up was announced and that one stayed silent.
class HexDiceBonusLibraryTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        invalid = &collect(HexEvent::DICE_BONUS_INVALID_EVENT);
    }

    // Empties the collection as it reads, so each call gives only the ids announced since the last
    // one. Events still in the queue are not seen.
    std::vector<uint64_t> invalidIds() {
        std::vector<uint64_t> ids;
        for (const auto& event : *invalid) ids.push_back(event->getValue<uint64_t>(HexEvent::DICE_BONUS_ID));
        invalid->clear();
        return ids;
    }

    // Points at the list that collect() fills while the test runs; set in SetUp and not owned
    // here.
    std::vector<std::unique_ptr<HexEvent>>* invalid = nullptr;
};

// Adding refuses an empty condition list, because such a bonus could never apply. Registering
// under a given id accepts it, and the bonus then simply matches no roll.
TEST_F(HexDiceBonusLibraryTest, AddingNeedsAConditionRegisteringDoesNot) {
    const uint64_t lastId = HexIdMaker::getInstance()->getLastId();
    // Written out with try and catch because the message text is compared as well as the exception
    // type.
    try {
        library()->addDiceBonus(HexDiceRoll::parse("1d4"), {});
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "dice bonus needs at least one condition");
    }
    EXPECT_EQ(HexIdMaker::getInstance()->getLastId(), lastId) << "a refused bonus takes no id";
    // This is the id the refused bonus would have been given.
    EXPECT_FALSE(library()->isDiceBonus(lastId + 1));

    library()->registerDiceBonus(880001, HexDiceRoll::parse("1d4"), {});
    EXPECT_TRUE(library()->isDiceBonus(880001));
    EXPECT_FALSE(library()->appliesTo(880001, DiceRollContext::defenseRoll()));

    // Registering again replaces roll and conditions.
    Conditions defense;
    defense.push_back(std::make_unique<DefenseCondition>());
    library()->registerDiceBonus(880001, HexDiceRoll::parse("2"), std::move(defense));
    EXPECT_EQ(*library()->getRoll(880001), HexDiceRoll::parse("2"));
    EXPECT_TRUE(library()->appliesTo(880001, DiceRollContext::defenseRoll()));

    // Fresh ids come from the global counter.
    const uint64_t attack = library()->addAttackDiceBonus(HexDiceRoll::parse("1"));
    // The counter moved by exactly one. Neither the refused call nor the two registrations under
    // an explicit id used up a number.
    EXPECT_EQ(attack, lastId + 1);
    drain();
    EXPECT_TRUE(invalidIds().empty());
}

TEST_F(HexDiceBonusLibraryTest, ConditionTextsParseAndRefuse) {
    // Reading forgives blanks around the parts and a colon without a space after it, while writing
    // produces one fixed form.
    Conditions parsed = HexDiceBonusLibrary::parseConditions(" APPLIES_TO: DEFENSE ; MANA_COLOR:RED");
    EXPECT_EQ(serialized(parsed), (std::vector<std::string>{"APPLIES_TO: DEFENSE", "MANA_COLOR: RED"}));
    EXPECT_EQ(parsed[1]->getManaColor(), RED);
    EXPECT_TRUE(HexDiceBonusLibrary::parseConditions("").empty());
    // One closing semicolon is allowed, but an empty part between two semicolons is an error, as
    // the first refused text shows.
    EXPECT_EQ(serialized(HexDiceBonusLibrary::parseConditions("ABILITY_LIST: fire_spells;")),
              std::vector<std::string>{"ABILITY_LIST: fire_spells"});

    // NO_DICE is a known dice type and still refused, with a message of its own, because a bonus
    // on it would have no meaning. FIRE is no dice type at all and already fails when the name is
    // looked up.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"APPLIES_TO: DEFENSE;;MANA_COLOR: RED", "invalid dice bonus condition \"\""},
        {"APPLIES_TO DEFENSE", "invalid dice bonus condition \"APPLIES_TO DEFENSE\""},
        {"COLOR: RED", "unknown dice bonus condition \"COLOR\""},
        {"APPLIES_TO: NO_DICE", "APPLIES_TO needs a dice type or DEFENSE"},
        {"APPLIES_TO: FIRE", "Error: dice type FIRE is invalid."},
        {"MANA_COLOR: PINK", "Error: mana color PINK is invalid."},
    };
    for (const auto& [text, message] : refused) {
        try {
            HexDiceBonusLibrary::parseConditions(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), message) << text;
        }
    }
}

TEST_F(HexDiceBonusLibraryTest, SerialisedConditionsReadBackAsTheSameConditions) {
    const uint64_t attack = library()->addAttackDiceBonus(HexDiceRoll::parse("1d4"));
    // An attack bonus is stored as three separate dice conditions, one for each kind of dice, and
    // not as a special condition of its own.
    EXPECT_EQ(library()->serializeConditions(attack), "APPLIES_TO: MEELE_DICE;APPLIES_TO: RANGED_DICE;APPLIES_TO: SPELL_DICE");

    Conditions mixed;
    mixed.push_back(std::make_unique<DefenseCondition>());
    mixed.push_back(std::make_unique<DiceTypeCondition>(H::RANGED_DICE));
    mixed.push_back(std::make_unique<AbilityManaColorCondition>(BLACK));
    mixed.push_back(std::make_unique<AbilityListCondition>("holy_words"));
    const uint64_t id = library()->addDiceBonus(HexDiceRoll::parse("1"), std::move(mixed));
    const std::string text = library()->serializeConditions(id);
    const Conditions back = HexDiceBonusLibrary::parseConditions(text);
    // Reading back keeps the order in which the conditions were added. The checks below make sure
    // that the typed values survive too, not just the text.
    EXPECT_EQ(serialized(back), (std::vector<std::string>{"APPLIES_TO: DEFENSE", "APPLIES_TO: RANGED_DICE",
                                                          "MANA_COLOR: BLACK", "ABILITY_LIST: holy_words"}));
    EXPECT_EQ(back[1]->getDiceType(), H::RANGED_DICE);
    EXPECT_EQ(back[2]->getManaColor(), BLACK);
}

// A full set is named by one word: all three dice types become "attacks" and all five colours
// "spells". Incomplete sets are listed one by one.
TEST_F(HexDiceBonusLibraryTest, DescriptionLinesGroupFullSetsOfColoursAndDice) {
    struct Case {
        const char* conditions;
        std::vector<std::string> lines;
    };
    // The groups come out in a fixed order, whatever the order of the text: attacks, defence,
    // spells, then ability lists. In the last row DEFENSE stands first but "attacks" leads, and
    // the list name war_cries is shown with a blank instead of the underscore.
    const std::vector<Case> cases = {
        {"APPLIES_TO: MEELE_DICE;APPLIES_TO: RANGED_DICE;APPLIES_TO: SPELL_DICE", {"attacks"}},
        {"APPLIES_TO: DEFENSE", {"defense"}},
        {"MANA_COLOR: RED;MANA_COLOR: BLACK", {"red spells", "black spells"}},
        {"APPLIES_TO: MEELE_DICE;APPLIES_TO: RANGED_DICE", {"melee attacks", "ranged attacks"}},
        {"MANA_COLOR: BLUE;ABILITY_LIST: war_cries;MANA_COLOR: RED;MANA_COLOR: BROWN;MANA_COLOR: WHITE;"
         "MANA_COLOR: BLACK",
         {"spells", "war cries"}},
        {"APPLIES_TO: DEFENSE;APPLIES_TO: SPELL_DICE;APPLIES_TO: RANGED_DICE;APPLIES_TO: MEELE_DICE;MANA_COLOR: WHITE",
         {"attacks", "defense", "white spells"}},
    };
    for (const Case& c : cases) {
        const uint64_t id = library()->addDiceBonus(HexDiceRoll::parse("1"), HexDiceBonusLibrary::parseConditions(c.conditions));
        EXPECT_EQ(library()->getDescriptionLines(id), c.lines) << c.conditions;
    }
}

// Tests single conditions against four contexts: a melee weapon, a defence, a red spell on the
// list with multiplier 3, and a free spell outside the list.
TEST_F(HexDiceBonusLibraryTest, EachRollContextMeetsItsOwnConditions) {
    const uint64_t listed = 700, unlisted = 701;
    HexAbilityListLibrary::getInstance()->addAbilityList("bonus_test_list", {listed});
    const auto redSpell = ability(listed, 1, 3);
    const auto freeSpell = ability(unlisted, 0);

    // A weapon context has no ability, so conditions on mana colour or ability lists cannot match
    // it. The same holds for the defence context.
    const DiceRollContext weapon = DiceRollContext::weaponAttack(H::MEELE_DICE);
    EXPECT_FALSE(weapon.defense);
    EXPECT_EQ(weapon.diceType, H::MEELE_DICE);
    EXPECT_EQ(weapon.ability, nullptr);
    EXPECT_EQ(weapon.diceMultiplier, 1);
    const DiceRollContext defense = DiceRollContext::defenseRoll();
    EXPECT_TRUE(defense.defense);
    EXPECT_EQ(defense.diceType, H::NO_DICE);
    EXPECT_EQ(defense.diceMultiplier, 1);
    const DiceRollContext red = DiceRollContext::abilityRoll(redSpell.get());
    EXPECT_FALSE(red.defense);
    EXPECT_EQ(red.diceType, H::SPELL_DICE);
    EXPECT_EQ(red.ability, redSpell.get());
    EXPECT_EQ(red.diceMultiplier, 3);
    const DiceRollContext free = DiceRollContext::abilityRoll(freeSpell.get());

    struct Case {
        const char* condition;
        bool weapon, defense, red, free;
    };
    // The columns are weapon, defence, red spell and free spell. The free spell fails the red
    // condition because it costs no red mana, and a list name that does not exist matches nothing
    // instead of throwing.
    const std::vector<Case> cases = {
        {"APPLIES_TO: MEELE_DICE", true, false, false, false},
        {"APPLIES_TO: SPELL_DICE", false, false, true, true},
        {"APPLIES_TO: DEFENSE", false, true, false, false},
        {"MANA_COLOR: RED", false, false, true, false},
        {"MANA_COLOR: BLUE", false, false, false, false},
        {"ABILITY_LIST: bonus_test_list", false, false, true, false},
        {"ABILITY_LIST: no_such_list", false, false, false, false},
    };
    for (const Case& c : cases) {
        // The condition is moved out of the temporary vector, so it stays alive for the four
        // checks after that vector is gone.
        const auto condition = std::move(HexDiceBonusLibrary::parseConditions(c.condition).front());
        EXPECT_EQ(condition->matches(weapon), c.weapon) << c.condition;
        EXPECT_EQ(condition->matches(defense), c.defense) << c.condition;
        EXPECT_EQ(condition->matches(red), c.red) << c.condition;
        EXPECT_EQ(condition->matches(free), c.free) << c.condition;
    }
}

// Only the bonus is multiplied, not the base roll: 5 + 3 * 2 gives 11, where multiplying
// everything would give 21.
TEST_F(HexDiceBonusLibraryTest, AbilityRollsAddTheirBonusesAsOftenAsTheirMultiplier) {
    HexDiceRollManager* rolls = world.getDiceRollManager();
    rolls->registerRoll(6001, HexDiceRoll::parse("5"));
    const uint64_t redBonus =
        library()->addDiceBonus(HexDiceRoll::parse("2"), HexDiceBonusLibrary::parseConditions("MANA_COLOR: RED"));
    const uint64_t defenseBonus = library()->addDefenseDiceBonus(HexDiceRoll::parse("100"));
    HexCreature* caster = addCreature(3001);
    for (uint64_t bonus : {redBonus, defenseBonus}) {
        HexCreature::StatEffect effect;
        effect.type = HexCreature::STAT_DICE_BONUS;
        effect.value = static_cast<int32_t>(bonus);
        caster->addStatEffect(bonus, effect);
    }
    auto tripled = std::make_unique<HexAbility>(&world, 1, HexAbility::TARGET_CREATURE, HexAbility::NO_GROUP, 0, 0);
    tripled->setManaCost(RED, 2);
    tripled->setDiceMultiplier(3);
    EXPECT_EQ(tripled->rollWithBonuses(caster->getId(), 6001), 5 + 3 * 2);
    tripled->setManaCost(RED, 0);
    // With the red cost gone the red bonus no longer applies, and the multiplier has nothing left
    // to multiply. The defence bonus of 100 stays out in both cases.
    EXPECT_EQ(tripled->rollWithBonuses(caster->getId(), 6001), 5);
    // Here it is the other way round: 5 + 100, with the red bonus left out because a defence has
    // no ability.
    EXPECT_EQ(rolls->getRollWithBonuses(caster, 6001, DiceRollContext::defenseRoll()).constant, 105);
    EXPECT_EQ(rolls->getRollWithBonuses(caster, 6001, DiceRollContext::weaponAttack(H::SPELL_DICE)).constant, 5)
        << "a weapon has no ability, so no mana colour";
}

// Look-ups of an unknown id return empty answers instead of throwing, and announce the id as
// invalid. isDiceBonus is the silent way to ask first.
TEST_F(HexDiceBonusLibraryTest, UnknownIdsAnswerNothingAndAnnounceEachLookUp) {
    const uint64_t unknown = 880999;
    EXPECT_FALSE(library()->isDiceBonus(unknown));
    drain();
    EXPECT_TRUE(invalidIds().empty()) << "isDiceBonus announces nothing";

    EXPECT_FALSE(library()->appliesTo(unknown, DiceRollContext::defenseRoll()));
    EXPECT_EQ(library()->getRoll(unknown), nullptr);
    EXPECT_EQ(library()->findConditions(unknown), nullptr);
    EXPECT_EQ(library()->serializeConditions(unknown), "");
    EXPECT_TRUE(library()->getDescriptionLines(unknown).empty());
    drain();
    // Five look-ups give five events with the same id, so repeated announcements are not merged
    // into one.
    EXPECT_EQ(invalidIds(), std::vector<uint64_t>(5, unknown));
}

} // namespace
