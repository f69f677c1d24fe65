// The definition keys of the self-use, teleport, item-pair, extraction and
// creature-spawning kinds: what each builds with only its TYPE, what its keys
// change, and the entries it refuses.
#include "UtilityAbilityFixture.h"
#include "abilities/CompleteItemPairAbility.h"
#include "abilities/DigCreatureAbility.h"
#include "abilities/ExtractFromPropertyAbility.h"
#include "abilities/LinkedTeleportAbility.h"
#include "abilities/ReproduceAbility.h"
#include "abilities/SelfUseAbility.h"
#include "abilities/SpawnAtPosAbility.h"
#include "abilities/SpawnCreatureAbility.h"
#include "abilities/StepTeleportAbility.h"
#include "abilities/VanishAbility.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

using namespace utility_world;
using A = HexAbility;
using testing::HasSubstr;

// Adds to the fixture a way to turn a refused definition into text. Definitions go to the library
// of the test's own, and GoogleTest builds a new fixture object for each test, so names and the
// counter start afresh every time.
class UtilityAbilityDefinitionsTest : public UtilityAbilityTest {
protected:
    // The message of the error defining the entry raises; "" when it loads.
    std::string defineError(const std::string& kind, HexFileLoader::Entries entries) {
        try {
            // The counter goes up before use, giving bad_1, bad_2 and so on, so that no two
            // refused entries of a test share a name.
            define("bad_" + std::to_string(++count), kind, std::move(entries));
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }
    int count = 0;
};

// Runs each kind through three definitions: a plain one with just the keys it must have, one that
// changes the common keys, and one that must be refused for naming a target type. A new kind is
// covered by adding a row to the table.
TEST_F(UtilityAbilityDefinitionsTest, EachKindStartsWithItsOwnTargetGroupCooldownAndInventoryUse) {
    struct Case {
        std::string kind;
        // The least the kind loads with besides TYPE, which define puts in front. The changed and
        // the targeted entries below start from it as well.
        HexFileLoader::Entries required;
        A::TargetType target;
        A::DelayGroup group;
        uint32_t cooldown;
        bool fromInventory;
        // A function per row, since the class to cast to differs by row and a dynamic_cast needs
        // it at compile time. The instance call below asks for a plain HexAbility and so would
        // accept any kind.
        std::function<bool(HexAbility*)> isKind;
    };
    // EXTRACT_FROM_PROPERTY is the one kind in the table that does not load with TYPE alone;
    // RefusedEntries checks that it asks for both of these keys.
    const HexFileLoader::Entries extract = {{"ITEM", "milk_flask"}, {"TARGET_PROPERTY", "CURRENT_NUTRITION"}};
    const std::vector<Case> cases = {
        {"SELF_USE", {}, A::TARGET_NONE, A::NO_GROUP, 200, true,
         [](HexAbility* a) { return dynamic_cast<SelfUseAbility*>(a) != nullptr; }},
        {"STEP_TELEPORT", {}, A::TARGET_NONE, A::NO_GROUP, 0, false,
         [](HexAbility* a) { return dynamic_cast<StepTeleportAbility*>(a) != nullptr; }},
        {"LINKED_TELEPORT", {}, A::TARGET_SELF, A::NO_GROUP, 0, false,
         [](HexAbility* a) { return dynamic_cast<LinkedTeleportAbility*>(a) != nullptr; }},
        {"COMPLETE_ITEM_PAIR", {}, A::TARGET_NONE, A::NO_GROUP, 0, false,
         [](HexAbility* a) { return dynamic_cast<CompleteItemPairAbility*>(a) != nullptr; }},
        {"EXTRACT_FROM_PROPERTY", extract, A::TARGET_CREATURE, A::ALL_GROUPS, 200, false,
         [](HexAbility* a) { return dynamic_cast<ExtractFromPropertyAbility*>(a) != nullptr; }},
        {"SPAWN_CREATURE", {}, A::TARGET_SELF, A::ALL_GROUPS, 200, true,
         [](HexAbility* a) { return dynamic_cast<SpawnCreatureAbility*>(a) != nullptr; }},
        {"SPAWN_AT_POS", {}, A::TARGET_GROUND, A::ALL_GROUPS, 200, true,
         [](HexAbility* a) { return dynamic_cast<SpawnAtPosAbility*>(a) != nullptr; }},
        {"DIG_CREATURE", {}, A::TARGET_GROUND, A::ALL_GROUPS, 200, true,
         [](HexAbility* a) { return dynamic_cast<DigCreatureAbility*>(a) != nullptr; }},
        {"REPRODUCE", {}, A::TARGET_SELF, A::NO_GROUP, 200, true,
         [](HexAbility* a) { return dynamic_cast<ReproduceAbility*>(a) != nullptr; }},
        {"VANISH", {}, A::TARGET_SELF, A::ALL_GROUPS, 200, true,
         [](HexAbility* a) { return dynamic_cast<VanishAbility*>(a) != nullptr; }},
    };
    for (const Case& c : cases) {
        // All rows share the checks below, so the trace adds the kind to a failure message to tell
        // which row it came from.
        SCOPED_TRACE(c.kind);
        const uint64_t plain = define("plain_" + c.kind, c.kind, c.required);
        HexAbility* ability = instance(plain);
        // Stops the test here, as the checks that follow call through the pointer.
        ASSERT_NE(ability, nullptr);
        EXPECT_TRUE(c.isKind(ability));
        EXPECT_EQ(library.getAbilityKind(plain), c.kind);
        EXPECT_EQ(ability->getTargetType(), c.target);
        EXPECT_EQ(ability->getDelayGroup(), c.group);
        EXPECT_EQ(ability->getCooldown(), c.cooldown);
        EXPECT_EQ(ability->isUsableFromInventory(), c.fromInventory);
        EXPECT_EQ(ability->getDiceMultiplier(), 1);

        // The common keys change the start values; the target type is no key.
        HexFileLoader::Entries changed = c.required;
        // Each value differs from the start value of every row, so a key that is ignored shows up:
        // no row starts with POTION_GROUP or a cooldown of 7. The inventory flag has two values
        // only and is turned round per row: SELF_USE starts with true and gets "0", STEP_TELEPORT
        // starts with false and gets "1".
        changed.insert(changed.end(), {{"DELAY_GROUP", "POTION_GROUP"},
                                       {"COOLDOWN", "7"},
                                       {"USABLE_FROM_INVENTORY", c.fromInventory ? "0" : "1"},
                                       {"NUTRITION_COST", "3"}});
        HexAbility* custom = instance(define("custom_" + c.kind, c.kind, changed));
        EXPECT_EQ(custom->getDelayGroup(), A::POTION_GROUP);
        EXPECT_EQ(custom->getCooldown(), 7u);
        EXPECT_EQ(custom->isUsableFromInventory(), !c.fromInventory);
        EXPECT_EQ(custom->getNutritionCost(), 3);
        // Starts from the required keys again, so that for EXTRACT_FROM_PROPERTY a missing ITEM
        // cannot be the reason for the refusal.
        HexFileLoader::Entries targeted = c.required;
        targeted.emplace_back("TARGET_TYPE", "TARGET_GROUND");
        EXPECT_THAT(defineError(c.kind, targeted), HasSubstr("unknown property \"TARGET_TYPE\""));
    }
}

// Reads the values back from instances. A name that is left out or unknown gives the id 0 instead
// of an error, so the checks on ids below have to tell a resolved name from 0.
TEST_F(UtilityAbilityDefinitionsTest, KindValuesComeFromTheirKeysAndNamesResolveWhenAnInstanceIsMade) {
    auto* selfUse = instance<SelfUseAbility>(define("a", "SELF_USE"));
    EXPECT_EQ(selfUse->getUseDelay(), 100u);
    // A delay of 0 is a value of its own and does not fall back to the 100 of a missing key.
    EXPECT_EQ(instance<SelfUseAbility>(define("b", "SELF_USE", {{"USE_DELAY", "0"}}))->getUseDelay(), 0u);

    EXPECT_EQ(instance<StepTeleportAbility>(define("c", "STEP_TELEPORT"))->getEffectId(), 0u);
    auto* pad = instance<StepTeleportAbility>(define("d", "STEP_TELEPORT", {{"EFFECT", "teleport_flash"}}));
    EXPECT_EQ(pad->getEffectId(), effectId("teleport_flash"));
    EXPECT_FALSE(pad->isTargetSet());
    // An unknown effect name does not stop the definition from loading; the instance has the id 0,
    // the same as without the key.
    EXPECT_EQ(instance<StepTeleportAbility>(define("e", "STEP_TELEPORT", {{"EFFECT", "no_such_effect"}}))->getEffectId(),
              0u);

    auto* pair = instance<CompleteItemPairAbility>(define("f", "COMPLETE_ITEM_PAIR"));
    EXPECT_EQ(pair->getPairItemTypeId(), 0u);
    EXPECT_EQ(pair->getPairDirection(), -1);
    EXPECT_EQ(pair->getPairHeightOffset(), 0);
    // The spaces around the item name are trimmed before it is looked up, so it finds the same
    // type as the bare name. The pointer can be reused because instance hands each ability to the
    // world.
    pair = instance<CompleteItemPairAbility>(define(
        "g", "COMPLETE_ITEM_PAIR",
        {{"PAIR_ITEM", "  long_table_right "}, {"PAIR_DIRECTION", "3"}, {"PAIR_HEIGHT_OFFSET", "-2"}}));
    EXPECT_EQ(pair->getPairItemTypeId(), item_world::itemType("long_table_right"));
    EXPECT_EQ(pair->getPairDirection(), 3);
    EXPECT_EQ(pair->getPairHeightOffset(), -2);

    // Both required values are trimmed too, and the property name becomes the HexCreature
    // constant. The three optional keys are left out here to show their start values: cost 0,
    // range 1 and no target list.
    auto* extract = instance<ExtractFromPropertyAbility>(
        define("h", "EXTRACT_FROM_PROPERTY", {{"ITEM", " milk_flask "}, {"TARGET_PROPERTY", " CURRENT_BLUE_MANA "}}));
    EXPECT_EQ(extract->getItemTypeId(), item_world::itemType("milk_flask"));
    EXPECT_EQ(extract->getProperty(), HexCreature::CURRENT_BLUE_MANA);
    EXPECT_EQ(extract->getCost(), 0);
    EXPECT_EQ(extract->getRange(), 1);
    EXPECT_EQ(extract->getTargetListId(), 0u);
    extract = instance<ExtractFromPropertyAbility>(define("i", "EXTRACT_FROM_PROPERTY",
                                                      {{"ITEM", "milk_flask"},
                                                       {"TARGET_PROPERTY", "CURRENT_NUTRITION"},
                                                       {"TARGET_PROPERTY_COST", "4"},
                                                       {"MAX_RANGE", "3"},
                                                       {"TARGET_LIST", "animals"}}));
    EXPECT_EQ(extract->getCost(), 4);
    EXPECT_EQ(extract->getRange(), 3);
    EXPECT_EQ(extract->getTargetListId(), HexCreatureListLibrary::getInstance()->getCreatureListId("animals"));
    // Needed beside the line above: an unknown list has the id 0, and two zeros would compare
    // equal.
    EXPECT_NE(extract->getTargetListId(), 0u);

    // The creatureType helper itself expects an id other than 0, so an unresolved goblin cannot
    // pass as equal.
    EXPECT_EQ(instance<SpawnCreatureAbility>(define("j", "SPAWN_CREATURE", {{"CREATURE", " goblin "}}))
                  ->getCreatureTypeId(),
              creatureType("goblin"));
    EXPECT_EQ(instance<SpawnCreatureAbility>(define("k", "SPAWN_CREATURE"))->getCreatureTypeId(), 0u);
    EXPECT_EQ(instance<SpawnAtPosAbility>(define("l", "SPAWN_AT_POS", {{"CREATURE", "skeleton"}}))->getCreatureTypeId(),
              creatureType("skeleton"));

    auto* dig = instance<DigCreatureAbility>(
        define("m", "DIG_CREATURE", {{"CREATURE", "skeleton"}, {"TILES", "soil"}, {"EFFECT", "dust_puff"}}));
    const uint64_t soil = HexTileListLibrary::getInstance()->getTileListId("soil");
    // The id 0 is also what an unknown list gives, as the no_such_list check below shows, so the
    // comparisons mean something only once soil is known to exist.
    ASSERT_NE(soil, 0u);
    EXPECT_EQ(dig->getTileListId(), soil);
    // The list given as TILES is also the one the ability reports as its preferred targets.
    EXPECT_EQ(dig->getPreferredTargetList(), soil);
    EXPECT_EQ(dig->getEffectId(), effectId("dust_puff"));
    EXPECT_EQ(instance<DigCreatureAbility>(define("n", "DIG_CREATURE", {{"TILES", "no_such_list"}}))->getTileListId(), 0u);

    auto* birth = instance<ReproduceAbility>(define("o", "REPRODUCE"));
    EXPECT_EQ(birth->getOffspringTypeId(), 0u);
    EXPECT_EQ(birth->getGestationTime(), 0u);
    birth = instance<ReproduceAbility>(define("p", "REPRODUCE", {{"OFFSPRING", "alpaca"}, {"GESTATION_TIME", "500"}}));
    EXPECT_EQ(birth->getOffspringTypeId(), creatureType("alpaca"));
    EXPECT_EQ(birth->getGestationTime(), 500u);

    EXPECT_EQ(instance<VanishAbility>(define("q", "VANISH", {{"EFFECT", "dust_puff"}}))->getEffectId(),
              effectId("dust_puff"));
}

TEST_F(UtilityAbilityDefinitionsTest, RefusedEntries) {
    // With both keys missing the message names ITEM, so ITEM is reported ahead of TARGET_PROPERTY.
    EXPECT_THAT(defineError("EXTRACT_FROM_PROPERTY", {}), HasSubstr("EXTRACT_FROM_PROPERTY ability missing ITEM"));
    EXPECT_THAT(defineError("EXTRACT_FROM_PROPERTY", {{"TARGET_PROPERTY", "CURRENT_NUTRITION"}}),
                HasSubstr("EXTRACT_FROM_PROPERTY ability missing ITEM"));
    EXPECT_THAT(defineError("EXTRACT_FROM_PROPERTY", {{"ITEM", "milk_flask"}}),
                HasSubstr("EXTRACT_FROM_PROPERTY ability missing TARGET_PROPERTY"));
    // A value that is empty once trimmed counts as missing.
    EXPECT_THAT(defineError("EXTRACT_FROM_PROPERTY", {{"ITEM", "milk_flask"}, {"TARGET_PROPERTY", "   "}}),
                HasSubstr("EXTRACT_FROM_PROPERTY ability missing TARGET_PROPERTY"));
    // Unlike an unknown effect or tile list, an unknown property name is refused when the entry is
    // defined, and the message repeats the name.
    EXPECT_THAT(defineError("EXTRACT_FROM_PROPERTY", {{"ITEM", "milk_flask"}, {"TARGET_PROPERTY", "MILKINESS"}}),
                HasSubstr("MILKINESS"));
    // A direction outside the six, or -1, has no column to go to.
    EXPECT_THAT(defineError("COMPLETE_ITEM_PAIR", {{"PAIR_DIRECTION", "6"}}), HasSubstr("PAIR_DIRECTION"));
    EXPECT_THAT(defineError("COMPLETE_ITEM_PAIR", {{"PAIR_DIRECTION", "-2"}}), HasSubstr("PAIR_DIRECTION"));
    // For text that is not a number only the refusal is checked, not its wording.
    EXPECT_NE(defineError("SELF_USE", {{"USE_DELAY", "soon"}}), "");
    EXPECT_NE(defineError("REPRODUCE", {{"GESTATION_TIME", "x1"}}), "");
    // CREATURE is a key of the spawning and digging kinds, but VANISH does not know it: a key of
    // one kind is not accepted by all.
    EXPECT_THAT(defineError("VANISH", {{"CREATURE", "goblin"}}), HasSubstr("unknown property \"CREATURE\""));
}

TEST_F(UtilityAbilityDefinitionsTest, TheShippedDefinitionsLoadAndAreCarried) {
    // The process-wide library, not the fixture's own: ids from the two must not be mixed, and the
    // shipped items refer to this one.
    HexAbilityLibrary* shipped = HexAbilityLibrary::getInstance();
    for (const char* name : {"rune_pad_teleport", "waystone_recall", "long_table_left_half", "long_table_right_half",
                             "bone_pile_stirring", "raise_skeleton_here", "call_goblin_kin", "unearth_skeleton",
                             "alpaca_birth", "crumble_to_dust", "milk_grazer"}) {
        EXPECT_NE(shipped->getAbilityId(name), 0u) << name;
    }
    const auto carried = [&](const char* item) {
        return HexItemLibrary::getInstance()->getItemAbilityTypes(item_world::itemType(item));
    };
    // Whole vectors are compared, so an additional ability on the item fails the check, as does
    // another order for the two of cursed_bone_pile.
    EXPECT_EQ(carried("rune_pad"), std::vector<uint64_t>{shipped->getAbilityId("rune_pad_teleport")});
    EXPECT_EQ(carried("waystone"), std::vector<uint64_t>{shipped->getAbilityId("waystone_recall")});
    // The outer parentheses keep the comma between the two ids from splitting the macro's
    // arguments.
    EXPECT_EQ(carried("cursed_bone_pile"), (std::vector<uint64_t>{shipped->getAbilityId("bone_pile_stirring"),
                                                                   shipped->getAbilityId("raise_skeleton_here")}));
}

} // namespace
