// Start values, keys and key errors of the skill kinds' definitions: JUMP,
// PHASE, BUILD, PLANT_SEED, NUTRITION_CONSUMABLE, ABILITY_GRANT, PASSIVE_STAT,
// DICE_BONUS and MANA_SHIELD, and the shipped definitions of these kinds.
#include "SkillDefinitions.h"

#include "../items/ShippedLootAndCrafting.h"
#include "abilities/AbilityGrantAbility.h"
#include "abilities/BuildAbility.h"
#include "abilities/DiceBonusAbility.h"
#include "abilities/JumpAbility.h"
#include "abilities/ManaShieldAbility.h"
#include "abilities/NutritionConsumableAbility.h"
#include "abilities/PassiveStatAbility.h"
#include "abilities/PhaseAbility.h"
#include "abilities/PlantSeedAbility.h"
#include "combat/HexDiceBonusLibrary.h"
#include "plants/HexPlantLibrary.h"
#include "terrain/HexTileLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace skill_definitions;
using A = HexAbility;

// Loads the least body of a kind and compares what the new instance reports with the table, then
// loads the same body twice more with extra keys. A kind added to the library belongs in this
// table as well, since nothing here walks the library's own list of kinds.
TEST(SkillKindDefinitionsTest, EachKindStartsFromItsOwnCommonValues) {
    struct Case {
        std::string body; // the least definition the kind accepts
        A::TargetType targetType;
        A::DelayGroup delayGroup;
        uint32_t cooldown;
        bool usableFromInventory;
    };
    // DICE_BONUS and MANA_SHIELD carry extra keys because their loaders refuse a definition
    // without them, as RequiredKeysAndBadValuesStopLoading shows. The other bodies load with TYPE
    // alone.
    const Case cases[] = {
        {"TYPE: JUMP\n", A::TARGET_SELF, A::ALL_GROUPS, 200, false},
        {"TYPE: PHASE\n", A::TARGET_SELF, A::ALL_GROUPS, 200, false},
        {"TYPE: BUILD\n", A::TARGET_GROUND, A::NO_GROUP, 0, false},
        {"TYPE: PLANT_SEED\n", A::TARGET_GROUND, A::NO_GROUP, 0, true},
        {"TYPE: NUTRITION_CONSUMABLE\n", A::TARGET_SELF, A::NO_GROUP, 0, true},
        {"TYPE: ABILITY_GRANT\n", A::TARGET_NONE, A::NO_GROUP, 0, false},
        {"TYPE: PASSIVE_STAT\n", A::TARGET_NONE, A::NO_GROUP, 0, false},
        {"TYPE: DICE_BONUS\nDICE_BONUS: 1\nAPPLIES_TO: DEFENSE\n", A::TARGET_NONE, A::NO_GROUP, 0, false},
        {"TYPE: MANA_SHIELD\nMANA_COLOR: RED\n", A::TARGET_SELF, A::ALL_GROUPS, 200, false},
    };
    for (const Case& c : cases) {
        OneDefinition loaded(c.body);
        // A failed load leaves no type named "it" to make an instance from, so the test stops here
        // instead of reading fields of a missing ability.
        ASSERT_EQ(loaded.error, "") << c.body;
        std::unique_ptr<HexAbility> ability = loaded.make();
        EXPECT_EQ(ability->getTargetType(), c.targetType) << c.body;
        EXPECT_EQ(ability->getDelayGroup(), c.delayGroup) << c.body;
        EXPECT_EQ(ability->getCooldown(), c.cooldown) << c.body;
        EXPECT_EQ(ability->isUsableFromInventory(), c.usableFromInventory) << c.body;
        EXPECT_EQ(ability->getIconId(), 0u) << c.body;
        EXPECT_EQ(ability->getManaCosts(), A::ManaCosts{}) << c.body;
        EXPECT_EQ(ability->getStaminaCost(), 0) << c.body;
        EXPECT_EQ(ability->getDiceType(), HexCombatHandler::NO_DICE) << c.body;
        EXPECT_EQ(ability->getDiceMultiplier(), 1) << c.body;

        // The common keys reach every kind; none of them takes a target type.
        OneDefinition changed(c.body + "COOLDOWN: 7\nDELAY_GROUP: POTION_GROUP\nSTAMINA_COST: 2\n");
        // The bodies end in a newline, so the appended keys start on lines of their own. The
        // values 7, POTION_GROUP and 2 differ from the start values in the table, so a key that
        // was ignored would show.
        ASSERT_EQ(changed.error, "") << c.body;
        EXPECT_EQ(changed.make()->getCooldown(), 7u) << c.body;
        EXPECT_EQ(changed.make()->getDelayGroup(), A::POTION_GROUP) << c.body;
        EXPECT_EQ(changed.make()->getStaminaCost(), 2) << c.body;
        // The target type is fixed by the kind, so the key is refused as unknown even though
        // TARGET_CREATURE looks like a proper value.
        OneDefinition aimed(c.body + "TARGET_TYPE: TARGET_CREATURE\n");
        EXPECT_EQ(aimed.error, entryError("unknown property \"TARGET_TYPE\"")) << c.body;
    }
}

// Sets each kind's own keys beside a definition that leaves them out, so a value that was read can
// be told from a start value. The second half feeds the same integer keys with words.
TEST(SkillKindDefinitionsTest, KindKeysReachTheirFieldsAndUnknownNamesGiveZero) {
    // TILE_TYPE is looked up by name in the shared tile library. Without the tiles, stone_wall
    // would resolve to 0 just like an unknown name.
    flat_world::loadShippedTiles();
    OneDefinition jump("TYPE: JUMP\nMAX_HEIGHT: 3\n");
    OneDefinition still("TYPE: JUMP\n");
    OneDefinition phase("TYPE: PHASE\nDISTANCE: 4\n");
    OneDefinition short_phase("TYPE: PHASE\n");
    for (const Definitions* loaded : {&jump, &still, &phase, &short_phase}) ASSERT_EQ(loaded->error, "");
    // The temporary instance lives until the end of the full expression, so reading a number from
    // it in one statement is valid. The cast to a reference throws std::bad_cast if the loader
    // made another kind.
    EXPECT_EQ(dynamic_cast<JumpAbility&>(*jump.make()).getMaxStepHeight(), 3);
    EXPECT_EQ(dynamic_cast<JumpAbility&>(*still.make()).getMaxStepHeight(), 0);
    EXPECT_EQ(dynamic_cast<PhaseAbility&>(*phase.make()).getDistance(), 4);
    EXPECT_EQ(dynamic_cast<PhaseAbility&>(*short_phase.make()).getDistance(), 0);

    OneDefinition build("TYPE: BUILD\nTILE_TYPE: stone_wall\nMAX_RANGE: 2\nHEIGHT_OFFSET: 0\nEFFECT: no_effect\n");
    ASSERT_EQ(build.error, "");
    // The ability is kept alive while its fields are read.
    const std::unique_ptr<HexAbility> built = build.make();
    const auto& builder = dynamic_cast<BuildAbility&>(*built);
    EXPECT_EQ(builder.getTileType(), static_cast<int32_t>(HexTileLibrary::getInstance()->getTileId("stone_wall")));
    // Guards the comparison above: if the name were unknown to the library, both sides would be 0
    // and would still agree.
    EXPECT_NE(builder.getTileType(), 0);
    EXPECT_EQ(builder.getMaxRange(), 2);
    EXPECT_EQ(builder.getHeightOffset(), 0);
    EXPECT_EQ(builder.getEffectId(), 0u);
    // An unknown tile name is no load error, it leaves tile 0. The two keys left out here show the
    // start values 1 and 1, which is why the definition above uses 2 and 0.
    OneDefinition plainBuild("TYPE: BUILD\nTILE_TYPE: no_such_tile\n");
    ASSERT_EQ(plainBuild.error, "");
    const std::unique_ptr<HexAbility> plainBuilt = plainBuild.make();
    const auto& plainBuilder = dynamic_cast<BuildAbility&>(*plainBuilt);
    EXPECT_EQ(plainBuilder.getTileType(), 0);
    EXPECT_EQ(plainBuilder.getMaxRange(), 1);
    EXPECT_EQ(plainBuilder.getHeightOffset(), 1);

    OneDefinition seed("TYPE: PLANT_SEED\nPLANT: no_such_plant\n");
    ASSERT_EQ(seed.error, "");
    EXPECT_EQ(dynamic_cast<PlantSeedAbility&>(*seed.make()).getPlantId(), 0u);

    // A key given twice is applied twice in file order, so 45 replaces 40.
    OneDefinition food("TYPE: NUTRITION_CONSUMABLE\nNUTRITION_VALUE: 40\nNUTRITION_VALUE: 45\n");
    ASSERT_EQ(food.error, "");
    EXPECT_EQ(dynamic_cast<NutritionConsumableAbility&>(*food.make()).getNutritionValue(), 45);
    EXPECT_EQ(dynamic_cast<NutritionConsumableAbility&>(*food.make()).getEffectId(), 0u);

    // Integers are read as the standard conversion reads them.
    struct Case {
        std::string body;
        std::string error;
    };
    // The conversion errors carry the library's prefix and the text of the standard exception, but
    // not the ability "it" part that a loader's own errors have. The bare word stoi is the wording
    // of libstdc++, so these rows depend on the standard library in use.
    const Case cases[] = {
        {"TYPE: JUMP\nMAX_HEIGHT: high\n", "Failed to parse ability it. stoi"},
        {"TYPE: PHASE\nDISTANCE: far\n", "Failed to parse ability it. stoi"},
        {"TYPE: BUILD\nHEIGHT_OFFSET: up\n", "Failed to parse ability it. stoi"},
        {"TYPE: BUILD\nMAX_RANGE: near\n", "Failed to parse ability it. stoi"},
        {"TYPE: NUTRITION_CONSUMABLE\nNUTRITION_VALUE: lots\n", "Failed to parse ability it. stoi"},
        {"TYPE: JUMP\nDISTANCE: 2\n", entryError("unknown property \"DISTANCE\"")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OneDefinition(c.body).error, c.error) << c.body;
    }
}

// Covers three sources of failure: a required key left out, a name or parameter count the loader
// refuses, and a number the standard conversion refuses. The whole message is compared, so
// rewording an error means changing its row.
TEST(SkillKindDefinitionsTest, RequiredKeysAndBadValuesStopLoading) {
    struct Case {
        std::string body;
        std::string error;
    };
    // ABILITY takes a name and one number, so "jump" with one part and "jump, 0.5, 2" with three
    // are both refused, while "jump, often" passes the count and then fails in stof. A dice bonus
    // needs both halves: a condition without dice and dice without a condition each have their own
    // error. Mana colours are compared as written: lower case blue is refused, while RED loads in
    // the first test.
    const Case cases[] = {
        {"TYPE: ABILITY_GRANT\nABILITY: jump\n", entryError("Error. Wrong number of parameters for ABILITY_GRANT.")},
        {"TYPE: ABILITY_GRANT\nABILITY: jump, 0.5, 2\n",
         entryError("Error. Wrong number of parameters for ABILITY_GRANT.")},
        {"TYPE: ABILITY_GRANT\nABILITY: jump, often\n", "Failed to parse ability it. stof"},
        {"TYPE: DICE_BONUS\nAPPLIES_TO: DEFENSE\n", entryError("DICE_BONUS ability missing DICE_BONUS")},
        {"TYPE: DICE_BONUS\nDICE_BONUS: 1d4\n", entryError("dice bonus needs at least one condition")},
        {"TYPE: DICE_BONUS\nDICE_BONUS: 1d4\nAPPLIES_TO: NO_DICE\n",
         entryError("APPLIES_TO needs a dice type or DEFENSE")},
        {"TYPE: DICE_BONUS\nDICE_BONUS: 1d4\nAPPLIES_TO: MAGIC\n", entryError("Error: dice type MAGIC is invalid.")},
        {"TYPE: DICE_BONUS\nDICE_BONUS: 1d4\nMANA_COLOR: GREEN\n", entryError("Error: mana color GREEN is invalid.")},
        {"TYPE: MANA_SHIELD\nDURATION: 100\n", entryError("MANA_SHIELD ability missing MANA_COLOR")},
        {"TYPE: MANA_SHIELD\nMANA_COLOR: blue\n", entryError("Error: mana color blue is invalid.")},
        {"TYPE: PASSIVE_STAT\nPROPERTY: HEALTH\n", entryError("Error: property HEALTH is invalid.")},
        {"TYPE: PASSIVE_STAT\nEFFECT_TYPE: STAT_ICON\n", entryError("Error: effect type STAT_ICON is invalid.")},
        {"TYPE: PASSIVE_STAT\nEFFECT_VALUE: five\n", "Failed to parse ability it. stoi"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OneDefinition(c.body).error, c.error) << c.body;
    }
}

// The keys write into one stat effect in the order of the file, so the meaning of a definition
// depends on that order. The table checks property and type; the lines after it check the value,
// which may be a plain number, a dice bonus id or a move profile id.
TEST(SkillKindDefinitionsTest, PassiveStatKeysFollowTheirOrder) {
    struct Case {
        std::string body;
        HexCreature::Property property;
        HexCreature::StatEffectType type;
    };
    // The empty body shows the start values NAME and STAT_DELTA. A dice key changes the type to
    // STAT_DICE_BONUS and leaves the property alone.
    const Case cases[] = {
        {"", HexCreature::NAME, HexCreature::STAT_DELTA},
        {"PROPERTY: MAX_HEALTH\nEFFECT_TYPE: STAT_PERCENT\n", HexCreature::MAX_HEALTH, HexCreature::STAT_PERCENT},
        {"DEFENSE_BONUS: 1d4\n", HexCreature::NAME, HexCreature::STAT_DICE_BONUS},
        // A later key overwrites what the dice bonus set.
        {"ATTACK_DAMAGE: 2\nEFFECT_TYPE: STAT_OVERRIDE\n", HexCreature::NAME, HexCreature::STAT_OVERRIDE},
    };
    for (const Case& c : cases) {
        OneDefinition loaded("TYPE: PASSIVE_STAT\n" + c.body);
        ASSERT_EQ(loaded.error, "") << c.body;
        // The effect is copied out, because the instance it comes from is destroyed at the end of
        // this statement.
        const HexCreature::StatEffect effect = dynamic_cast<PassiveStatAbility&>(*loaded.make()).getStatEffect();
        EXPECT_EQ(effect.property, c.property) << c.body;
        EXPECT_EQ(effect.type, c.type) << c.body;
    }

    // Each dice key registers a new bonus for its own kind of roll.
    OneDefinition guard("TYPE: PASSIVE_STAT\nDEFENSE_BONUS: 1d4+1\n");
    OneDefinition strike("TYPE: PASSIVE_STAT\nATTACK_DAMAGE: 2\n");
    // For a dice key the effect's signed value holds the id of the registered bonus, so it is cast
    // back to the unsigned type the bonus library takes.
    const auto guardBonus = static_cast<uint64_t>(dynamic_cast<PassiveStatAbility&>(*guard.make()).getStatEffect().value);
    const auto strikeBonus =
        static_cast<uint64_t>(dynamic_cast<PassiveStatAbility&>(*strike.make()).getStatEffect().value);
    // The bonuses live in a library shared by the process, not in the ability library of each
    // definition, which is why ids from two separate definitions can be looked up here.
    HexDiceBonusLibrary* bonuses = HexDiceBonusLibrary::getInstance();
    ASSERT_NE(bonuses->getRoll(guardBonus), nullptr);
    // The roll is written with the constant first: 1d4+1 is read and comes back as 1+1d4.
    EXPECT_EQ(bonuses->getRoll(guardBonus)->serialize(), "1+1d4");
    // The expected conditions come from a bonus registered here with no dice, so the test needs no
    // copy of the condition text. It adds entries to the shared library as it does so.
    EXPECT_EQ(bonuses->serializeConditions(guardBonus), bonuses->serializeConditions(bonuses->addDefenseDiceBonus({})));
    EXPECT_EQ(bonuses->serializeConditions(strikeBonus), bonuses->serializeConditions(bonuses->addAttackDiceBonus({})));

    // A move profile is named, and only once the property says so.
    OneDefinition profile("TYPE: PASSIVE_STAT\nPROPERTY: MOVE_PROFILE\nEFFECT_VALUE: no_such_profile\n");
    // With PROPERTY already read, the value is taken as a profile name, and an unknown name
    // becomes 0 without an error.
    ASSERT_EQ(profile.error, "");
    EXPECT_EQ(dynamic_cast<PassiveStatAbility&>(*profile.make()).getStatEffect().value, 0);
    // Here the value comes before the property, so "walker" still goes through the integer
    // conversion and loading fails.
    EXPECT_EQ(OneDefinition("TYPE: PASSIVE_STAT\nEFFECT_VALUE: walker\nPROPERTY: MOVE_PROFILE\n").error,
              "Failed to parse ability it. stoi");
}

// Level lists are given by name and turned into type ids on request. The test checks the resolved
// ids, the lifetime of the returned map and the two ways of having no levels.
TEST(SkillKindDefinitionsTest, MultiLevelLevelsResolveOnTheFirstRequestAndStay) {
    // Ids follow the order of definition: one gets 1, two gets 2, and the entry added further down
    // gets 3. The ids 7, 8 and 9 used for the level lists therefore clash with none of them.
    Definitions loaded("one\n{\nTYPE: JUMP\n}\ntwo\n{\nTYPE: PHASE\n}\n");
    ASSERT_EQ(loaded.error, "");
    HexAbilityLibrary& library = loaded.library;
    EXPECT_TRUE(library.getMultilevelAbilityAbilities(1).empty()) << "not a multi-level type";

    library.setMultilevelAbilityLevels(7, {{5, "two"}, {1, "one"}, {2, "later"}});
    // Names resolve when first asked, so a level may name a type defined after it.
    library.loadAbilityEntry("later", {{"TYPE", "JUMP"}});
    const std::map<int32_t, uint64_t>& levels = library.getMultilevelAbilityAbilities(7);
    // The list was given as levels 5, 1, 2 and comes back sorted by level: one is 1, later is 3
    // and two is 2.
    EXPECT_EQ(levels, (std::map<int32_t, uint64_t>{{1, 1}, {2, 3}, {5, 2}}));
    // Compares addresses, not contents: a caller may keep the reference across further requests.
    EXPECT_EQ(&library.getMultilevelAbilityAbilities(7), &levels) << "the same map on every request";

    // A level whose name is unknown stays in the map with id 0 instead of being dropped, so a
    // caller has to expect 0 there.
    library.setMultilevelAbilityLevels(8, {{1, "no_such_ability"}});
    EXPECT_EQ(library.getMultilevelAbilityAbilities(8), (std::map<int32_t, uint64_t>{{1, 0}}));
    library.setMultilevelAbilityLevels(9, {});
    EXPECT_TRUE(library.getMultilevelAbilityAbilities(9).empty());
    // An empty level list and a type without levels answer with the same empty map object.
    EXPECT_EQ(&library.getMultilevelAbilityAbilities(9), &library.getMultilevelAbilityAbilities(1));
}

// Guards the data files against broken names. A misspelt tile, plant or ability loads without an
// error and leaves 0, so each check looks for a value other than 0 or for the number of entries.
TEST(SkillKindDefinitionsTest, ShippedSkillsNameWhatExists) {
    // The definitions read the tiles, plants and effects loaded before them.
    shipped::loadLootAndCrafting();
    HexAbilityLibrary library;
    library.loadAbilities(std::string(QUILLMARSH_SOURCE_DIR) + "/data/abilities");
    auto make = [&library](const std::string& name) {
        // EXPECT is used because GoogleTest's ASSERT macros return without a value and cannot
        // stand in a lambda that returns the instance.
        EXPECT_NE(library.getAbilityId(name), 0u) << name;
        return library.makeAbility(nullptr, library.getAbilityId(name), 0);
    };
    EXPECT_NE(dynamic_cast<BuildAbility&>(*make("build_scaffolding")).getTileType(), 0);
    EXPECT_NE(dynamic_cast<PlantSeedAbility&>(*make("plant_wheat")).getPlantId(), 0u);
    auto shield = make("mana_shield");
    EXPECT_NE(dynamic_cast<ManaShieldAbility&>(*shield).getDefenseBonusId(), 0u);
    for (const char* food : {"eat_bread", "eat_apple", "eat_raw_meat", "eat_cooked_meat"}) {
        EXPECT_GT(dynamic_cast<NutritionConsumableAbility&>(*make(food)).getNutritionValue(), 0) << food;
    }
    const auto gift = make("goblin_knacks");
    // An unknown name would be listed under id 0. The size check beside it notices a grant that
    // went missing or two that fell on the same id.
    EXPECT_EQ(dynamic_cast<AbilityGrantAbility&>(*gift).getGrants().count(0), 0u) << "every granted name exists";
    EXPECT_EQ(dynamic_cast<AbilityGrantAbility&>(*gift).getGrants().size(), 3u);
    EXPECT_NE(dynamic_cast<DiceBonusAbility&>(*make("healing_focus")).getDiceBonusId(), 0u);
    EXPECT_NE(dynamic_cast<JumpAbility&>(*make("jump")).getMaxStepHeight(), 0);
    EXPECT_NE(dynamic_cast<PhaseAbility&>(*make("phase_step")).getDistance(), 0);
}

} // namespace
