// The movement keywords of the brain files: each makes its class with the
// values read from its parameter text, and a brain's path cost profile names
// a loaded profile.
#include "behavior/HexBrainLibrary.h"

#include "BrainTestSupport.h"
#include "HexStringLibrary.h"
#include "TestPaths.h"
#include "behavior/behaviors/BehaviorFaceTarget.h"
#include "behavior/behaviors/BehaviorFleeOnLowHealth.h"
#include "behavior/behaviors/BehaviorGoToCreature.h"
#include "behavior/behaviors/BehaviorGoToItem.h"
#include "behavior/behaviors/BehaviorGoToTile.h"
#include "behavior/behaviors/BehaviorIdle.h"
#include "behavior/behaviors/BehaviorKeepDistanceFromTarget.h"
#include "behavior/behaviors/BehaviorMoveOnTarget.h"
#include "pathfinding/HexPathCostProfileLibrary.h"
#include "pathfinding/HexSuperPathFinder.h"
#include "terrain/HexTileLibrary.h"

using namespace brain_test;

namespace {

// Adds nothing to the shared keyword fixture but a suite name of its own.
class BehaviorKeywordsTest : public KeywordWorldTest {};

// Loads the shipped path cost profiles and tiles into the process-wide libraries.
void loadShippedProfiles() {
    // The libraries take a program's argument list, so one is made up with the executable's path
    // as its only entry. The string must outlive both calls because argv points into its buffer.
    std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
    char* argv[] = {executable.data()};
    HexTileLibrary::getInstance()->initialize(1, argv);
    HexPathCostProfileLibrary::getInstance()->initialize(1, argv);
}

} // namespace

TEST_F(BehaviorKeywordsTest, EveryMovementKeywordMakesItsClass) {
    // Keyword and class name sit side by side here because they can differ: goToItemTarget makes
    // BehaviorGoToItem, without the Target.
    const std::vector<std::pair<std::string, std::string>> keywords = {
        {"idle", "BehaviorIdle"},
        {"idleOnCity", "BehaviorIdleOnCity"},
        {"faceTarget", "BehaviorFaceTarget"},
        {"moveOnTarget", "BehaviorMoveOnTarget"},
        {"followTarget", "BehaviorFollowTarget"},
        {"followMaster", "BehaviorFollowMaster"},
        {"fleeFromTarget", "BehaviorFleeFromTarget"},
        {"fleeWhenAttacked", "BehaviorFleeWhenAttacked"},
        {"fleeOnLowHealth", "BehaviorFleeOnLowHealth"},
        {"keepDistanceFromTarget", "BehaviorKeepDistanceFromTarget"},
        {"goToRoom", "BehaviorGoToRoom"},
        {"goToSpawn", "BehaviorGoToSpawn"},
        {"goToTile", "BehaviorGoToTile"},
        {"goToItemTarget", "BehaviorGoToItem"},
        {"goToCreatureTarget", "BehaviorGoToCreature"},
    };
    for (const auto& [keyword, name] : keywords) {
        // One text serves all the keywords: those that need a number read 12, goToTile takes it as
        // a tile name, and followTarget ignores it.
        EXPECT_EQ(make(keyword, "12")->getName(), name) << keyword;
    }
}

TEST_F(BehaviorKeywordsTest, ParametersAreReadAtLoadTime) {
    // std::stoi reads the leading digits and stops at the first other character, so "30 ticks"
    // gives 30.
    EXPECT_EQ(as<BehaviorIdle>(make("idle", "30 ticks"))->getMaxDelay(), 30);
    EXPECT_EQ(as<BehaviorMoveOnTarget>(make("moveOnTarget", "7"))->getMaxDelay(), 7);
    EXPECT_EQ(as<BehaviorFaceTarget>(make("faceTarget", "30"))->getDelaySpread(), 30);
    EXPECT_EQ(as<BehaviorFleeOnLowHealth>(make("fleeOnLowHealth", "25"))->getThreshold(), 25);
    EXPECT_EQ(as<BehaviorKeepDistanceFromTarget>(make("keepDistanceFromTarget", "3"))->getDistance(), 3);
    // Interned first to learn the id to expect. Were the parameter split at its comma, the
    // behaviour would hold the id of a shorter name and the comparison would fail.
    const uint64_t name = HexStringLibrary::getInstance()->addString("keyword test prey, with a comma");
    EXPECT_EQ(as<BehaviorGoToCreature>(make("goToCreatureTarget", "keyword test prey, with a comma"))->getTargetName(),
              name)
        << "the whole text is the name";
    EXPECT_EQ(as<BehaviorGoToTile>(make("goToTile", "no_such_tile"))->getTileType(), 0u) << "unknown names give 0";
    EXPECT_NE(as<BehaviorGoToItem>(make("goToItemTarget", "")), nullptr) << "the empty name is a name too";

    // "stoi" is the bare what() text of the exception that std::stoi throws under libstdc++, for
    // empty text and for text without leading digits alike. Only loadBehavior runs here, so the
    // error comes while the text is read, before any behaviour is made.
    for (const char* keyword : {"idle", "moveOnTarget", "faceTarget", "fleeOnLowHealth", "keepDistanceFromTarget"}) {
        EXPECT_EQ(failureOf([&] { library.loadBehavior(keyword, ""); }), "stoi") << keyword;
        EXPECT_EQ(failureOf([&] { library.loadBehavior(keyword, "soon"); }), "stoi") << keyword;
    }
    // A keyword without parameters ignores its text, commas included.
    EXPECT_EQ(failureOf([&] { library.loadBehavior("followTarget", "anything, at all"); }), "");
    // Keywords are case sensitive: the same word with a capital F is unknown.
    EXPECT_EQ(failureOf([&] { library.loadBehavior("FollowTarget", ""); }), "Error. Unknown behavior: FollowTarget.");
}

TEST_F(BehaviorKeywordsTest, ABrainsPathCostProfileReachesItsCreaturesSearches) {
    loadShippedProfiles();
    const uint64_t grazer = HexPathCostProfileLibrary::getInstance()->getPathCostProfileId("grazer");
    // 0 stands for no profile, so without this check the comparisons below could hold with nothing
    // loaded.
    ASSERT_NE(grazer, 0u);
    // The world is handed only the brain's id, so the brain is defined in the process-wide library
    // and not in the fixture's own.
    HexBrainLibrary* shared = HexBrainLibrary::getInstance();
    const uint64_t brain = shared->defineBrain("keyword_test_grazer", {{"pathCostProfile", "grazer"}, {"idle", "10"}});
    EXPECT_EQ(shared->getPathCostProfileId(brain), grazer);
    world.changeCreatureBrain(CREATURE, brain);
    // The brain change is carried through before the path configuration is built from the
    // creature.
    drain();
    EXPECT_EQ(HexSuperPathFinder::createPathConfig(&world, CREATURE).path_cost_profile_id, grazer);

    EXPECT_THROW(library.defineBrain("keyword_test_roads", {{"pathCostProfile", "roads"}}), std::runtime_error)
        << "a name no profile has fails the section";
    // The refused line leaves no profile behind, so the id stays 0.
    EXPECT_EQ(library.getPathCostProfileId(library.getBrainId("keyword_test_roads")), 0u);
}
