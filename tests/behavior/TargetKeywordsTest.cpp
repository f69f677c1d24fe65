// The target keywords of the brain files: each makes its class with the
// values read from its parameter text, creature lists are named by name and
// found when the behaviour is made, and wrong parameter counts fail the entry
// with the keyword's own message.
#include "behavior/HexBrainLibrary.h"

#include "BrainTestSupport.h"
#include "HexStringLibrary.h"
#include "behavior/behaviors/BehaviorAttackMasterTarget.h"
#include "behavior/behaviors/BehaviorSetCreatureTarget.h"
#include "behavior/behaviors/BehaviorSetTarget.h"
#include "behavior/behaviors/BehaviorSetTargetWhenAttacked.h"
#include "behavior/behaviors/BehaviorSetTargetWhenBlocked.h"
#include "behavior/behaviors/BehaviorSetTargetWhenFriendIsAttacked.h"
#include "behaviors/TargetBehaviorTestSupport.h"

using namespace brain_test;

namespace {

class TargetKeywordsTest : public KeywordWorldTest {};

TEST_F(TargetKeywordsTest, EveryTargetKeywordMakesItsClassWithItsParameters) {
    // The list id is fetched up front because the shared looks must define the list before a
    // keyword can find it by name.
    const uint64_t grazers = target_test::looks().grazers;
    auto setTarget = make("setTarget", "target_test_grazers");
    EXPECT_EQ(as<BehaviorSetTarget>(setTarget)->getCreatureListId(), grazers);
    EXPECT_EQ(as<BehaviorSetTarget>(setTarget)->getMaxDistance(), 15) << "15 when absent";
    // An unknown list name does not fail the entry: the behaviour is still made, keeps its
    // distance of 9 and carries list id 0.
    EXPECT_EQ(as<BehaviorSetTarget>(make("setTarget", "no_such_list, 9"))->getMaxDistance(), 9);
    EXPECT_EQ(as<BehaviorSetTarget>(make("setTarget", "no_such_list, 9"))->getCreatureListId(), 0u);
    EXPECT_EQ(as<BehaviorSetTargetWhenBlocked>(make("setTargetWhenBlocked", "target_test_grazers"))->getCreatureListId(),
              grazers);
    EXPECT_EQ(as<BehaviorSetTargetWhenFriendIsAttacked>(make("setTargetWhenFriendIsAttacked", "target_test_grazers"))
                  ->getCreatureListId(),
              grazers);
    // The parameter text has no effect on this keyword, so even a stray word gives a working
    // behaviour.
    EXPECT_EQ(make("attackMasterTarget", "ignored")->getName(), "BehaviorAttackMasterTarget");

    struct Attacked {
        const char* keyword;
        const char* parameters;
        int minAttacks;
        uint64_t list;
    };
    // Empty text means one attack and no list. The plain keyword reads its single parameter as a
    // list name, while the NTimes form reads its first as a number, so "3, target_test_grazers"
    // gives 3 attacks and the grazers' id. The WithException keyword makes the same class.
    const Attacked attacked[] = {
        {"setTargetWhenAttacked", "", 1, 0},
        {"setTargetWhenAttacked", "target_test_grazers", 1, grazers},
        {"setTargetWhenAttackedNTimes", "", 1, 0},
        {"setTargetWhenAttackedNTimes", "3", 3, 0},
        {"setTargetWhenAttackedNTimes", "3, target_test_grazers", 3, grazers},
        {"setTargetWhenAttackedNTimesWithException", "2, target_test_grazers", 2, grazers},
    };
    for (const Attacked& a : attacked) {
        auto made = make(a.keyword, a.parameters);
        auto* behavior = as<BehaviorSetTargetWhenAttacked>(made);
        // A null pointer ends the test here, since the lines below dereference it.
        ASSERT_NE(behavior, nullptr) << a.keyword;
        EXPECT_EQ(behavior->getMinAttacks(), a.minAttacks) << a.keyword << " " << a.parameters;
        EXPECT_EQ(behavior->getCreatureListId(), a.list) << a.keyword << " " << a.parameters;
    }

    // The first parameter may contain spaces and is kept as a string id. Adding the same text
    // again returns the same id, which lets addString serve as the lookup.
    auto named = make("setCreatureTarget", "keyword test quarry, target_test_grazers");
    EXPECT_EQ(as<BehaviorSetCreatureTarget>(named)->getTargetNameId(),
              HexStringLibrary::getInstance()->addString("keyword test quarry"));
    EXPECT_EQ(as<BehaviorSetCreatureTarget>(named)->getCreatureListId(), grazers);
}

TEST_F(TargetKeywordsTest, WrongParameterCountsAndBadNumbersFailTheEntry) {
    // Too few and too many parameters give the same message, compared in full, so a change of
    // wording must be made here as well.
    const std::string setTarget =
        "Error. Wrong number of parameters for setTarget. Expected setTarget: [target_list], [max_distance]";
    EXPECT_EQ(failureOf([&] { library.loadBehavior("setTarget", ""); }), setTarget);
    EXPECT_EQ(failureOf([&] { library.loadBehavior("setTarget", "a, 1, 2"); }), setTarget);
    // The count is right here, so the failure comes from converting "far" to a number. The
    // expected text is what libstdc++ puts into the exception of std::stoi.
    EXPECT_EQ(failureOf([&] { library.loadBehavior("setTarget", "a, far"); }), "stoi");
    const std::string named = "Error. Wrong number of parameters for setCreatureTarget. Expected setCreatureTarget: "
                              "TARGET_TYPE_NAME, creature_list";
    EXPECT_EQ(failureOf([&] { library.loadBehavior("setCreatureTarget", "prey"); }), named);
    EXPECT_EQ(failureOf([&] { library.loadBehavior("setCreatureTarget", "prey, a, b"); }), named);
    EXPECT_EQ(failureOf([&] { library.loadBehavior("setTargetWhenAttackedNTimes", "often"); }), "stoi");
    // Only the presence of a failure is checked, not its wording.
    EXPECT_NE(failureOf([&] { library.loadBehavior("setTargetWhenAttackedNTimes", "1, a, b"); }), "");
}

} // namespace
