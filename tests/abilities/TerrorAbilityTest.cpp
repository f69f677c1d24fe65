/*
 * Checks the abilities that frighten or taunt: their definition keys, the shared bookkeeping of
 * terrified creatures, and the area and single-target forms. Terror marks a victim with a status
 * icon and gives it a brain that flees from the source until the end tick, then removes both. The
 * area abilities turn a pattern of offsets with the user's facing and act on the creatures found
 * there, apart from the user. The single-target form adds a projectile and a warning before the
 * terror starts, so its tests count ticks up to the exact moment.
 */
#include "abilities/TerrorAbility.h"

#include "AbilityWorldFixture.h"
#include "DefinitionText.h"
#include "abilities/HexTerrorEffects.h"
#include "abilities/TargetTerrorAbility.h"
#include "abilities/TauntAbility.h"
#include "behavior/HexCreatureBrain.h"
#include "behavior/behaviors/BehaviorFleeFromFixedTarget.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "graphics/HexVisualEffectLibrary.h"
#include "graphics/SpriteManager.h"

#include <gtest/gtest.h>

namespace {

using namespace ability_world;
using definition_text::Definition;
using flat_world::EventRecorder;
using C = HexCreature;
using E = HexEvent;

constexpr uint64_t USER = 2731;
constexpr uint64_t ICON = 77;

uint64_t effect(const std::string& name) { return HexVisualEffectLibrary::getInstance()->getVisualEffectId(name); }

class TerrorAbilityTest : public AbilityWorldTest {
protected:
    void SetUp() override {
        AbilityWorldTest::SetUp();
        user = addCaster(USER, HexCoord(6, 6, 1));
        runTick(START_TICK + 500);
    }
    // Keeps the concrete type for the caller while the ability itself passes into the fixture's
    // keeping; the returned pointer is borrowed.
    template <typename Kind>
    Kind* add(std::unique_ptr<Kind> ability) {
        return static_cast<Kind*>(addAbility(std::move(ability)));
    }
    // The area abilities need no target id, so it defaults to 0; they work from the user's
    // position and facing.
    void use(HexAbility* ability, uint64_t target = 0) {
        ability->setLastUseTick(0);
        ability->execute(USER, HexCoord(0, 0, 0), HexFace::Face(6), target);
        drain();
    }
    // The pattern of an area ability is turned by this property, so it has to be set before the
    // use.
    void face(int direction) { user->setProperty(C::ORIENTATION, direction, EFFECTIVE); }

    HexCreature* user = nullptr;
};

TEST_F(TerrorAbilityTest, DefinitionKeysOfTerrorTauntAndTargetTerror) {
    // The second TILE has spaces around its numbers to show that they are tolerated; repeated TILE
    // lines add up in the order written.
    const Definition terror("    TYPE: TERROR\n    TILE: 1,-2\n    TILE:  0 , 1 \n    STATUS_ICON: skeleton.png\n");
    ASSERT_EQ(terror.error, "");
    auto area = terror.make<TerrorAbility>(&world);
    EXPECT_EQ(area->getArea(), (std::vector<HexCoord2d>{{1, -2}, {0, 1}}));
    EXPECT_EQ(area->getDuration(), 200u);
    EXPECT_EQ(area->getStatusIconId(), SpriteManager::getInstance()->getImageId("skeleton.png"));
    EXPECT_EQ(area->getTargetType(), HexAbility::TARGET_SELF);
    // A cell needs exactly two numbers, so one and three are both rejected.
    for (const char* bad : {"1", "1,2,3"}) {
        EXPECT_NE(Definition(std::string("    TYPE: TAUNT\n    TILE: ") + bad + "\n")
                      .error.find("Error. Wrong number of parameters for TILE."),
                  std::string::npos)
            << bad;
    }
    EXPECT_NE(Definition("    TYPE: TAUNT\n    TILE: 1,x\n").error, "");
    auto taunt = Definition("    TYPE: TAUNT\n").make<TauntAbility>(&world);
    EXPECT_TRUE(taunt->getArea().empty());
    EXPECT_EQ(taunt->getCooldown(), 200u);

    const Definition targeted("    TYPE: TARGET_TERROR\n    MAX_RANGE: 3\n    PRE_EFFECT: warning_glow\n");
    auto single = targeted.make<TargetTerrorAbility>(&world);
    EXPECT_EQ(single->getDuration(), 200u);
    EXPECT_EQ(single->getRange(), 3);
    EXPECT_EQ(single->getPreEffectId(), effect("warning_glow"));
    EXPECT_EQ(single->getTargetType(), HexAbility::TARGET_CREATURE);
    // An area terror is fixed to its user, so TARGET_TYPE is not one of its keys, not even with
    // the value it already has.
    EXPECT_NE(Definition("    TYPE: TERROR\n    TARGET_TYPE: TARGET_SELF\n").error.find("unknown property"),
              std::string::npos);
}

TEST_F(TerrorAbilityTest, TerrorMarksTheCreatureAndHandsItAFleeBrainUntilTheEnd) {
    addCreature(2732, HexCoord(6, 7, 1));
    HexTerrorEffects terrors(&world);
    terrors.terrify(USER, 2732, 100, ICON);
    ASSERT_TRUE(terrors.isTerrified(2732));
    // This reference is used again after the second terrify, which works because that call updates
    // the existing entry instead of replacing it.
    const HexTerrorEffects::TerrorEffect& terror = terrors.getTerrors().at(2732);
    const C::StatEffect mark = world.getCreature(2732)->getEffects().at(terror.statEffectId);
    EXPECT_EQ(mark.type, C::STAT_ICON);
    EXPECT_EQ(mark.iconId, ICON);
    EXPECT_EQ(mark.startTick, now());
    EXPECT_EQ(mark.endTick, now() + 100);
    EXPECT_EQ(world.getStatusEffectDescriptionManager()->getDescription(terror.statEffectId), "You are terrified");
    // Fleeing is the brain's sole behavior, so nothing else competes with it while the terror
    // lasts.
    ASSERT_EQ(terror.brain->getAllBehaviors().size(), 1u);
    auto* flee = dynamic_cast<BehaviorFleeFromFixedTarget*>(terror.brain->getAllBehaviors().begin()->second.get());
    ASSERT_NE(flee, nullptr);
    EXPECT_EQ(flee->getFleeFrom(), USER);
    // Kept to compare identity later: a renewed terror must not build a second brain.
    const HexCreatureBrain* firstBrain = terror.brain.get();

    // Terrified again: the same brain, a later end.
    runTick(now() + 50);
    terrors.terrify(2733, 2732, 100, ICON);
    EXPECT_EQ(terrors.getTerrors().at(2732).brain.get(), firstBrain);
    // The new end counts from the second call, so the terror lasts 150 ticks in all rather than
    // 100.
    const uint32_t end = now() + 100;
    EXPECT_EQ(world.getCreature(2732)->getEffects().at(terror.statEffectId).endTick, end);
    // Copied now because the entry, and with it the reference, is gone once the terror ends, while
    // the id is still needed to check the cleanup.
    const uint64_t markId = terror.statEffectId;
    // Still terrified one tick before the end and free on the end tick itself.
    runUntil(end - 1);
    EXPECT_TRUE(terrors.isTerrified(2732));
    runTick(end);
    EXPECT_FALSE(terrors.isTerrified(2732));
    EXPECT_EQ(world.getCreature(2732)->getEffects().count(markId), 0u);
    EXPECT_EQ(world.getStatusEffectDescriptionManager()->getDescription(markId), "");
}

TEST_F(TerrorAbilityTest, AreaTurnsWithTheFacingAndSparesTheUser) {
    // Offset (0, 1) points along the facing; (0, 0) is the user's own cell.
    struct Case {
        int facing;
        HexCoord victim;
    };
    // The user stands at (6, 6), and the victims take its six neighbouring cells. Facing 2 leaves
    // the offset as written: (0, 1) gives (6, 7). Facing 1 turns it into (1, 0), giving (7, 6),
    // and facing 0 into (1, -1), giving (7, 5).
    const std::vector<Case> cases = {{2, {6, 7, 1}}, {0, {7, 5, 1}}, {1, {7, 6, 1}},
                                     {3, {5, 7, 1}}, {4, {5, 6, 1}}, {5, {6, 5, 1}}};
    uint64_t id = 2740;
    for (const Case& c : cases) {
        // A new ability per case, so isTerrifying answers for this facing alone and not for
        // victims of earlier ones.
        auto* terror = add(std::make_unique<TerrorAbility>(&world, 1, HexAbility::TARGET_SELF,
                                                           HexAbility::ALL_GROUPS, 0, 0, 0, ICON, 100,
                                                           std::vector<HexCoord2d>{{0, 0}, {0, 1}}));
        addCreature(++id, c.victim);
        face(c.facing);
        // Created inside the loop, so it counts the effects of this one use.
        EventRecorder effects({E::TRIGGER_EFFECT_EVENT});
        use(terror);
        EXPECT_TRUE(terror->isTerrifying(id)) << "facing " << c.facing;
        EXPECT_FALSE(terror->isTerrifying(USER));
        // One effect per cell, also on empty cells and for effect id 0.
        EXPECT_EQ(effects.take().size(), 2u);
        world.getCreature(id)->setPos(HexCoord(15, 15, 1)); // out of the way of the next case
    }
}

TEST_F(TerrorAbilityTest, TerrorWhileWalkingCentresOnTheStepsEnd) {
    auto* terror = add(std::make_unique<TerrorAbility>(&world, 1, HexAbility::TARGET_SELF, HexAbility::ALL_GROUPS, 0,
                                                       0, 0, ICON, 100, std::vector<HexCoord2d>{{0, 1}}));
    // The creature at (6, 8) is one cell beyond the step's end, the one at (6, 7) one cell beyond
    // its start. Centred on the end (6, 7), the offset (0, 1) reaches the first; centred on the
    // start (6, 6), it would reach the second.
    addCreature(2751, HexCoord(6, 8, 1));
    addCreature(2752, HexCoord(6, 7, 1));
    face(2);
    user->startMove(HexCoord(6, 7, 1), 100);
    drain();
    // Makes sure that the user really is walking; otherwise the test would say nothing about
    // movement.
    ASSERT_EQ(value(user, C::MOVE_STATE), 1);
    use(terror);
    EXPECT_TRUE(terror->isTerrifying(2751));
    EXPECT_FALSE(terror->isTerrifying(2752));
}

TEST_F(TerrorAbilityTest, TauntTurnsEveryoneInTheAreaOnTheUser) {
    auto* taunt = add(std::make_unique<TauntAbility>(&world, 1, HexAbility::TARGET_SELF, HexAbility::ALL_GROUPS, 0, 0,
                                                     effect("dust_puff"),
                                                     std::vector<HexCoord2d>{{0, 1}, {1, 0}, {0, 0}}));
    HexCreature* foe = addCreature(2761, HexCoord(7, 5, 1));   // where (1, 0) lands for facing 1
    HexCreature* other = addCreature(2762, HexCoord(6, 9, 1)); // outside
    // The foe starts with another target, so the taunt has something to change.
    foe->setTarget(other->getId());
    drain();
    face(1); // (0, 1) -> (1, 0); (1, 0) -> (1, -1)
    // Recording starts after the foe's first target was set and drained, so that change is not
    // among the events.
    EventRecorder events({E::TRIGGER_EFFECT_EVENT, E::TARGET_SET_EVENT});
    use(taunt);
    EXPECT_EQ(foe->getTarget(), USER);
    EXPECT_EQ(other->getTarget(), 0u);
    // The user's own cell belongs to the pattern and still gets an effect, but the user is not
    // made to target itself.
    EXPECT_EQ(user->getTarget(), 0u);
    // One effect per cell, the target change as the cell with the foe comes.
    EXPECT_EQ(events.takeTypes(), (std::vector<E::EventType>{E::TRIGGER_EFFECT_EVENT, E::TARGET_SET_EVENT,
                                                             E::TRIGGER_EFFECT_EVENT, E::TRIGGER_EFFECT_EVENT}));
    // Already taunted: no change, so no announcement.
    use(taunt);
    EXPECT_EQ(events.takeTypes(), (std::vector<E::EventType>(3, E::TRIGGER_EFFECT_EVENT)));
    // No area: nothing at all.
    auto* empty = add(std::make_unique<TauntAbility>(&world, 1, HexAbility::TARGET_SELF, HexAbility::ALL_GROUPS, 0, 0,
                                                     0, std::vector<HexCoord2d>{}));
    use(empty);
    EXPECT_TRUE(events.take().empty());
}

TEST_F(TerrorAbilityTest, TargetTerrorChecksWarnsThenTerrifies) {
    InfoMessages messages;
    HexCreature* victim = addCreature(2771, HexCoord(6, 9, 1));
    auto* terror = add(std::make_unique<TargetTerrorAbility>(&world, 1, HexAbility::TARGET_CREATURE,
                                                             HexAbility::ALL_GROUPS, 0, 0, 0, effect("warning_glow"),
                                                             effect("flying_stone"), ICON, 200, 4));
    // Three ways to have no valid target: none given, the user itself, and an id that belongs to
    // no creature.
    EXPECT_EQ(terror->canExecute(USER, {}, HexFace::Face(6), 0), HexAbility::INVALID_TARGET_CREATURE);
    EXPECT_EQ(terror->canExecute(USER, {}, HexFace::Face(6), USER), HexAbility::INVALID_TARGET_CREATURE);
    EXPECT_EQ(terror->canExecute(USER, {}, HexFace::Face(6), 9999), HexAbility::INVALID_TARGET_CREATURE);
    // Five cells away with a range of 4: the target is valid but too far. It is moved back to
    // three cells for the uses below.
    victim->setPos(HexCoord(6, 11, 1));
    EXPECT_EQ(terror->canExecute(USER, {}, HexFace::Face(6), 2771), HexAbility::CANNOT_REACH);
    victim->setPos(HexCoord(6, 9, 1));

    // Three cells at 8 ticks each make 24 ticks of flight; the warning then holds the terror back
    // for another 30.
    const uint32_t landing = now() + 3 * 8;
    use(terror, 2771);
    use(terror, 2771); // the later landing replaces the earlier one
    runUntil(landing + 29);
    EXPECT_FALSE(terror->isTerrifying(2771));
    // Flight and warning are one pending step per victim, which is still open on the last tick
    // before the terror.
    EXPECT_TRUE(terror->hasPendingStep(2771));
    runTick(landing + 30);
    EXPECT_TRUE(terror->isTerrifying(2771));
    EXPECT_FALSE(terror->hasPendingStep(2771));

    // Without projectile and warning the terror starts within the use.
    addCreature(2772, HexCoord(6, 8, 1));
    auto* quick = add(std::make_unique<TargetTerrorAbility>(&world, 1, HexAbility::TARGET_CREATURE,
                                                            HexAbility::ALL_GROUPS, 0, 0, 0, 0, 0, ICON, 200, 4));
    use(quick, 2772);
    EXPECT_TRUE(quick->isTerrifying(2772));
    // A target that dies in flight is left alone.
    addCreature(2773, HexCoord(7, 8, 1));
    use(terror, 2773);
    // The flight of 24 ticks has not ended yet. The 60 ticks that follow cover flight and warning,
    // 24 + 30 = 54, so a terror that ignored the death would have started by then.
    world.getCreature(2773)->setProperty(C::ALIVE, 0, EFFECTIVE);
    runUntil(now() + 60);
    EXPECT_FALSE(terror->isTerrifying(2773));
    // The waiting step is dropped too, so nothing is left over for a victim that died.
    EXPECT_FALSE(terror->hasPendingStep(2773));
}

} // namespace
