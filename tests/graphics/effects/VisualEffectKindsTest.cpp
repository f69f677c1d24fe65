// The four effect kinds: when they finish, where a projectile flies and which
// frame it shows, how an animation spreads its frames, how a rising text
// rises and is pushed up, what the height cut hides, and an animation that
// follows a creature until it dies.
#include "graphics/effects/ImageAnimationVisualEffect.h"
#include "graphics/effects/ProjectileVisualEffect.h"
#include "graphics/effects/SlidingTextVisualEffect.h"
#include "graphics/effects/TextVisualEffect.h"
#include "graphics/effects/VisualEffectPainter.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "terrain/HexTerrain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds each effect directly, without a manager, and asks for its state at later ticks, either
// through an explicit tick argument or by moving the shared clock. An effect starts at the tick
// the clock shows when it is made, so the clock must be set first. Drawing goes to a recorder
// whose strings carry the kind of call, the sprite and its row. The last test adds a small world,
// because a following animation reads its creature from there.
const VisualEffectPainter::Colour TEXT_WHITE = {1, 1, 1};

// Records what the effects ask to draw.
class RecordingPainter : public VisualEffectPainter {
public:
    int32_t rows = 4;
    std::vector<std::string> drawn;

    int32_t getSpriteRows(uint64_t) override { return rows; }
    void drawFacingSprite(const WorldPoint&, uint64_t spriteId, int32_t row) override {
        drawn.push_back("facing " + std::to_string(spriteId) + " row " + std::to_string(row));
    }
    void drawTurnedSprite(const WorldPoint&, float, uint64_t spriteId, int32_t row) override {
        drawn.push_back("turned " + std::to_string(spriteId) + " row " + std::to_string(row));
    }
    void drawText(const WorldPoint&, const std::string& text, const Colour&) override { drawn.push_back(text); }
};

class VisualEffectKindsTest : public testing::Test {
protected:
    void SetUp() override {
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->setTick(100);
    }
    void TearDown() override { EventHandler::getInstance()->reset(); }
    static void runTick(uint32_t t) {
        TickHandler::getInstance()->setTick(t);
        EventHandler::addEvent(HexEvent::makeTickEvent(t));
        EventHandler::getInstance()->processEvents();
    }
};

} // namespace

TEST_F(VisualEffectKindsTest, AnEffectFinishesAtItsEndTickAndAtOnceWithDurationZero) {
    TextVisualEffect instant(WorldPoint{}, "a", TEXT_WHITE, 0);
    EXPECT_TRUE(instant.isFinished());
    TextVisualEffect lasting(WorldPoint{}, "b", TEXT_WHITE, 3);
    runTick(102);
    // Made at tick 100 for 3 ticks, it is still running at 102 and over at 103, so the end tick
    // itself counts as finished.
    EXPECT_FALSE(lasting.isFinished());
    runTick(103);
    EXPECT_TRUE(lasting.isFinished());
}

TEST_F(VisualEffectKindsTest, AProjectileFliesStraightAndSpreadsItsFramesOverTheFlight) {
    ProjectileVisualEffect arrow(WorldPoint{0, 0, 0}, WorldPoint{4, 0, 2}, 7, 20);
    EXPECT_EQ(arrow.getPosition(110, 0.0f), (WorldPoint{2, 0, 1}));
    EXPECT_EQ(arrow.getPosition(100, 0.0f), (WorldPoint{0, 0, 0}));
    EXPECT_EQ(arrow.getPosition(130, 0.0f), (WorldPoint{6, 0, 3})) << "past its end it flies on";
    EXPECT_FLOAT_EQ(arrow.getRotation(), -90.0f);
    // The row is 4 rows times the ticks flown over 20, rounded down, so each row lasts 5 ticks: 14
    // ticks give 2.8 and row 2, 15 give row 3.
    EXPECT_EQ(arrow.getFrameRow(4, 110), 2);
    EXPECT_EQ(arrow.getFrameRow(4, 114), 2);
    EXPECT_EQ(arrow.getFrameRow(4, 115), 3);
    EXPECT_EQ(arrow.getFrameRow(4, 90), 0) << "a tick before the start shows the first frame";

    ProjectileVisualEffect instant(WorldPoint{0, 0, 0}, WorldPoint{4, 0, 2}, 7, 0);
    // With no flight time there is nothing to divide by, so the projectile stands at its end and
    // shows its last row.
    EXPECT_EQ(instant.getPosition(), (WorldPoint{4, 0, 2}));
    EXPECT_EQ(instant.getFrameRow(4, 100), 3);
}

// A server's end tick far after its start must not make a flight that never
// ends: it lands, and the effect finishes, within the longest flight.
TEST_F(VisualEffectKindsTest, AProjectileFlightIsBoundedInTime) {
    const uint32_t last = 100 + ProjectileVisualEffect::MAX_DURATION_TICKS;
    // One tick over the bound and the largest int32_t must both give the same flight as the bound
    // itself.
    for (const int32_t duration : {ProjectileVisualEffect::MAX_DURATION_TICKS + 1, 2147483647}) {
        ProjectileVisualEffect arrow(WorldPoint{0, 0, 0}, WorldPoint{4, 0, 2}, 7, duration);
        EXPECT_EQ(arrow.getPosition(last, 0.0f), (WorldPoint{4, 0, 2})) << duration;
        EXPECT_EQ(arrow.getFrameRow(4, last), 3) << duration;
        runTick(last - 1);
        EXPECT_FALSE(arrow.isFinished()) << duration;
        runTick(last);
        EXPECT_TRUE(arrow.isFinished()) << duration;
        // The next projectile takes its start from the clock, so the clock goes back to 100 to
        // keep the value of last valid for it.
        TickHandler::getInstance()->setTick(100);
    }
}

TEST_F(VisualEffectKindsTest, AnAnimationShowsEachRowForTheSameNumberOfTicks) {
    // 30 ticks over 4 rows give 7 whole ticks a row: 100 to 106 show row 0, 107 to 113 row 1. Tick
    // 129 is 29 ticks in and would give row 4, so the row is held at the last one, 3.
    ImageAnimationVisualEffect puff(WorldPoint{0, 0, 1}, WorldPoint{0, 0, 1}, 3, 30);
    const std::pair<uint32_t, int32_t> rowAt[] = {{100, 0}, {106, 0}, {107, 1}, {114, 2}, {120, 2}, {121, 3}, {129, 3}};
    for (const auto& [tick, row] : rowAt) {
        TickHandler::getInstance()->setTick(tick);
        EXPECT_EQ(puff.getFrameRow(4), row) << "tick " << tick;
    }
    // 2 ticks over 4 rows round down to 0 ticks a row. The method then prints a message and
    // returns row 0 instead of dividing.
    ImageAnimationVisualEffect quick(WorldPoint{}, WorldPoint{}, 3, 2);
    testing::internal::CaptureStdout();
    EXPECT_EQ(quick.getFrameRow(4), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Division by zero. ticks_per_frame is zero.\n");
}

TEST_F(VisualEffectKindsTest, ARisingTextRisesAtItsSpeedAndKeepsWhatItIsPushedUp) {
    // The speed of 10 is in thousandths of a level per tick: 10 ticks raise the text by 0.1, and
    // half a tick more by 0.005.
    SlidingTextVisualEffect text(WorldPoint{0, 0, 2}, WorldPoint{0, 0, 0}, "12", TEXT_WHITE, 10, 100);
    EXPECT_FLOAT_EQ(text.getCurrentTextZ(100, 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(text.getCurrentTextZ(110, 0.0f), 2.1f);
    EXPECT_FLOAT_EQ(text.getCurrentTextZ(110, 0.5f), 2.105f);
    text.pushUpText(0.3f);
    text.pushUpText(0.3f);
    EXPECT_NEAR(text.getCurrentTextZ(110, 0.0f), 2.7f, 1e-6);
}

TEST_F(VisualEffectKindsTest, TheHeightCutHidesAllButStandingTexts) {
    RecordingPainter painter;
    TextVisualEffect standing(WorldPoint{0, 0, 9}, "chat", TEXT_WHITE, 50);
    // The text starts at height 7 but is anchored at height 5. It appears under a cut of 6, so the
    // anchor decides and not the place where it is drawn.
    SlidingTextVisualEffect rising(WorldPoint{0, 0, 7}, WorldPoint{0, 0, 5}, "5", TEXT_WHITE, 10, 50);
    ImageAnimationVisualEffect puff(WorldPoint{0, 0, 5.2}, WorldPoint{0, 0, 5}, 3, 40);
    ProjectileVisualEffect arrow(WorldPoint{0, 0, 5}, WorldPoint{0, 0, 5}, 4, 40);
    for (HexVisualEffect* effect : std::initializer_list<HexVisualEffect*>{&standing, &rising, &puff, &arrow}) {
        effect->draw(painter, 5);
    }
    // A cut of 5 already hides the effects anchored at height 5; they have to lie below the cut to
    // be drawn.
    EXPECT_EQ(painter.drawn, (std::vector<std::string>{"chat"}));
    painter.drawn.clear();
    for (HexVisualEffect* effect : std::initializer_list<HexVisualEffect*>{&standing, &rising, &puff, &arrow}) {
        effect->draw(painter, 6);
    }
    EXPECT_EQ(painter.drawn, (std::vector<std::string>{"chat", "5", "facing 3 row 0", "turned 4 row 0"}));
}

TEST_F(VisualEffectKindsTest, AnAnimationOnACreatureFollowsItUntilItDies) {
    HexWorld world(16, false, "", 0, nullptr);
    ASSERT_TRUE(world.initializeWithoutEvents(GENERATED_TERRAIN));
    auto creature = std::make_unique<HexCreature>(60);
    HexCreature::Properties values = creature->getAllProperties(HexCreature::EFFECTIVE_PROPERTIES);
    values[HexCreature::ALIVE] = 1;
    creature->setAllProperties(values, HexCreature::EFFECTIVE_PROPERTIES);
    world.addCreature(std::move(creature));
    HexCreature* followed = world.getCreature(60);
    followed->setPos(HexCoord(3, 3, 2));

    ImageAnimationVisualEffect aura(&world, 60, 0.5f, 3, 100);
    EXPECT_EQ(aura.getAnchorCoord(), HexCoord(3, 3, 2));
    const WorldPoint start = WorldPoint::fromFloats(HexCoord(3, 3, 2).toXYZ());
    EXPECT_EQ(aura.getCurrentPos(), (WorldPoint{start.x, start.y, start.z + 0.5f}));
    // The constructor has already taken the creature's cell, so an update without movement reports
    // no new cell.
    EXPECT_FALSE(aura.update().has_value());

    followed->setPos(HexCoord(4, 3, 2));
    EXPECT_EQ(aura.update(), HexCoord(4, 3, 2));
    const WorldPoint last = aura.getCurrentPos();

    // The creature dies and moves before the next update. The animation must not take over the
    // cell (5, 3, 2) but stay where it last saw the creature alive, at (4, 3, 2).
    values[HexCreature::ALIVE] = 0;
    followed->setAllProperties(values, HexCreature::EFFECTIVE_PROPERTIES);
    followed->setPos(HexCoord(5, 3, 2));
    EXPECT_FALSE(aura.update().has_value());
    EXPECT_EQ(aura.getAnchorCoord(), HexCoord(4, 3, 2));
    EXPECT_EQ(aura.getCurrentPos(), last);
    EXPECT_FALSE(aura.isFollowingCreature());
}
