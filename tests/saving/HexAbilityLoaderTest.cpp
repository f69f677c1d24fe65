/*
 * Checks that abilities read from text blocks, one per id, appear in the world with their state,
 * and that writing them gives the same keys back. The fixture's load stores the text in a
 * temporary folder, runs the loader on the fixture world, handles the queued events and returns
 * what was printed. Tests then fetch abilities by id, compare error texts, or save whole files and
 * read them again. Ids are shared within one test, so a block loaded early is still there for the
 * later checks.
 */
#include "saving/HexAbilityLoader.h"

#include "../TemporaryFolder.h"
#include "../items/ItemWorldFixture.h"
#include "SavingTestSupport.h"
#include "abilities/ControlCreatureAbility.h"
#include "abilities/MultiLevelAbility.h"
#include "abilities/StepTeleportAbility.h"

#include <gtest/gtest.h>

namespace {

class HexAbilityLoaderTest : public item_world::ItemWorldTest {
protected:
    TemporaryFolder folder;
    HexAbilityLoader loader{&world};

    // The capture is ended on the throwing path as well, because gtest allows one stdout capture
    // at a time and the next load in the same test would abort.
    std::string load(const std::string& text) {
        testing::internal::CaptureStdout();
        try {
            loader.loadAbilitiesFromDisk(folder.write("abilities.txt", text));
        } catch (...) {
            testing::internal::GetCapturedStdout();
            throw;
        }
        // Draining before the capture ends puts whatever the event handlers print into the
        // returned text, so an expected empty string covers them too.
        drain();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(HexAbilityLoaderTest, KindsKeepTheirStateAndImplicitTypesAreSkipped) {
    const std::string out =
        load("9001\n{\n    type: necromancy\n    current_creature_id: 0\n    current_ability_id: 0\n"
             "    current_ability_type_id: invalid\n}\n"
             "9002\n{\n    type: rune_pad_teleport\n    target_pos: 4,-2,3\n}\n"
             "9003\n{\n    type: dominate_mind\n    enslaved_creatures: 5,6\n}\n"
             "9004\n{\n    type: dominate_mind\n}\n"
             "9006\n{\n    type: implicit_passive_stat_1\n}\n");
    EXPECT_EQ(out, "");
    auto* multi = dynamic_cast<MultiLevelAbility*>(world.getAbility(9001));
    ASSERT_NE(multi, nullptr);
    // The word invalid is read as type id 0, and the entry check further down shows 0 written as
    // invalid again.
    EXPECT_EQ(multi->getCurrentAbilityTypeId(), 0u);
    auto* step = dynamic_cast<StepTeleportAbility*>(world.getAbility(9002));
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(step->isTargetSet());
    EXPECT_EQ(step->getTargetPos(), HexCoord(4, -2, 3));
    EXPECT_EQ(dynamic_cast<ControlCreatureAbility*>(world.getAbility(9003))->getEnslavedCreatures(),
              (std::vector<uint64_t>{5, 6}));
    // A missing enslaved_creatures key means an empty list, whereas a missing type key is an
    // error.
    EXPECT_TRUE(dynamic_cast<ControlCreatureAbility*>(world.getAbility(9004))->getEnslavedCreatures().empty());
    EXPECT_FALSE(world.isAbility(9006)) << "made anew with its item";

    // An ability of no type the library holds, or of none at all, would leave
    // its creature or item pointing at nothing: it stops the load.
    EXPECT_EQ(errorText([&] { load("9005\n{\n    type: no_such_ability\n}\n"); }),
              "Error: no ability type is named no_such_ability.");
    EXPECT_EQ(errorText([&] { load("9007\n{\n    current_creature_id: 4\n}\n"); }), "Error: key \"type\" is missing.");
    // A refused block must leave nothing registered under its id.
    for (uint64_t refused : {9005, 9007}) EXPECT_FALSE(world.isAbility(refused)) << refused;
    // The writer's own word for a type the library cannot name is passed over quietly.
    EXPECT_EQ(load("9008\n{\n    type: invalid\n}\n"), "");
    EXPECT_FALSE(world.isAbility(9008));

    // Written back: a multi-level ability that grants nothing names no type,
    // a control ability without slaves writes no list.
    EXPECT_EQ(HexAbilityLoader::createAbilityEntry(multi),
              (HexFileLoader::Entries{{"type", "necromancy"},
                                      {"current_creature_id", "0"},
                                      {"current_ability_id", "0"},
                                      {"current_ability_type_id", "invalid"}}));
    EXPECT_EQ(HexAbilityLoader::createAbilityEntry(world.getAbility(9004)),
              (HexFileLoader::Entries{{"type", "dominate_mind"}}));
    // The first id, 5, parses; x has no digits, so the conversion error reaches the caller as its
    // bare text.
    EXPECT_EQ(errorText([&] { load("9010\n{\n    type: dominate_mind\n    enslaved_creatures: 5,x\n}\n"); }),
              "stoull");
}

TEST_F(HexAbilityLoaderTest, AStepTeleportWithoutATargetComesBackWithoutOne) {
    load("9020\n{\n    type: rune_pad_teleport\n}\n");
    auto* step = dynamic_cast<StepTeleportAbility*>(world.getAbility(9020));
    ASSERT_NE(step, nullptr);
    EXPECT_FALSE(step->isTargetSet());
    // An unset target is stored by leaving the key out, which keeps it distinct from a target at
    // 0,0,0.
    EXPECT_EQ(HexAbilityLoader::createAbilityEntry(step), (HexFileLoader::Entries{{"type", "rune_pad_teleport"}}));
    // The origin is a target like any other once it is set.
    step->setTargetPos(HexCoord(0, 0, 0));
    EXPECT_EQ(HexAbilityLoader::createAbilityEntry(step),
              (HexFileLoader::Entries{{"type", "rune_pad_teleport"}, {"target_pos", "0,0,0"}}));
}

TEST_F(HexAbilityLoaderTest, AWorldSaveLeavesOutImplicitAbilitiesAndAPlayerSaveFollowsBags) {
    HexCreature* creature = addCreature(2401, ground);
    const uint64_t inventory = addContainer(3);
    // The creature finds its container through this property, which is set as a 32-bit value,
    // hence the cast from the 64-bit id.
    creature->setProperty(HexCreature::INVENTORY_ID, static_cast<int32_t>(inventory), flat_world::EFFECTIVE);
    HexItem* bag = makeIn("leather_bag", inventory, 0);
    HexItem* wand = makeIn("bone_wand", bag->getContainerId(), 0);
    HexItem* armour = makeIn("leather_armor", bag->getContainerId(), 1);
    // Both lists are read with front() below, which is undefined on an empty vector, so the test
    // must stop here if either is empty.
    ASSERT_FALSE(wand->getAbilities().empty());
    ASSERT_FALSE(armour->getAbilities().empty());

    ASSERT_TRUE(loader.savePlayerAbilitiesToDisk(folder.file("player.txt"), {2401}));
    const HexFileLoader::FileContents player = HexFileLoader::loadFileContents(folder.file("player.txt"));
    // The wand and the armour lie in the same bag inside the inventory, yet one entry is expected:
    // the wand's ability is reached through both containers, and the armour's implicit one is left
    // out.
    EXPECT_EQ(player.size(), 1u);
    EXPECT_EQ(player.count(std::to_string(wand->getAbilities().front())), 1u);

    ASSERT_TRUE(loader.saveAbilitiesToDisk(folder.file("world.txt")));
    const HexFileLoader::FileContents all = HexFileLoader::loadFileContents(folder.file("world.txt"));
    EXPECT_EQ(all.count(std::to_string(armour->getAbilities().front())), 0u);
    EXPECT_EQ(all.count(std::to_string(wand->getAbilities().front())), 1u);
}

} // namespace
