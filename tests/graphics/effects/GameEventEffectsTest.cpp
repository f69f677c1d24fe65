// Game events turned into visual effects: rising numbers for damage and
// experience, a standing chat text, projectiles for attacks and thrown
// effects, library effects for defences and triggers. What an effect shows
// is read back through a painter that only records.
#include "graphics/effects/GameEventEffects.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "graphics/effects/HexVisualEffect.h"
#include "graphics/effects/HexVisualEffectManager.h"
#include "graphics/effects/ProjectileVisualEffect.h"
#include "graphics/effects/VisualEffectPainter.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// Hands events straight to the handlers of one effects manager and then looks up the cell under
// which the new effect was filed. The fixture opens the event bus, sets the clock to a known tick,
// puts three creatures in a world and only then builds the manager on it. Texts are checked by
// drawing them into a recorder, projectiles by asking for their position at a chosen tick. The
// tests send no tick events, so effects stay under the cell they were first filed in.
constexpr uint64_t ARCHER = 11;
constexpr uint64_t TARGET = 12;
constexpr uint64_t BOUNCER = 13;
constexpr uint32_t NOW = 2000;

struct Drawn {
    WorldPoint at;
    std::string text;
    VisualEffectPainter::Colour colour{};
};

class RecordingPainter : public VisualEffectPainter {
public:
    int32_t getSpriteRows(uint64_t) override { return 1; }
    void drawFacingSprite(const WorldPoint& at, uint64_t, int32_t) override { drawn.push_back({at, "", {}}); }
    void drawTurnedSprite(const WorldPoint& at, float, uint64_t, int32_t) override { drawn.push_back({at, "", {}}); }
    void drawText(const WorldPoint& at, const std::string& text, const Colour& colour) override {
        drawn.push_back({at, text, colour});
    }
    std::vector<Drawn> drawn;
};

class GameEventEffectsTest : public testing::Test {
protected:
    void SetUp() override {
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->setTick(NOW);
        ASSERT_TRUE(world.initializeWithoutEvents(GENERATED_TERRAIN));
        addCreature(ARCHER, HexCoord(3, 3, 4), 500);
        addCreature(TARGET, HexCoord(9, 3, 4), 0);
        addCreature(BOUNCER, HexCoord(6, 8, 4), 0);
        // The manager subscribes to the bus when it is made, so this must come after the bus is
        // reset and initialized.
        manager.emplace(&world);
    }
    void TearDown() override {
        // The manager goes before the bus is reset, the reverse of the order in SetUp, so it is
        // not left alive on a bus that has been cleared.
        manager.reset();
        EventHandler::getInstance()->reset();
    }

    // Adds a creature marked valid and sets its cell. The name height counts in thousandths of a
    // level: the archer's 500 lifts a text by 0.5.
    void addCreature(uint64_t id, const HexCoord& cell, int32_t nameHeight) {
        auto creature = std::make_unique<HexCreature>(id);
        creature->setProperty(HexCreature::NAME_HEIGHT, nameHeight, HexCreature::EFFECTIVE_PROPERTIES);
        creature->setProperty(HexCreature::VALID, 1, HexCreature::EFFECTIVE_PROPERTIES);
        world.addCreature(std::move(creature));
        world.getCreature(id)->setPos(cell);
    }
    GameEventEffects& handlers() { return manager->getEventEffects(); }
    // Gathers the effects of all cells into one list, so that an empty result proves nothing was
    // filed anywhere. The copies share ownership and keep the effects alive while the list exists.
    std::vector<std::shared_ptr<HexVisualEffect>> all() const {
        std::vector<std::shared_ptr<HexVisualEffect>> effects;
        for (const auto& [cell, list] : manager->getAllEffects()) effects.insert(effects.end(), list.begin(), list.end());
        return effects;
    }
    static Drawn draw(const std::shared_ptr<HexVisualEffect>& effect) {
        RecordingPainter painter;
        // The height cut of 63 lies far above the cells of these tests, which are all on level 4,
        // so it hides nothing.
        effect->draw(painter, 63);
        EXPECT_EQ(painter.drawn.size(), 1u);
        // A failed EXPECT does not stop the function, so the empty case still needs a value:
        // front() on an empty vector is undefined.
        return painter.drawn.empty() ? Drawn{} : painter.drawn.front();
    }
    static WorldPoint pointOf(const HexCoord& cell, double raise) {
        const std::array<float, 3> p = cell.toXYZ();
        return {p[0], p[1], p[2] + raise};
    }
    // An attack by the archer on the target. The start creature, type, effect id and the two ticks
    // vary; a zero effect id or equal ticks make an attack without a projectile.
    std::unique_ptr<HexEvent> attack(uint64_t startId, HexCombatHandler::AttackType type, uint64_t effect,
                                     uint32_t start, uint32_t end) {
        return HexEvent::makeAttackStartEvent(ARCHER, TARGET, startId, 3, 5, 2, type, HexCombatHandler::RANGED_DICE,
                                              HexCombatHandler::WEAPON_ATTACK_SOURCE, 0, effect, 0, start, end, 0);
    }

    HexWorld world{16, false, "", 0, nullptr};
    std::optional<HexVisualEffectManager> manager;
};

TEST_F(GameEventEffectsTest, DamageAndExperienceRiseAsNumbersOverTheCreaturesHead) {
    handlers().processDamageEvent(
        HexEvent::makeDamageEvent(TARGET, ARCHER, 0, 0, HexCombatHandler::NO_DICE, HexCombatHandler::ABILITY_ATTACK_SOURCE, false)
            .get());
    EXPECT_TRUE(all().empty()) << "no damage, no number";
    handlers().processDamageEvent(
        HexEvent::makeDamageEvent(TARGET, ARCHER, -3, 0, HexCombatHandler::NO_DICE, HexCombatHandler::ABILITY_ATTACK_SOURCE, false)
            .get());
    // The first id in the event is the attacker and the second the one hurt, so the number belongs
    // over the archer at (3, 3, 4).
    ASSERT_EQ(manager->getEffects(HexCoord(3, 3, 4)).size(), 1u) << "filed under the target's cell";
    const Drawn damage = draw(manager->getEffects(HexCoord(3, 3, 4)).front());
    EXPECT_EQ(damage.text, "-3");
    EXPECT_EQ(damage.colour, (VisualEffectPainter::Colour{0.7f, 0.0f, 0.0f}));
    // Two levels plus the name height over the cell, risen by at most the fraction of this tick.
    EXPECT_NEAR(damage.at.z, 4.0 + 2.0 + 0.5, 0.011);

    // Unlike damage, an experience reward of zero still produces a number.
    handlers().processExperienceEvent(HexEvent::makeExperienceRewardEvent(TARGET, 0).get());
    ASSERT_EQ(manager->getEffects(HexCoord(9, 3, 4)).size(), 1u);
    const Drawn experience = draw(manager->getEffects(HexCoord(9, 3, 4)).front());
    EXPECT_EQ(experience.text, "0");
    EXPECT_EQ(experience.colour, (VisualEffectPainter::Colour{0.8f, 0.8f, 0.8f}));
}

TEST_F(GameEventEffectsTest, NumbersOfOneTickStackWithTheNewestLowest) {
    // Each new number stays at the base height and pushes the older ones up. After three rewards
    // the first stands two gaps above the base, the second one gap and the third on it; the list
    // keeps the order of creation.
    for (int32_t value : {1, 2, 3}) {
        handlers().processExperienceEvent(HexEvent::makeExperienceRewardEvent(ARCHER, value).get());
    }
    const auto list = manager->getEffects(HexCoord(3, 3, 4));
    ASSERT_EQ(list.size(), 3u);
    const double gap = manager->getStackingGap();
    EXPECT_NEAR(draw(list[0]).at.z - draw(list[1]).at.z, gap, 1e-4);
    EXPECT_NEAR(draw(list[1]).at.z - draw(list[2]).at.z, gap, 1e-4);
}

TEST_F(GameEventEffectsTest, AChatLineStandsWhiteOverTheSpeaker) {
    handlers().processChatEvent(HexEvent::makeChatMessageEvent(ARCHER, "hello  there", "Archer").get());
    const auto list = manager->getEffects(HexCoord(3, 3, 4));
    ASSERT_EQ(list.size(), 1u);
    const Drawn chat = draw(list.front());
    EXPECT_EQ(chat.text, "hello  there");
    EXPECT_EQ(chat.colour, (VisualEffectPainter::Colour{1.0f, 1.0f, 1.0f}));
    // Level 4 plus 2 plus the name height of 0.5. The tolerance can be far tighter than for the
    // damage number because a chat text does not rise with the running tick.
    EXPECT_NEAR(chat.at.z, 6.5, 1e-4);
}

TEST_F(GameEventEffectsTest, AnAttackFliesFromItsStartTowardsTheTarget) {
    // No effect or no flight time: nothing.
    handlers().processAttackStartEvent(attack(ARCHER, HexCombatHandler::RANGED_ATTACK_TYPE, 0, NOW, NOW + 5).get());
    handlers().processAttackStartEvent(attack(ARCHER, HexCombatHandler::MEELE_ATTACK_TYPE, 7, NOW, NOW).get());
    EXPECT_TRUE(all().empty());

    handlers().processAttackStartEvent(attack(ARCHER, HexCombatHandler::RANGED_ATTACK_TYPE, 7, NOW, NOW + 5).get());
    ASSERT_EQ(manager->getEffects(HexCoord(3, 3, 4)).size(), 1u) << "filed under the archer's cell";
    auto* arrow = dynamic_cast<ProjectileVisualEffect*>(manager->getEffects(HexCoord(3, 3, 4)).front().get());
    ASSERT_NE(arrow, nullptr);
    // Shots fly one level above the points of both cells.
    const WorldPoint from = pointOf(HexCoord(3, 3, 4), 1.0);
    const WorldPoint to = pointOf(HexCoord(9, 3, 4), 1.0);
    // The second argument is the fraction of a tick; zero asks for the position exactly on the
    // tick and keeps the running clock out of the result.
    EXPECT_NEAR(arrow->getPosition(NOW, 0).x, from.x, 1e-5);
    EXPECT_NEAR(arrow->getPosition(NOW, 0).z, from.z, 1e-5);
    EXPECT_NEAR(arrow->getPosition(NOW + 5, 0).x, to.x, 1e-5);

    // A bounced attack starts at the creature it bounced off.
    handlers().processAttackStartEvent(attack(BOUNCER, HexCombatHandler::RANGED_ATTACK_TYPE, 7, NOW, NOW + 5).get());
    // The attacker is still the archer; only the start id moves the effect to the cell (6, 8, 4).
    ASSERT_EQ(manager->getEffects(HexCoord(6, 8, 4)).size(), 1u);
}

TEST_F(GameEventEffectsTest, AMeleeAttackIsAShortStrokeAcrossTheMiddle) {
    handlers().processAttackStartEvent(attack(ARCHER, HexCombatHandler::MEELE_ATTACK_TYPE, 7, NOW, NOW + 5).get());
    const auto list = manager->getEffects(HexCoord(3, 3, 4));
    ASSERT_EQ(list.size(), 1u);
    auto* stroke = dynamic_cast<ProjectileVisualEffect*>(list.front().get());
    ASSERT_NE(stroke, nullptr);
    const WorldPoint a = pointOf(HexCoord(3, 3, 4), 1.0);
    const WorldPoint b = pointOf(HexCoord(9, 3, 4), 1.0);
    const double middle = (a.x + b.x) / 2;
    // With d as the distance in x, the stroke runs from 0.49 d to 0.51 d as seen from the archer,
    // two hundredths of the way in five ticks.
    EXPECT_NEAR(stroke->getPosition(NOW, 0).x, middle - (b.x - a.x) * 0.01, 1e-5);
    EXPECT_NEAR(stroke->getPosition(NOW + 5, 0).x, middle + (b.x - a.x) * 0.01, 1e-5);
}

TEST_F(GameEventEffectsTest, AThrownEffectFliesBetweenCellsOrBetweenCreatures) {
    const HexCoord from(2, 2, 4);
    const HexCoord to(5, 2, 4);
    handlers().processVisualEffectProjectileEvent(HexEvent::makeVisualEffectProjectileEvent(from, to, NOW, NOW + 4, 9).get());
    ASSERT_EQ(manager->getEffects(from).size(), 1u);
    auto* cells = dynamic_cast<ProjectileVisualEffect*>(manager->getEffects(from).front().get());
    ASSERT_NE(cells, nullptr);
    // The form with cells alone flies 0.2 above the cell: level 4 gives 4.2.
    EXPECT_NEAR(cells->getPosition(NOW, 0).z, 4.2, 1e-5);
    EXPECT_NEAR(cells->getPosition(NOW + 4, 0).x, pointOf(to, 0).x, 1e-5);

    handlers().processVisualEffectProjectileEvent(
        HexEvent::makeVisualEffectProjectileEvent(ARCHER, TARGET, HexCoord(3, 3, 4), HexCoord(9, 3, 4), NOW, NOW + 4, 9)
            .get());
    ASSERT_EQ(manager->getEffects(HexCoord(3, 3, 4)).size(), 1u);
    auto* creatures = dynamic_cast<ProjectileVisualEffect*>(manager->getEffects(HexCoord(3, 3, 4)).front().get());
    ASSERT_NE(creatures, nullptr);
    // With creatures the flight runs a full level above the cell, 5.0 instead of 4.2.
    EXPECT_NEAR(creatures->getPosition(NOW, 0).z, 5.0, 1e-5);
}

TEST_F(GameEventEffectsTest, ADefenderWithoutADefenceEffectShowsNothingAndAShortEventMakesNothing) {
    // The fixture gives the target no defence effect, so the event finds nothing to play.
    handlers().processDefenseEvent(HexEvent::makeDefenseEvent(ARCHER, TARGET, 0, HexCombatHandler::NO_DICE,
                                                              HexCombatHandler::WEAPON_ATTACK_SOURCE, 3, 4)
                                       .get());
    EXPECT_TRUE(all().empty());
    // Every field of an attack is read before any test: a short event raises, whatever it carries.
    HexEvent shortAttack = *HexEvent::makeExperienceRewardEvent(ARCHER, 5);
    EXPECT_THROW(handlers().processAttackStartEvent(&shortAttack), std::exception);
    EXPECT_TRUE(all().empty());
}

} // namespace
