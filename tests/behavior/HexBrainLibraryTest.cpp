/*
 * Checks how brain definitions become numbered brains and how a brain id becomes a brain of
 * behaviours for a creature. Most tests write small brain files into a temporary folder, load them
 * into a library of their own, and then make brains to see which lines were kept. Loading prints
 * its errors and goes on, while defining a brain from code throws them to the caller, so tests
 * look at captured output in one case and at exceptions in the other. Files must be written before
 * load(), and load() must come before the brains are made.
 */
#include "behavior/HexBrainLibrary.h"
#include "SkippedEntryLines.h"

#include "BrainTestSupport.h"
#include "TemporaryFolder.h"
#include "TestPaths.h"
#include "behavior/HexCreatureBrain.h"
#include "behavior/behaviors/BehaviorSubBrain.h"
#include "behavior/conditions/ConditionTime.h"
#include "pathfinding/HexPathCostProfileLibrary.h"
#include "terrain/HexTileLibrary.h"

using namespace brain_test;

namespace {

// Each test has its own folder and library, so brain ids start at 1 every time and can be written
// as plain numbers.
class HexBrainLibraryTest : public BrainWorldTest {
protected:
    // Loads the brain files written so far and returns what loading printed.
    std::string load() {
        // Load errors are printed and not thrown, so capturing stdout is how a test sees them; an
        // empty result means that every entry loaded without complaint.
        testing::internal::CaptureStdout();
        library.loadBrains(folder.file("brains"));
        return testing::internal::GetCapturedStdout();
    }
    // Makes a brain for the test creature; printed holds what making printed.
    std::unique_ptr<HexCreatureBrain> make(uint64_t brainId, bool main = true) {
        // Each call replaces printed, so a test that makes several brains has to look at it before
        // the next one. The text includes what making the inner brains printed.
        testing::internal::CaptureStdout();
        auto brain = library.makeBrain(&world, CREATURE, brainId, main);
        printed = testing::internal::GetCapturedStdout();
        return brain;
    }
    // Lists the behaviours by priority, which is the order of the lines in the section. The
    // behaviours are stored by id, so each id from the priority order is looked up there.
    static std::vector<std::string> names(const HexCreatureBrain& brain) {
        std::vector<std::string> result;
        for (unsigned long long id : brain.getPriorityOrder()) result.push_back(brain.getAllBehaviors().at(id)->getName());
        return result;
    }

    TemporaryFolder folder;
    HexBrainLibrary library;
    std::string printed;
};

} // namespace

TEST_F(HexBrainLibraryTest, IdsFollowSectionNamesWithinAFileAndFileNamesAcrossFiles) {
    // b.txt is written first so that the order of writing cannot explain the ids. a.txt is read
    // first and its sections sorted: alpha gets 1 and zeta 2. Then b.txt repeats alpha, which is
    // refused, and beta gets 3.
    folder.write("brains/b.txt", "alpha\n{\n    conditionAlways\n}\nbeta\n{\n    conditionHasTarget\n}\n");
    folder.write("brains/a.txt", "zeta\n{\n    conditionAlways\n}\nalpha\n{\n    conditionHasTarget\n}\n");
    EXPECT_EQ(withFileNamesOnly(load()),
              skippedLine("HexBrainLibrary", "b.txt", "alpha", "Error. Duplicate brain name alpha."));
    EXPECT_EQ(library.getBrainId("alpha"), 1u);  // a.txt, the smaller section name first
    EXPECT_EQ(library.getBrainId("zeta"), 2u);
    EXPECT_EQ(library.getBrainId("beta"), 3u) << "the duplicate took no id";
    // The two alphas hold different conditions, so the name shows which definition was kept: the
    // one from a.txt.
    EXPECT_EQ(names(*make(1)), (std::vector<std::string>{"ConditionHasTarget"})) << "the first definition stays";
    EXPECT_EQ(library.getBrainName(3), "beta");
    // 0 is never given to a brain and 99 is beyond the last id; both give the placeholder name
    // instead of failing.
    EXPECT_EQ(library.getBrainName(0), "invalid");
    EXPECT_EQ(library.getBrainName(99), "invalid");
    EXPECT_EQ(library.getBrainId("gamma"), 0u);
    EXPECT_EQ(library.getPathCostProfileId(1), 0u);
}

TEST_F(HexBrainLibraryTest, AFailingEntryKeepsTheEntriesBeforeItAndTheBrainsId) {
    // The third of five lines is bad. The two before it stay and the two after it are dropped
    // although they are valid, so the brain ends up with two behaviours, not four.
    folder.write("brains/a.txt",
                 "broken\n{\n    conditionAlways\n    conditionHasTarget\n    conditionNope: 3\n"
                 "    conditionAlways\n    conditionAlways\n}\nnext\n{\n    conditionHasPathToTarget\n}\n");
    EXPECT_EQ(load(), "Error. Failed to parse brain broken. Error. Unknown behavior: conditionNope. The lines before "
                      "the bad one stay. [HexBrainLibrary, entry broken of " + folder.file("brains/a.txt") + "]\n");
    EXPECT_EQ(library.getBrainId("broken"), 1u);
    // The broken section still used up id 1, so the next one gets 2.
    EXPECT_EQ(library.getBrainId("next"), 2u);
    EXPECT_EQ(names(*make(1)), (std::vector<std::string>{"ConditionAlways", "ConditionHasTarget"}));
    EXPECT_EQ(names(*make(2)), (std::vector<std::string>{"ConditionHasPathToTarget"}));
}

TEST_F(HexBrainLibraryTest, PathCostProfilesThatNameNoProfileFailTheSection) {
    // The profile line stands between two equal conditions, so the count tells where reading
    // stopped: one behaviour means that the second was never added.
    folder.write("brains/a.txt", "walker\n{\n    conditionAlways\n    pathCostProfile: roads\n    conditionAlways\n}\n");
    EXPECT_EQ(load(), "Error. Failed to parse brain walker. Error. Unknown path cost profile roads. The lines before "
                      "the bad one stay. [HexBrainLibrary, entry walker of " + folder.file("brains/a.txt") + "]\n");
    EXPECT_EQ(names(*make(1)), (std::vector<std::string>{"ConditionAlways"}));
    EXPECT_EQ(library.getPathCostProfileId(1), 0u);
}

TEST_F(HexBrainLibraryTest, BrainsWithoutBehavioursMakeEmptyBrainsWithADiagnostic) {
    folder.write("brains/a.txt", "empty\n{\n}\n");
    // A section without lines is valid when loaded; the diagnostic comes only when the brain is
    // made.
    EXPECT_EQ(load(), "");
    ASSERT_EQ(library.getBrainId("empty"), 1u);
    // 1 is the defined but empty brain, 0 is the id for unknown names, and 42 was never given out.
    // All three give the same result: an empty, stopped brain for the creature, not a null
    // pointer.
    for (uint64_t brainId : {uint64_t{1}, uint64_t{0}, uint64_t{42}}) {
        auto brain = make(brainId);
        ASSERT_NE(brain, nullptr);
        EXPECT_TRUE(brain->getAllBehaviors().empty());
        EXPECT_TRUE(brain->isStopped());
        EXPECT_EQ(brain->getCreature(), CREATURE);
        EXPECT_NE(printed.find("HexBrainLibrary:makeBrain:"), std::string::npos) << printed;
        // The 500 in parentheses is the current tick: the fixture starts at 500 and no tick is run
        // here.
        EXPECT_NE(printed.find("(500) Error. Invalid brain_id requested to be created brain_id: " +
                               std::to_string(brainId) + " \n"),
                  std::string::npos)
            << printed;
    }
}

TEST_F(HexBrainLibraryTest, MadeBrainsAreStoppedAndOnlyMainBrainsObeyRequests) {
    folder.write("brains/a.txt", "always\n{\n    conditionAlways\n}\n");
    load();
    // Both brains come from the same id and creature, so the last argument is all that tells them
    // apart.
    auto main = make(1, true);
    auto inner = make(1, false);
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(main->isStopped());
    // The request names only the creature, and both brains belong to it. The inner one has to
    // ignore it, since an inner brain is started and stopped by the sub-brain that holds it.
    EventHandler::addEvent(HexEvent::makeCreatureBrainStartRequestEvent(CREATURE));
    drain();
    EXPECT_FALSE(main->isStopped());
    EXPECT_TRUE(inner->isStopped());
    // No tick has run since the request, so the brain chose its behaviour while starting.
    EXPECT_EQ(main->getCurrentBehavior()->getName(), "ConditionAlways");
}

TEST_F(HexBrainLibraryTest, KeywordParametersAndTheirErrors) {
    // One call of loadBehavior and the exact text of the exception expected from it.
    struct Case {
        std::string keyword;
        std::string parameters;
        std::string error; // "" when it loads
    };
    // The rows cover counts, numbers and names. A number too large for an int, 99999999999, gives
    // the same "stoi" text as a word does. An unknown item list loads, but an unknown property
    // name fails. For subBrain, commas inside the condition's parentheses do not separate
    // parameters, so "conditionTime(10, 20), guard, rest" counts as three; without parentheses the
    // whole text is taken as the condition's name, as the error for "conditionAlways, guard"
    // shows.
    const std::vector<Case> cases = {
        {"conditionAlways", "anything, at all", ""},
        {"conditionHasTarget", "", ""},
        {"conditionInRoom", "", ""},
        {"conditionNearSpawn", "3 steps", ""},
        {"conditionNearSpawn", "", "stoi"},
        {"conditionTime", "10, 20", ""},
        {"conditionTime", "10", "Error. Wrong number of parameters for conditionTime. Expected conditionTime(min_delay, max_delay)."},
        {"conditionTime", "ten, 20", "stoi"},
        {"conditionTime", "10 ticks, 20", ""},
        {"conditionTime", "10, 99999999999", "stoi"},
        {"conditionPropertyRange", "LEVEL, 1, 5", ""},
        {"conditionPropertyRange", "LEVEL, 1",
         "Error. Wrong number of parameters for conditionPropertyRange. Expected conditionPropertyRange(property, min_value, max_value)."},
        {"conditionPropertyRange", "LEVL, 1, 5", "Error: property LEVL is invalid."},
        {"conditionPropertyRatioRange", "CURRENT_HEALTH, 0.25, 0.5", ""},
        {"conditionPropertyRatioRange", "CURRENT_HEALTH, 0.25",
         "Error. Wrong number of parameters for conditionPropertyRange. Expected conditionPropertyRange(property, min_ratio, max_ratio)."},
        {"conditionPropertyRatioRange", "CURRENT_HEALTH, low, 0.5", "stod"},
        {"conditionItemCountLess", "no_such_list, 1, 3", ""},
        {"conditionItemCountLess", "food, 1",
         "Error. Wrong number of parameters for conditionItemCountLess. Expected conditionItemCountLess(item_list, min_count, max_count)."},
        {"conditionItemCountGreater", "food, 1, 2, 3",
         "Error. Wrong number of parameters for conditionItemCountGreater. Expected conditionItemCountGreater(item_list, min_count, max_count)."},
        {"conditionItemCountLessDelayed", "food, 1",
         "Error. Wrong number of parameters for conditionItemCountLessDelayed. Expected conditionItemCountLessDelayed(item_list, count, delay)."},
        {"conditionItemCountGreaterDelayed", "",
         "Error. Wrong number of parameters for conditionItemCountGreaterDelayed. Expected conditionItemCountGreaterDelayed(item_list, count, delay)."},
        {"conditionItemCountGreaterDelayed", "food, x, 3", "stoi"},
        {"Idle", "", "Error. Unknown behavior: Idle."},
        {"ConditionAlways", "", "Error. Unknown behavior: ConditionAlways."},
        {"subBrain", "conditionAlways(), guard", ""},
        {"subBrain", "conditionTime(10, 20), guard, rest", ""},
        {"subBrain", "", "Error. Wrong number of parameters for subBrain."},
        {"subBrain", "conditionAlways(), a, b, c", "Error. Wrong number of parameters for subBrain."},
        {"subBrain", "conditionAlways()", "Error. Wrong number of parameters for subBrain."},
        {"subBrain", "conditionNope(), guard", "Error. Unknown behavior: conditionNope."},
        {"subBrain", "conditionAlways, guard", "Error. Unknown behavior: conditionAlways, guard."},
        {"subBrain", "conditionTime(10), guard",
         "Error. Wrong number of parameters for conditionTime. Expected conditionTime(min_delay, max_delay)."},
    };
    // The returned factory is not run, so each error has to come from reading the text. The
    // keyword and its parameters are printed with a failure to identify the row.
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf([&] { library.loadBehavior(c.keyword, c.parameters); }), c.error)
            << c.keyword << ": " << c.parameters;
    }
}

TEST_F(HexBrainLibraryTest, FactoriesPassTheValuesReadAtLoadTime) {
    // The text is parsed once, here; the factory keeps the values 7 and 12 and can be run for as
    // many creatures as needed.
    auto factory = library.loadBehavior("conditionTime", "7 ticks, 12");
    std::unique_ptr<HexBehavior> made = factory(&world, CREATURE);
    auto* timed = dynamic_cast<ConditionTime*>(made.get());
    // The cast gives null for another class, so this has to stop the test before the delays are
    // read.
    ASSERT_NE(timed, nullptr);
    EXPECT_EQ(timed->getMinDelay(), 7);
    EXPECT_EQ(timed->getMaxDelay(), 12);
    EXPECT_NE(factory(&world, CREATURE)->getId(), made->getId()) << "each run makes a new behaviour";
}

TEST_F(HexBrainLibraryTest, SubBrainsAreMadeByNameForTheSameCreature) {
    // The outer brain names guard and rest, which are defined only in the file read after it, so
    // names cannot be resolved while its own lines are read.
    folder.write("brains/a.txt",
                 "outer\n{\n    subBrain: conditionAlways(), guard, rest\n    subBrain: conditionAlways(), missing\n}\n");
    folder.write("brains/b.txt", "guard\n{\n    conditionHasTarget\n}\nrest\n{\n    conditionAlways\n}\n");
    // Even the name that no section defines passes silently at load; it is reported when the brain
    // is made.
    EXPECT_EQ(load(), "");
    auto brain = make(library.getBrainId("outer"));
    EXPECT_EQ(names(*brain), (std::vector<std::string>{"BehaviorSubBrain_guard", "BehaviorSubBrain_missing"}));
    // The first id in the priority order belongs to the first line of the section, the sub-brain
    // with both a then-brain and an else brain.
    auto* guard = dynamic_cast<BehaviorSubBrain*>(brain->getAllBehaviors().at(brain->getPriorityOrder()[0]).get());
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(names(*guard->getSubBrain()), (std::vector<std::string>{"ConditionHasTarget"}));
    EXPECT_EQ(guard->getSubBrain()->getCreature(), CREATURE);
    ASSERT_NE(guard->getElseBrain(), nullptr);
    EXPECT_EQ(names(*guard->getElseBrain()), (std::vector<std::string>{"ConditionAlways"}));
    // A name that no section defines gives an empty inner brain and the diagnostic with id 0.
    EXPECT_NE(printed.find("Error. Invalid brain_id requested to be created brain_id: 0 \n"), std::string::npos)
        << printed;
}

TEST_F(HexBrainLibraryTest, BrainsThatContainThemselvesAreRefusedAtLoad) {
    // loop_a leads to loop_b, which leads back through its else brain, so both places count. self
    // names itself directly. outside only points into the circle, and plain is used by it without
    // being part of it.
    folder.write("brains/a.txt",
                 "loop_a\n{\n    conditionHasTarget\n    subBrain: conditionAlways(), loop_b\n}\n"
                 "loop_b\n{\n    subBrain: conditionAlways(), plain, loop_a\n}\n"
                 "outside\n{\n    subBrain: conditionAlways(), loop_a\n}\n"
                 "plain\n{\n    conditionAlways\n}\n"
                 "self\n{\n    subBrain: conditionHasTarget(), self\n}\n");
    // Builds the one line that loading prints for a refused brain, from the name alone.
    const auto loop = [](const std::string& name) {
        return skippedLine("HexBrainLibrary", "a.txt", name,
                           "Error. Failed to parse brain " + name + ". Error. Brain " + name +
                               " contains itself through its sub brains.");
    };
    // Only the three brains that can reach themselves are reported, in the order of their names;
    // outside and plain are not.
    EXPECT_EQ(withFileNamesOnly(load()), loop("loop_a") + loop("loop_b") + loop("self"));
    // A circle costs a brain all its lines: conditionHasTarget stood before the sub-brain and is
    // gone too, whereas a bad line would have left it in place.
    EXPECT_TRUE(make(library.getBrainId("loop_a"))->getAllBehaviors().empty());
    EXPECT_TRUE(make(library.getBrainId("self"))->getAllBehaviors().empty());
    // A brain that only reaches the circle keeps its entries; the refused brain inside is empty.
    auto outside = make(library.getBrainId("outside"));
    // With exactly one behaviour in the map, taking its first element below is unambiguous.
    ASSERT_EQ(outside->getAllBehaviors().size(), 1u);
    auto* nested = dynamic_cast<BehaviorSubBrain*>(outside->getAllBehaviors().begin()->second.get());
    ASSERT_NE(nested, nullptr);
    // The emptied inner brain is what ends the nesting, so making outside comes to a stop instead
    // of going round the circle.
    EXPECT_TRUE(nested->getSubBrain()->getAllBehaviors().empty());

    // A brain defined later that closes a circle is refused as well.
    testing::internal::CaptureStdout();
    // When late is defined, later does not exist yet, so the name is accepted as merely unknown.
    // The second call closes the circle, and late is then refused after the fact.
    const uint64_t late = library.defineBrain("late", {{"subBrain", "conditionAlways(), later"}});
    library.defineBrain("later", {{"subBrain", "conditionAlways(), late"}});
    const std::string output = testing::internal::GetCapturedStdout();
    // A brain defined from code has no file, so the message gives <program> as its place.
    EXPECT_NE(output.find("Error. Failed to parse brain late. Error. Brain late contains itself through its sub brains. "
                          "[HexBrainLibrary, entry late of <program>]"),
              std::string::npos)
        << output;
    // The id handed out before the circle closed remains usable, but the brain it makes is empty.
    EXPECT_TRUE(make(late)->getAllBehaviors().empty());
}

TEST_F(HexBrainLibraryTest, DefineBrainTakesTheNextIdAndLeavesErrorsToTheCaller) {
    folder.write("brains/a.txt", "first\n{\n    conditionAlways\n}\n");
    load();
    // The loaded file used id 1, so brains defined from code go on from 2 in the same sequence.
    EXPECT_EQ(library.defineBrain("made", {{"conditionAlways", ""}}), 2u);
    // The exception from reading "soon" reaches the caller unchanged, without the wrapping and
    // printing that loading a file adds.
    EXPECT_EQ(failureOf([&] { library.defineBrain("bad", {{"conditionAlways", ""}, {"idle", "soon"}}); }), "stoi");
    // The failed definition keeps its name and id 3, which is why the next brain gets 4.
    EXPECT_EQ(library.getBrainId("bad"), 3u);
    EXPECT_EQ(library.defineBrain("after", {}), 4u);
}

// Needs no world or creature, so it does without the fixture and uses a library of its own for the
// brains; the tiles and profiles go into the process-wide ones.
TEST(HexBrainLibraryShippedTest, TheShippedBrainsLoadCleanlyOncePerProcess) {
    std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
    char* argv[] = {executable.data()};
    HexBrainLibrary library;
    // The capture spans the tiles, the profiles and both brain loads, so the single check at the
    // end covers all their messages.
    testing::internal::CaptureStdout();
    // The path cost profiles the brains name load first, as at start-up.
    HexTileLibrary::getInstance()->initialize(1, argv);
    HexPathCostProfileLibrary::getInstance()->initialize(1, argv);
    library.initialize(1, argv);
    // The id is nonzero only if the profile was known when the brain's line was read, so this
    // fails if the brains load before the profiles.
    EXPECT_NE(library.getPathCostProfileId(library.getBrainId("grazer")), 0u);
    // Defined between the two calls as a marker: a second load that started over would lose it or
    // move its id, and one that added to the first would print duplicate names.
    const uint64_t defined = library.defineBrain("after_the_shipped_ones", {});
    library.initialize(1, argv);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(library.getBrainId("after_the_shipped_ones"), defined) << "a second initialize changes nothing";
}
