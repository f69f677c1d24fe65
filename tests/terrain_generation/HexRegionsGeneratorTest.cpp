// The five region steps in order on the flat world, with region generators
// that register given cells: progress, lowest heights, labels, starts, a
// failed step and the breach check.
#include "FlatWorldFixture.h"
#include "HexIdMaker.h"
#include "terrain_generation/HexRegionTracker.h"
#include "terrain_generation/HexRegionsGenerator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What one step's generator did and is to answer.
struct StepPlan {
    std::vector<std::set<HexCoord>> regions; // each registered under a fresh id
    HexRegionGenerator::RegionOutputDef output;
    bool called = false;
    HexRegionGenerator::RegionInputDef input; // as received
};

class PlannedRegion : public HexRegionGenerator {
public:
    PlannedRegion(HexRegionTracker* tracker, StepPlan& plan) : tracker(tracker), plan(plan) {}
    RegionOutputDef generate(RegionInputDef input) override {
        plan.called = true;
        plan.input = input;
        for (const std::set<HexCoord>& region : plan.regions) {
            const uint64_t id = HexIdMaker::getInstance()->getUniqueId();
            for (const HexCoord& cell : region) tracker->addToRegion(cell, id);
        }
        return plan.output;
    }

private:
    HexRegionTracker* tracker;
    StepPlan& plan;
};

class HexRegionsGeneratorTest : public flat_world::FlatWorldTest {
protected:
    void SetUp() override {
        flat_world::FlatWorldTest::SetUp();
        // Five separate single-cell regions with distinct starts by default.
        for (int step = 0; step < 5; ++step) {
            plans[step].regions = {{HexCoord(2 + 3 * step, 2, 1)}};
            plans[step].output = {HexCoord(2 + 3 * step, 2, 1), {{HexCoord(2 + 3 * step, 2, 1)}}, true};
        }
    }
    HexRegionsGenerator makeGenerator() {
        HexRegionsGenerator::RegionGeneratorMakers makers;
        for (std::size_t step = 0; step < 5; ++step) {
            makers[step] = [this, step](HexWorld*, HexRegionTracker* tracker) {
                return std::make_unique<PlannedRegion>(tracker, plans[step]);
            };
        }
        return HexRegionsGenerator(&world, makers);
    }
    // Runs generateRegions; the output goes to out.
    bool run(HexRegionsGenerator& generator) {
        testing::internal::CaptureStdout();
        const bool result = generator.generateRegions();
        out = testing::internal::GetCapturedStdout();
        return result;
    }
    std::vector<std::string> labels(const HexRegionsGenerator& generator) {
        std::vector<std::string> result;
        for (const auto& [id, label] : generator.getRegionLabels()) result.push_back(label);
        return result;
    }

    StepPlan plans[5];
    std::string out;
};

TEST_F(HexRegionsGeneratorTest, FiveStepsReportTheirProgressAndLabelTheirRegions) {
    plans[0].output.exitAreas = {{HexCoord(1, 1, 30), HexCoord(1, 2, 20)}, {HexCoord(3, 3, 25)}};
    plans[3].regions.push_back({HexCoord(14, 14, 1)}); // a connection room held by the cathedral step
    HexRegionsGenerator generator = makeGenerator();
    ASSERT_TRUE(run(generator)) << out;
    EXPECT_EQ(out, "@progress 0.300 Generating village\n"
                   "@progress 0.400 Generating caves\n"
                   "@progress 0.500 Generating deep caves\n"
                   "@progress 0.600 Generating cathedral\n"
                   "@progress 0.700 Generating dragon caves\n"
                   "@progress 0.800 Checking regions\n");
    EXPECT_EQ(labels(generator),
              (std::vector<std::string>{"village", "caves", "deep_caves", "cathedral", "cathedral", "dragon_caves"}));
    EXPECT_EQ(generator.getRegionsStarts().size(), 5u);
    EXPECT_EQ(generator.getRegionsStarts().count(HexCoord(8, 2, 1)), 1u);

    // The lowest exit cell of the village (height 20) is the base.
    const int32_t expected[] = {0, 15, 10, 5, 0};
    for (int step = 0; step < 5; ++step) EXPECT_EQ(plans[step].input.minHeight, expected[step]) << step;
    EXPECT_TRUE(plans[0].input.exitAreas.empty());
    EXPECT_EQ(plans[1].input.exitAreas, plans[0].output.exitAreas) << "each region starts from the exits before it";
    EXPECT_EQ(plans[4].input.exitAreas, plans[3].output.exitAreas);
}

TEST_F(HexRegionsGeneratorTest, WithoutVillageExitsTheBaseIsTheColumnHeight) {
    plans[0].output.exitAreas.clear();
    HexRegionsGenerator generator = makeGenerator();
    ASSERT_TRUE(run(generator)) << out;
    EXPECT_EQ(plans[1].input.minHeight, 59);
    EXPECT_EQ(plans[4].input.minHeight, 44);
}

TEST_F(HexRegionsGeneratorTest, AFailedRegionEndsTheGenerationAtOnce) {
    plans[1].output.success = false;
    HexRegionsGenerator generator = makeGenerator();
    EXPECT_FALSE(run(generator));
    EXPECT_EQ(out, "@progress 0.300 Generating village\n@progress 0.400 Generating caves\n");
    EXPECT_FALSE(plans[2].called);
    EXPECT_EQ(labels(generator), (std::vector<std::string>{"village"})) << "the failed step labels nothing";
}

TEST_F(HexRegionsGeneratorTest, AStepFromOneLabelIntoAnotherIsABreach) {
    // A cave cell one walking step from a cathedral cell.
    plans[1].regions = {{HexCoord(4, 4, 1)}};
    plans[3].regions = {{HexCoord(5, 4, 1)}};
    HexRegionsGenerator generator = makeGenerator();
    EXPECT_FALSE(run(generator));
    EXPECT_NE(out.find("@progress 0.800 Checking regions\n"
                       "Warning. HexRegionsGenerator:220 Region breach: caves (4,4,1) -> cathedral (5,4,1)\n"),
              std::string::npos)
            << out;
}

TEST_F(HexRegionsGeneratorTest, TheWayIntoTheExitAreaHandedOnIsNoBreach) {
    // The caves' hall cell beside the exit cell that the deep caves take as
    // their own: the way down, in both directions.
    plans[1].regions = {{HexCoord(4, 4, 1)}};
    plans[1].output.exitAreas = {{HexCoord(5, 4, 1)}};
    plans[2].regions = {{HexCoord(5, 4, 1)}};
    HexRegionsGenerator generator = makeGenerator();
    EXPECT_TRUE(run(generator)) << out;
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out;

    // The same cells without the hand-over are a breach.
    plans[1].output.exitAreas = {{HexCoord(9, 9, 1)}};
    HexRegionsGenerator unhanded = makeGenerator();
    EXPECT_FALSE(run(unhanded));
    EXPECT_NE(out.find("Region breach: caves (4,4,1) -> deep_caves (5,4,1)"), std::string::npos) << out;
}

TEST_F(HexRegionsGeneratorTest, RegionsOfOneLabelMayTouchAndUnwalkableCellsBreachNothing) {
    // Two cave regions side by side; a cathedral cell in the air above the
    // ground of the caves (not walkable, so never the source of a breach).
    plans[1].regions = {{HexCoord(4, 4, 1)}, {HexCoord(5, 4, 1)}};
    plans[3].regions = {{HexCoord(6, 4, 4)}};
    HexRegionsGenerator generator = makeGenerator();
    EXPECT_TRUE(run(generator)) << out;
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out;

    // A cave cell reassigned to the cathedral is judged as the cathedral's.
    HexRegionTracker tracker;
    HexRegionsGenerator check(&world);
    tracker.addToRegion(HexCoord(4, 4, 1), 1);
    tracker.addToRegion(HexCoord(5, 4, 1), 1);
    check.labelNewRegions(tracker, "caves");
    tracker.addToRegion(HexCoord(5, 4, 1), 2);
    check.labelNewRegions(tracker, "cathedral");
    check.labelNewRegions(tracker, "ignored");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(check.checkRegionsBreached(tracker));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning. HexRegionsGenerator:220 Region breach: caves (4,4,1) -> cathedral (5,4,1)\n");
    EXPECT_EQ(check.getRegionLabels(), (std::map<uint64_t, std::string>{{1, "caves"}, {2, "cathedral"}}));
}

} // namespace
