// The visual effect manager: effects filed by anchor cell, rising texts
// pushed apart, projectiles re-filed as they cross cells, finished effects
// dropped by the tick pass, and effects made from definitions.
#include "graphics/effects/HexVisualEffectManager.h"

#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "graphics/effects/ImageAnimationVisualEffect.h"
#include "graphics/effects/ProjectileVisualEffect.h"
#include "graphics/effects/SlidingTextVisualEffect.h"
#include "graphics/effects/TextVisualEffect.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace {

const VisualEffectPainter::Colour TEXT_WHITE = {1, 1, 1};

class HexVisualEffectManagerTest : public testing::Test {
protected:
    void SetUp() override {
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->setTick(500);
        manager.emplace(nullptr); // subscribes to the bus opened above
    }
    void TearDown() override { EventHandler::getInstance()->reset(); }

    // Moves to tick t and dispatches its tick event, as the main loop does.
    static void runTick(uint32_t t) {
        TickHandler::getInstance()->setTick(t);
        EventHandler::addEvent(HexEvent::makeTickEvent(t));
        EventHandler::getInstance()->processEvents();
    }

    // A rising text of the given start height that does not rise, for stacking.
    std::shared_ptr<SlidingTextVisualEffect> addText(const HexCoord& cell, double height) {
        std::shared_ptr<SlidingTextVisualEffect> made;
        manager->addEffect(HexVisualEffectManager::CellFactory([&](HexCoord) {
                              made = std::make_shared<SlidingTextVisualEffect>(WorldPoint{0, 0, height},
                                                                               WorldPoint{0, 0, height}, "t", TEXT_WHITE,
                                                                               0, 100);
                              return made;
                          }),
                          cell);
        return made;
    }
    std::shared_ptr<HexVisualEffect> addStanding(const HexCoord& cell, int32_t duration) {
        std::shared_ptr<HexVisualEffect> made;
        manager->addEffect(HexVisualEffectManager::CellFactory([&](HexCoord) {
                              made = std::make_shared<TextVisualEffect>(WorldPoint{}, "s", TEXT_WHITE, duration);
                              return made;
                          }),
                          cell);
        return made;
    }

    std::optional<HexVisualEffectManager> manager;
};

} // namespace

TEST_F(HexVisualEffectManagerTest, EffectsAreFiledUnderTheirAnchorCellAndLookedUpWithoutAddingCells) {
    const HexCoord cell(3, 4, 5);
    const auto first = addStanding(cell, 10);
    const auto second = addStanding(cell, 10);
    EXPECT_EQ(first->getAnchorCoord(), cell);
    EXPECT_EQ(manager->getEffects(cell), (HexVisualEffectManager::EffectList{first, second}));
    EXPECT_TRUE(manager->getEffects(HexCoord(0, 0, 0)).empty());
    EXPECT_EQ(manager->getAllEffects().size(), 1u) << "looking a cell up adds no cell";
}

TEST_F(HexVisualEffectManagerTest, ARisingTextPushesTheOlderTextsOfItsCellApart) {
    const float gap = manager->getStackingGap();
    ASSERT_GT(gap, 0.0f);
    const HexCoord cell(1, 1, 1);
    // Two texts made in the same tick: the new one stays, the old one ends one gap above.
    const auto older = addText(cell, 2.0);
    const auto newer = addText(cell, 2.0);
    EXPECT_FLOAT_EQ(newer->getCurrentTextZ(), 2.0f);
    EXPECT_FLOAT_EQ(older->getCurrentTextZ(), 2.0f + gap);

    // Older texts at 0.5, 3 and 3.5 gaps over a new text at 0 end at 1, 3 and
    // 4 gaps. (The older ones are filed through the travelling form, which
    // does not stack, so that they stand where they are put.)
    const HexCoord other(2, 2, 2);
    auto fileUnstacked = [&](double height) {
        auto text = std::make_shared<SlidingTextVisualEffect>(WorldPoint{0, 0, height}, WorldPoint{0, 0, height}, "o",
                                                              TEXT_WHITE, 0, 100);
        manager->addEffect(HexVisualEffectManager::TravelFactory([&](HexCoord, HexCoord) { return text; }), other,
                           other);
        return text;
    };
    const auto close = fileUnstacked(3.5 * gap);
    const auto low = fileUnstacked(0.5 * gap);
    const auto apart = fileUnstacked(3.0 * gap);
    addText(other, 0.0);
    EXPECT_NEAR(low->getCurrentTextZ(), gap, 1e-6);
    EXPECT_NEAR(apart->getCurrentTextZ(), 3 * gap, 1e-6);
    EXPECT_NEAR(close->getCurrentTextZ(), 4 * gap, 1e-6);

    // Other effects and the texts of other cells are left alone.
    const auto standing = addStanding(cell, 10);
    EXPECT_FLOAT_EQ(older->getCurrentTextZ(), 2.0f + gap);
}

TEST_F(HexVisualEffectManagerTest, FinishedEffectsAreDroppedByTheTickPassAndEmptyCellsWithThem) {
    const HexCoord cell(0, 0, 1);
    const std::weak_ptr<HexVisualEffect> brief = addStanding(cell, 3);
    const std::weak_ptr<HexVisualEffect> instant = addStanding(HexCoord(5, 5, 5), 0);
    const std::weak_ptr<HexVisualEffect> negative = addStanding(HexCoord(6, 6, 6), -4);
    EXPECT_TRUE(instant.lock()->isFinished()) << "duration 0 is finished at once";
    runTick(501);
    EXPECT_EQ(manager->getAllEffects().size(), 1u) << "the finished ones are gone, cells and all";
    EXPECT_TRUE(instant.expired());
    EXPECT_TRUE(negative.expired()) << "a negative duration does not linger";
    runTick(502);
    EXPECT_FALSE(brief.expired());
    runTick(503);
    runTick(504);
    EXPECT_TRUE(brief.expired());
    EXPECT_TRUE(manager->getAllEffects().empty());
}

// A client that falls far behind its server takes the server's tick in one
// jump, announcing none of the ticks between: texts whose end lay among them
// are over all the same and go with the next tick pass, not stay for good.
TEST_F(HexVisualEffectManagerTest, EffectsWhoseEndTheTickJumpsOverAreDroppedAllTheSame) {
    const std::weak_ptr<HexVisualEffect> chat = addStanding(HexCoord(1, 0, 1), 200);
    const std::weak_ptr<HexVisualEffect> rising = addText(HexCoord(2, 0, 1), 2.0);
    runTick(501);
    TickHandler::getInstance()->syncToTick(5000);
    ASSERT_EQ(TickHandler::getInstance()->getTick(), 5000u) << "a jump, not a walk through the ticks";
    const std::weak_ptr<HexVisualEffect> fresh = addStanding(HexCoord(3, 0, 1), 200);
    runTick(5001);
    EXPECT_TRUE(chat.expired()) << "a chat text of 200 ticks made at tick 500";
    EXPECT_TRUE(rising.expired()) << "a rising text of 100 ticks made at tick 500";
    EXPECT_FALSE(fresh.expired()) << "a text made after the jump lives its own time";
    runTick(5199);
    EXPECT_FALSE(fresh.expired());
    runTick(5201);
    EXPECT_TRUE(fresh.expired());
    EXPECT_TRUE(manager->getAllEffects().empty());
}

TEST_F(HexVisualEffectManagerTest, AProjectileIsRefiledUnderTheCellItCrosses) {
    const HexCoord from(0, 0, 0);
    const HexCoord to(40, 0, 0);
    std::weak_ptr<HexVisualEffect> flying;
    manager->addEffect(HexVisualEffectManager::TravelFactory([&](HexCoord a, HexCoord b) {
                          auto made = std::make_shared<ProjectileVisualEffect>(
                              WorldPoint::fromFloats(a.toXYZ()), WorldPoint::fromFloats(b.toXYZ()), 9, 40);
                          flying = made;
                          return made;
                      }),
                      from, to);
    EXPECT_EQ(manager->getEffects(from).size(), 1u);
    for (uint32_t t = 501; t <= 510; ++t) runTick(t);
    // A quarter of the way at tick 510 (plus the running fraction of a tick),
    // filed under that cell and no other.
    ASSERT_FALSE(flying.expired());
    const HexCoord crossing = flying.lock()->getAnchorCoord();
    EXPECT_GE(crossing.q, 10);
    EXPECT_LE(crossing.q, 11);
    ASSERT_EQ(manager->getAllEffects().size(), 1u);
    EXPECT_EQ(manager->getAllEffects().begin()->first, crossing);
    // Finished in its last tick and dropped by the next pass, with no cell
    // left behind wherever it flew.
    for (uint32_t t = 511; t <= 541; ++t) runTick(t);
    EXPECT_TRUE(flying.expired());
    EXPECT_TRUE(manager->getAllEffects().empty());
}

TEST_F(HexVisualEffectManagerTest, DefinitionsMakeAnimationsAndTextsAtTheCell) {
    const HexCoord cell(2, 3, 4);
    const WorldPoint at = WorldPoint::fromFloats(cell.toXYZ());
    HexVisualEffectLibrary::EffectProperties animation;
    animation.anchorType = HexVisualEffectLibrary::CREATURE; // no creature given: a fixed animation
    auto made = manager->makeEffect(animation, cell, 0, std::nullopt);
    auto* image = dynamic_cast<ImageAnimationVisualEffect*>(made.get());
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->isFollowingCreature());
    EXPECT_NEAR(image->getCurrentPos().z, at.z + 0.2, 1e-6);

    HexVisualEffectLibrary::EffectProperties text;
    text.effectType = HexVisualEffectLibrary::SLIDING_TEXT;
    text.text = "own";
    text.colorR = 255;
    text.colorG = 0;
    auto sliding = std::dynamic_pointer_cast<SlidingTextVisualEffect>(manager->makeEffect(text, cell, 0, "given"));
    ASSERT_NE(sliding, nullptr);
    EXPECT_EQ(sliding->getText(), "own") << "a sliding text keeps its own words";
    EXPECT_FLOAT_EQ(sliding->getColour()[0], 1.0f);
    EXPECT_FLOAT_EQ(sliding->getColour()[1], 0.0f);
    EXPECT_DOUBLE_EQ(sliding->getStartPosition().z, at.z + 2.0);
    text.effectType = HexVisualEffectLibrary::VARIABLE_TEXT;
    EXPECT_EQ(std::dynamic_pointer_cast<SlidingTextVisualEffect>(manager->makeEffect(text, cell, 0, "given"))->getText(),
              "given");
    EXPECT_EQ(std::dynamic_pointer_cast<SlidingTextVisualEffect>(manager->makeEffect(text, cell, 0, std::nullopt))
                  ->getText(),
              "own");

    HexVisualEffectLibrary::EffectProperties broken;
    broken.effectType = static_cast<HexVisualEffectLibrary::EffectType>(9);
    EXPECT_THROW(manager->makeEffect(broken, cell, 0, std::nullopt), std::runtime_error);
    EXPECT_THROW(manager->addEffect(HexVisualEffectManager::CellFactory([&](HexCoord c) {
                                       return manager->makeEffect(broken, c, 0, std::nullopt);
                                   }),
                                   cell),
                 std::runtime_error);
    EXPECT_TRUE(manager->getAllEffects().empty()) << "nothing filed";

    manager->startEffect(0, cell, 0, std::nullopt);
    EXPECT_TRUE(manager->getAllEffects().empty()) << "effect id 0 plays nothing";
}
