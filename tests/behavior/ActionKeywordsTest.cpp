// The item target and action keywords of the brain files: each makes its
// class with the ids its parameter text names (target names interned, lists
// and abilities looked up, unknown names giving 0), and wrong parameter
// counts fail the entry with the keyword's message.
#include "behavior/HexBrainLibrary.h"

#include "BrainTestSupport.h"
#include "HexStringLibrary.h"
#include "behavior/behaviors/BehaviorCreateHarvestTask.h"
#include "behavior/behaviors/BehaviorExecuteCityTasks.h"
#include "behavior/behaviors/BehaviorSetItemGrabTargetFromDiet.h"
#include "behavior/behaviors/BehaviorSetItemTarget.h"
#include "behavior/behaviors/BehaviorStockItemTarget.h"
#include "behavior/behaviors/BehaviorUseAbility.h"
#include "behavior/behaviors/BehaviorUseRandomAbilities.h"

using namespace brain_test;

namespace {

// Adds nothing to the shared keyword fixture; the separate type gives these tests their own suite
// name.
class ActionKeywordsTest : public KeywordWorldTest {};

TEST_F(ActionKeywordsTest, EveryKeywordMakesItsClass) {
    // Each row pairs by index with the class name in the array below, so a row added here needs
    // its name at the same position there. Names such as no_list and no_ability are unknown on
    // purpose: an unknown name must not stop the behaviour from being made.
    const std::pair<const char*, const char*> made[] = {
        {"setItemTarget", "food, no_list"},
        {"setItemEquipTarget", "weapon, no_list"},
        {"setItemGrabTarget", "food, no_list"},
        {"setItemGrabTargetFromDiet", "food"},
        {"setInventoryItemTarget", "snack, no_list"},
        {"grabItemTarget", "food"},
        {"equipItemTarget", "weapon"},
        {"grabFromContainer", "chest, no_list"},
        {"stockItemTarget", "load, chest"},
        {"useItemTarget", "snack"},
        {"useAbility", "no_ability"},
        {"useAbilityOnCreature", "no_ability, foe"},
        {"useRandomAbilities", "30"},
        {"useAbilitiesSmartly", "30"},
        {"toggleAbility", "no_ability, 1"},
        {"useItem", "no_list"},
        {"useTiles", "no_list"},
        {"useItemsOnTiles", "no_list, no_list"},
    };
    // The names are written out because they cannot be derived from the keywords: grabItemTarget
    // makes BehaviorGrabItem, and equipItemTarget makes BehaviorEquipItem.
    const char* names[] = {"BehaviorSetItemTarget", "BehaviorSetItemEquipTarget", "BehaviorSetItemGrabTarget",
                           "BehaviorSetItemGrabTargetFromDiet", "BehaviorSetInventoryItemTarget", "BehaviorGrabItem",
                           "BehaviorEquipItem", "BehaviorGrabFromContainer", "BehaviorStockItemTarget",
                           "BehaviorUseItemTarget", "BehaviorUseAbility", "BehaviorUseAbilityOnCreature",
                           "BehaviorUseRandomAbilities", "BehaviorUseAbilitiesSmartly", "BehaviorToggleAbility",
                           "BehaviorUseItem", "BehaviorUseTiles", "BehaviorUseItemsOnTiles"};
    testing::internal::CaptureStdout(); // the missing ability warns when checked
    // The length of the first array bounds the reads of both, so the second must not be shorter.
    for (std::size_t i = 0; i < std::size(made); ++i) {
        EXPECT_EQ(make(made[i].first, made[i].second)->getName(), names[i]) << made[i].first;
    }
    // Ends the capture and drops the text. GoogleTest allows one stdout capture at a time, so it
    // has to be closed before another can start.
    testing::internal::GetCapturedStdout();

    auto setter = make("setItemTarget", "food, no_list");
    auto* typed = dynamic_cast<BehaviorSetItemTarget*>(setter.get());
    ASSERT_NE(typed, nullptr);
    // Adding the same text again gives the id it already has, so equal ids show that the behaviour
    // interned exactly this name.
    EXPECT_EQ(typed->getTargetNameId(), HexStringLibrary::getInstance()->addString("food"));
    EXPECT_EQ(typed->getItemListId(), 0u) << "an unknown list";
    // The text gives no radius, so 15 is this class's own value; the diet variant below falls back
    // to 1 instead.
    EXPECT_EQ(typed->getDetectionRadius(), 15);
    auto diet = make("setItemGrabTargetFromDiet", "food");
    EXPECT_EQ(dynamic_cast<BehaviorSetItemTarget*>(diet.get())->getDetectionRadius(), 1) << "1 when absent";
    diet = make("setItemGrabTargetFromDiet", "food, 4");
    EXPECT_EQ(dynamic_cast<BehaviorSetItemTarget*>(diet.get())->getDetectionRadius(), 4);
    auto random = make("useRandomAbilities", "45");
    EXPECT_EQ(dynamic_cast<BehaviorUseRandomAbilities*>(random.get())->getMaxDelay(), 45);
}

TEST_F(ActionKeywordsTest, WrongParameterCountsFailWithTheKeywordsMessage) {
    // The full message is compared for this keyword; the checks after it only need some error to
    // be raised.
    EXPECT_EQ(failureOf([&] { make("toggleAbility", "shield"); }),
              "Error. Wrong number of parameters for toggleAbility. Expected toggleAbility: [ability name], "
              "[ability state]");
    EXPECT_NE(failureOf([&] { make("useAbilityOnCreature", "heal"); }), "");
    EXPECT_NE(failureOf([&] { make("setItemTarget", "food"); }), "");
    EXPECT_NE(failureOf([&] { make("stockItemTarget", "load"); }), "");
    EXPECT_NE(failureOf([&] { make("useItemsOnTiles", "food"); }), "");
    // This keyword takes one or two parameters, as the test above shows, so it needs three to
    // exceed its count.
    EXPECT_NE(failureOf([&] { make("setItemGrabTargetFromDiet", "food, 1, 2"); }), "");
    // One parameter is the right count here, so the failure comes from reading the number.
    EXPECT_NE(failureOf([&] { make("useRandomAbilities", "often"); }), "") << "not a number";
}

TEST_F(ActionKeywordsTest, TaskKeywordsMakeTheirClasses) {
    // Paired by index with the names below, as in the first test. The empty text stands for no
    // parameters at all, which the first three keywords accept.
    const std::pair<const char*, const char*> made[] = {
        {"executeCityTasks", ""}, {"executeSelfTasks", ""},         {"manageLoadout", ""},
        {"packItems", "seeds, 3"}, {"createHarvestTask", "no_tile, no_ability"}};
    const char* names[] = {"BehaviorExecuteCityTasks", "BehaviorExecuteSelfTasks", "BehaviorManageLoadout",
                           "BehaviorPackItems", "BehaviorCreateHarvestTask"};
    for (std::size_t i = 0; i < std::size(made); ++i) {
        EXPECT_EQ(make(made[i].first, made[i].second)->getName(), names[i]) << made[i].first;
    }
    // The made behaviour is a temporary that is destroyed at the end of the statement, so the
    // pointer from as() is used at once and must not be kept.
    EXPECT_EQ(as<BehaviorExecuteCityTasks>(make("executeCityTasks", ""))->getMaxDistance(), -1) << "no limit";
    // The same keyword takes an optional limit: without text it gives -1, with "12" it gives 12.
    EXPECT_EQ(as<BehaviorExecuteCityTasks>(make("executeCityTasks", "12"))->getMaxDistance(), 12);
    EXPECT_NE(failureOf([&] { make("executeCityTasks", "near"); }), "") << "not a number";
    EXPECT_EQ(failureOf([&] { make("packItems", "seeds"); }),
              "Error. Wrong number of parameters for packItems. Expected packItems: item_list, item_count");
    // One name is given where two are needed, and the message lists both in their expected order.
    EXPECT_EQ(failureOf([&] { make("createHarvestTask", "berry_bush"); }),
              "Error. Wrong number of parameters for createHarvestTask. Expected createHarvestTask: tile_name, "
              "ability_name");
}

} // namespace
