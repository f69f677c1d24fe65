/*
 * Writes definition texts to a temporary folder, loads them into an ability library and checks the
 * type ids, the values that reach each instance and the exact text of every error. A load has to
 * come before any lookup, because ids are handed out while the files are read; instances are then
 * made from those ids without a world. Types created by code, with no definition, and requests for
 * an undefined type are covered too. The damage-over-time keys are tested apart from the loader,
 * by running their handlers over key and value pairs.
 */
#include "abilities/DamageOverTimeProperties.h"
#include "abilities/HexAbilityLibrary.h"

#include "../TemporaryFolder.h"
#include "abilities/HealAbility.h"
#include "abilities/HealConsumableAbility.h"
#include "abilities/HexAbility.h"
#include "abilities/PassiveStatAbility.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

// The body of a block without its name, so a test puts a name and a line break in front of it.
const char* const HEAL = "{\n    TYPE: HEAL\n}\n";

// The message of whatever loading the folder raises; "" when it loads.
std::string loadError(HexAbilityLibrary& library, const TemporaryFolder& folder) {
    // Turns the exception into its text, so a test can compare success and failure in the same
    // way. The library keeps what it had read before the error, and one test looks at that.
    try {
        library.loadAbilities(folder.path().string());
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// A library holding one definition read from the text (a block named "it").
struct OneDefinition {
    // Since the block is the only one in a new library, its type id is 1, and the tests below use
    // that number without a lookup. The body must end with a line break so that the closing brace
    // gets its own line.
    explicit OneDefinition(const std::string& body) {
        folder.write("a.txt", "it\n{\n" + body + "}\n");
        error = loadError(library, folder);
    }
    TemporaryFolder folder;
    HexAbilityLibrary library;
    std::string error;
};

// Shows the two levels of ordering. Zeta is written before alpha, yet alpha gets 1 because names
// are sorted within a file; beta would sort before zeta but gets 3 because its file comes later.
// The file with only a comment uses up no id.
TEST(HexAbilityLibraryTest, TypeIdsFollowFileOrderThenBlockNameOrder) {
    TemporaryFolder folder;
    folder.write("a.txt", std::string("zeta\n") + HEAL + "alpha\n" + HEAL);
    folder.write("b.txt", std::string("beta\n") + HEAL);
    folder.write("empty.txt", "# nothing defined here\n");
    HexAbilityLibrary library;
    ASSERT_EQ(loadError(library, folder), "");
    EXPECT_EQ(library.getAbilityId("alpha"), 1u);
    EXPECT_EQ(library.getAbilityId("zeta"), 2u);
    EXPECT_EQ(library.getAbilityId("beta"), 3u);
    EXPECT_EQ(library.getAbilityName(3), "beta");
    // Id 0 belongs to no type, which is why it can stand for a failed lookup elsewhere.
    EXPECT_EQ(library.getAbilityName(0), "invalid");
    EXPECT_EQ(library.getAbilityKind(1), "HEAL");

    // Implicit types come after the file-defined ones, one new type per call.
    const uint64_t first = library.createImplicitPassiveStatAbility(HexCreature::VALID, HexCreature::STAT_DICE_BONUS, 9);
    // Asks for exactly the same bonus again to show that equal requests are not merged: they
    // receive 4 and 5. A caller that wants to share a type has to remember its id.
    const uint64_t second =
        library.createImplicitPassiveStatAbility(HexCreature::VALID, HexCreature::STAT_DICE_BONUS, 9);
    EXPECT_EQ(first, 4u);
    EXPECT_EQ(second, 5u);
    // The generated name ends in the type's own id, which keeps the names of implicit types
    // distinct.
    EXPECT_EQ(library.getAbilityName(5), "implicit_passive_stat_5");
    EXPECT_TRUE(library.isImplicitAbility(4));
    EXPECT_FALSE(library.isImplicitAbility(1));
    // An implicit type has no TYPE key to report, so its kind is empty, while its name is not.
    EXPECT_EQ(library.getAbilityKind(4), "");
    std::unique_ptr<HexAbility> implicit = library.makeAbility(nullptr, first, 0);
    // Stops here if the cast fails, as the checks below describe the passive kind only.
    ASSERT_NE(dynamic_cast<PassiveStatAbility*>(implicit.get()), nullptr);
    EXPECT_EQ(implicit->getTargetType(), HexAbility::TARGET_NONE);
    EXPECT_EQ(implicit->getDelayGroup(), HexAbility::NO_GROUP);
    EXPECT_EQ(implicit->getCooldown(), 0u);
    EXPECT_EQ(implicit->checkTargetConditions(1, HexCoord(), HexFace::Face(0), 0), HexAbility::ABILITY_PASSIVE);
}

// Each row is a block with one mistake. The texts are compared whole, so they also show which
// layer raised the error and which prefixes were put in front.
TEST(HexAbilityLibraryTest, LoadErrorsStopLoadingWithTheirExactText) {
    struct Case {
        std::string body;  // the entry "it"
        std::string error; // what leaves the loading
    };
    // The longer prefix appears when the error arises while keys are being read. A block without
    // TYPE fails before that, so its row carries only the first half.
    const std::string entry = "Failed to parse ability it. ability \"it\": ";
    const Case cases[] = {
        {"    DESCRIPTION: no type\n", "Failed to parse ability it. Error: ability it missing TYPE."},
        {"    TYPE: heal\n", entry + "Error: unknown ability type: heal."},
        {"    TYPE: HEAL\n    RANGE: 3\n", entry + "unknown property \"RANGE\""},
        {"    TYPE: HEAL\n    TARGET_TYPE: TARGET_SELF\n", entry + "unknown property \"TARGET_TYPE\""},
        {"    TYPE: HEAL\n    DELAY_GROUP: potion_group\n", entry + "Error: delay group potion_group is invalid."},
        {"    TYPE: HEAL\n    DICE_TYPE: MAGIC\n", entry + "Error: dice type MAGIC is invalid."},
        {"    TYPE: HEAL\n    DICE_MULTIPLIER: 0\n", entry + "DICE_MULTIPLIER must be at least 1"},
        {"    TYPE: HEAL\n    PROPERTY: HEALTH\n", entry + "Error: property HEALTH is invalid."},
        // The number conversions' own errors carry only the file-level prefix.
        {"    TYPE: HEAL\n    USABLE_FROM_INVENTORY: yes\n", "Failed to parse ability it. stoi"},
        {"    TYPE: HEAL\n    COOLDOWN: soon\n", "Failed to parse ability it. stoi"},
    };
    // A fresh library for each row: an error stops the whole load, so several bad blocks in one
    // folder would show only the first.
    for (const Case& c : cases) {
        OneDefinition loaded(c.body);
        EXPECT_EQ(loaded.error, c.error) << c.body;
    }

    // A name defined by an earlier file stops loading; twice in one file is one type.
    TemporaryFolder folder;
    // Within a file the second block of the same name does not count as a duplicate; across files
    // it does. This error also lacks the prefix for a failed block, as it concerns the name and
    // not the contents.
    folder.write("a.txt", std::string("twice\n") + HEAL + "twice\n" + HEAL);
    folder.write("b.txt", std::string("twice\n") + HEAL + "zz_after\n" + HEAL);
    HexAbilityLibrary library;
    EXPECT_EQ(loadError(library, folder), "Duplicate ability name twice.");
    // The type from the first file survives the failed load with its id.
    EXPECT_EQ(library.getAbilityId("twice"), 1u);
    EXPECT_EQ(library.getAbilityId("zz_after"), 0u) << "nothing after the error is read";
}

TEST(HexAbilityLibraryTest, CommonKeysReachEveryInstance) {
    // Some keys are repeated on purpose: DESCRIPTION lines are joined by a line break, while the
    // later COOLDOWN replaces the earlier, so 70 holds and not 50. The multiplier 3x is read up to
    // the letter and gives 3.
    OneDefinition loaded("    TYPE: HEAL\n    DESCRIPTION: first\n    DESCRIPTION: second\n"
                         "    STAMINA_COST: 3\n    RED_MANA_COST: 4\n    BLACK_MANA_COST: 6\n"
                         "    NUTRITION_COST: 2\n    USABLE_FROM_INVENTORY: 1\n    COOLDOWN: 50\n    COOLDOWN: 70\n"
                         "    DELAY_GROUP: POTION_GROUP\n    DICE_TYPE: SPELL_DICE\n    DICE_MULTIPLIER: 3x\n"
                         "    ICON: no_such_image.png\n");
    ASSERT_EQ(loaded.error, "");
    HexAbilityLibrary& library = loaded.library;
    EXPECT_EQ(library.getAbilityDescription(1), "first\nsecond");
    std::unique_ptr<HexAbility> ability = library.makeAbility(nullptr, 1, 5000);
    // The third argument becomes the instance's own id and is separate from the type id checked
    // next.
    EXPECT_EQ(ability->getId(), 5000u);
    EXPECT_EQ(ability->getTypeId(), 1u);
    // An unknown image leaves the icon at 0 and does not stop loading.
    EXPECT_EQ(ability->getIconId(), 0u);
    EXPECT_EQ(ability->getTargetType(), HexAbility::TARGET_SELF);
    EXPECT_EQ(ability->getDelayGroup(), HexAbility::POTION_GROUP);
    EXPECT_EQ(ability->getStaminaCost(), 3);
    // Red fills the second place and black the fifth. Colours that the block does not name stay at
    // 0.
    EXPECT_EQ(ability->getManaCosts(), (HexAbility::ManaCosts{0, 4, 0, 0, 6}));
    EXPECT_EQ(ability->getNutritionCost(), 2);
    EXPECT_TRUE(ability->isUsableFromInventory());
    EXPECT_EQ(ability->getCooldown(), 70u);
    EXPECT_EQ(ability->getDiceType(), HexCombatHandler::SPELL_DICE);
    EXPECT_EQ(ability->getDiceMultiplier(), 3);

    // The consumable kind is used because it starts as usable from the inventory, so a false
    // result proves that the key was applied. Only 1 counts as true; 2 is a valid number and still
    // reads as false.
    for (const char* flag : {"0", "2"}) {
        OneDefinition other(std::string("    TYPE: HEAL_CONSUMABLE\n    USABLE_FROM_INVENTORY: ") + flag + "\n");
        ASSERT_EQ(other.error, "");
        EXPECT_FALSE(other.library.makeAbility(nullptr, 1, 0)->isUsableFromInventory()) << flag;
        EXPECT_EQ(other.library.getAbilityDescription(1), "");
    }
}

// The two heal kinds share target, group, cooldown and dice type, and differ in whether they can
// be used from the inventory. They also treat a repeated PROPERTY differently, as the later blocks
// show.
TEST(HexAbilityLibraryTest, HealKindsStartFromTheirOwnDefaults) {
    OneDefinition heal("    TYPE: HEAL\n");
    OneDefinition potion("    TYPE: HEAL_CONSUMABLE\n");
    ASSERT_EQ(heal.error, "");
    ASSERT_EQ(potion.error, "");
    std::unique_ptr<HexAbility> healAbility = heal.library.makeAbility(nullptr, 1, 0);
    std::unique_ptr<HexAbility> potionAbility = potion.library.makeAbility(nullptr, 1, 0);
    for (const HexAbility* ability : {healAbility.get(), potionAbility.get()}) {
        EXPECT_EQ(ability->getTargetType(), HexAbility::TARGET_SELF);
        EXPECT_EQ(ability->getDelayGroup(), HexAbility::ALL_GROUPS);
        EXPECT_EQ(ability->getCooldown(), 200u);
        EXPECT_EQ(ability->getDiceType(), HexCombatHandler::NO_DICE);
    }
    EXPECT_FALSE(healAbility->isUsableFromInventory());
    EXPECT_TRUE(potionAbility->isUsableFromInventory());
    EXPECT_EQ(dynamic_cast<HealAbility&>(*healAbility).getHealedProperty(), HexCreature::CURRENT_HEALTH);
    // Without a HEAL_VALUE no roll is registered, so the roll id is 0.
    EXPECT_EQ(dynamic_cast<HealAbility&>(*healAbility).getHealRollId(), 0u);
    EXPECT_EQ(dynamic_cast<HealConsumableAbility&>(*potionAbility).getHealedProperties(),
              (std::vector<HexCreature::Property>{HexCreature::CURRENT_HEALTH}));

    OneDefinition listed("    TYPE: HEAL_CONSUMABLE\n    PROPERTY: CURRENT_STAMINA\n    PROPERTY: CURRENT_HEALTH\n"
                         "    HEAL_VALUE: 1d4\n    HEAL_VALUE: 2d6+1\n");
    ASSERT_EQ(listed.error, "");
    auto made = listed.library.makeAbility(nullptr, 1, 0);
    const auto& potionKind = dynamic_cast<HealConsumableAbility&>(*made);
    // The first PROPERTY line drops the default of health, and further lines are added in file
    // order. Order matters to the potion, because the listed properties are served from first to
    // last.
    EXPECT_EQ(potionKind.getHealedProperties(),
              (std::vector<HexCreature::Property>{HexCreature::CURRENT_STAMINA, HexCreature::CURRENT_HEALTH}));
    // Each HEAL_VALUE registers a roll; the type keeps the second.
    EXPECT_EQ(listed.library.getAbilityDiceRolls().size(), 2u);
    const uint64_t rollId = listed.library.getAbilityHealRollId(1);
    EXPECT_EQ(potionKind.getHealRollId(), rollId);
    // The text was 2d6+1. Serializing puts the constant first, so a comparison with the text as
    // written would fail.
    EXPECT_EQ(listed.library.getAbilityDiceRolls().at(rollId).serialize(), "1+2d6");

    // The plain heal has room for one property, so the second line overwrites the first instead of
    // extending a list.
    OneDefinition replaced("    TYPE: HEAL\n    PROPERTY: CURRENT_STAMINA\n    PROPERTY: CURRENT_BLUE_MANA\n");
    ASSERT_EQ(replaced.error, "");
    EXPECT_EQ(dynamic_cast<HealAbility&>(*replaced.library.makeAbility(nullptr, 1, 0)).getHealedProperty(),
              HexCreature::CURRENT_BLUE_MANA);
}

// Asking for a type that does not exist does not throw or return null: the caller gets a usable
// instance of type 0, and a message goes to standard output.
TEST(HexAbilityLibraryTest, AnUndefinedTypeMakesAPlaceholderWithADiagnostic) {
    HexAbilityLibrary library;
    // Capturing has to start before the call that prints. It is ended before the checks, so that
    // their own failure messages still reach the console.
    testing::internal::CaptureStdout();
    std::unique_ptr<HexAbility> made = library.makeAbility(nullptr, 0, 7777);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("makeAbility"), std::string::npos);
    EXPECT_NE(printed.find("Error. Invalid ability_type_id = 0 requested to be created"), std::string::npos)
        << printed;
    EXPECT_EQ(made->getTypeId(), 0u);
    EXPECT_EQ(made->getTargetType(), HexAbility::TARGET_SELF);
    EXPECT_EQ(made->getDelayGroup(), HexAbility::NO_GROUP);
    EXPECT_NE(made->getId(), 7777u) << "the placeholder takes a fresh id";
}

} // namespace

namespace {

// Reads the pairs through the damage-over-time keys alone; "" when they read.
std::string readDamageOverTime(const HexFileLoader::Entries& entries, DamageOverTimeProperties& properties) {
    // The handlers are tied to the given record, so the map is built anew for each call and does
    // not outlive it.
    HexAbilityLibrary::PropertyHandlers handlers;
    properties.addHandlers(handlers);
    try {
        // Calling the key reader directly leaves out the loader's prefixes, so the errors come
        // back bare, for example "stoull" alone.
        HexAbilityLibrary::readProperties(entries, handlers);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

} // namespace

// Goes from no keys at all, through every key at once, to one bad value at a time, and ends with
// the largest duration that is accepted.
TEST(HexAbilityLibraryTest, DamageOverTimeKeysFillTheirRecord) {
    DamageOverTimeProperties untouched;
    // Reading an empty list must leave the record as constructed. Blood is the one flag that
    // starts as true, so it takes an explicit 0 to turn it off.
    ASSERT_EQ(readDamageOverTime({}, untouched), "");
    EXPECT_EQ(untouched.type, "");
    EXPECT_EQ(untouched.tickInterval, 0u);
    EXPECT_EQ(untouched.duration, 0u);
    EXPECT_EQ(untouched.decayType, HexDamageOverTimeManager::NONE);
    EXPECT_EQ(untouched.decayValue, 0.0);
    EXPECT_TRUE(untouched.causesBlood);
    EXPECT_EQ(untouched.effect, 0u);

    DamageOverTimeProperties read;
    // The values carry stray blanks, an exponent and trailing letters on purpose: texts are
    // trimmed, 1e-2 becomes 0.01, and 300ticks is read as 300.
    ASSERT_EQ(readDamageOverTime({{"DAMAGE_OVER_TIME_TYPE", "  poison "},
                                  {"DAMAGE_OVER_TIME_TICK_INTERVAL", " 25"},
                                  {"DAMAGE_OVER_TIME_DURATION", "100"},
                                  {"DAMAGE_OVER_TIME_DURATION", "300ticks"}, // the later value holds
                                  {"DAMAGE_OVER_TIME_DECAY_TYPE", "  PERCENT "},
                                  {"DAMAGE_OVER_TIME_DECAY_VALUE", "1e-2"},
                                  {"DAMAGE_OVER_TIME_STATUS_ICON", " poisoned.png "},
                                  {"DAMAGE_OVER_TIME_STATUS_DESCRIPTION", " Poisoned "},
                                  {"DAMAGE_OVER_TIME_CAUSES_BLOOD", "0"},
                                  {"DAMAGE_OVER_TIME_EFFECT", "no_such_effect"}},
                                 read),
              "");
    EXPECT_EQ(read.type, "poison");
    EXPECT_EQ(read.tickInterval, 25u);
    EXPECT_EQ(read.duration, 300u);
    EXPECT_EQ(read.decayType, HexDamageOverTimeManager::PERCENT);
    EXPECT_DOUBLE_EQ(read.decayValue, 0.01);
    // The icon stays a name in this record, while the effect is turned into an id at once, so an
    // unknown effect already shows as 0 below.
    EXPECT_EQ(read.statusIcon, "poisoned.png");
    EXPECT_EQ(read.statusDescription, "Poisoned");
    EXPECT_FALSE(read.causesBlood);
    EXPECT_EQ(read.effect, 0u);

    const DamageOverTimeProperties copy = read; // a plain value
    EXPECT_EQ(copy.type, "poison");

    struct Case {
        HexFileLoader::Entry pair;
        std::string error;
    };
    // The decay type must match in case. Both durations are numbers, but 4294967296 is one more
    // than 32 bits can hold and -1 would be accepted by an unsigned conversion as a huge value, so
    // each needs a check of its own and reports the same text as a word would.
    const Case cases[] = {
        {{"DAMAGE_OVER_TIME_DECAY_TYPE", "percent"}, "unknown DAMAGE_OVER_TIME_DECAY_TYPE \"percent\""},
        {{"DAMAGE_OVER_TIME_TICK_INTERVAL", "often"}, "stoull"},
        {{"DAMAGE_OVER_TIME_DURATION", "4294967296"}, "stoull"}, // does not fit 32 bits
        {{"DAMAGE_OVER_TIME_DURATION", "-1"}, "stoull"},         // would wrap to the largest count
        {{"DAMAGE_OVER_TIME_DECAY_VALUE", "half"}, "stod"},
        {{"DAMAGE_OVER_TIME_CAUSES_BLOOD", "yes"}, "stoi"},
    };
    for (const Case& c : cases) {
        // A new record for each row, so a value stored by an earlier row cannot affect a later
        // one.
        DamageOverTimeProperties properties;
        EXPECT_EQ(readDamageOverTime({c.pair}, properties), c.error) << c.pair.first << ": " << c.pair.second;
    }
    // The upper edge: 4294967295 is the largest 32-bit count and must load, one below the value
    // refused above.
    DamageOverTimeProperties largest;
    ASSERT_EQ(readDamageOverTime({{"DAMAGE_OVER_TIME_DURATION", "4294967295"}}, largest), "");
    EXPECT_EQ(largest.duration, 4294967295u);
}
