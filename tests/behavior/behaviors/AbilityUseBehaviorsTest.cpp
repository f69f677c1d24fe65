// The behaviours that use the creature's abilities: a named ability whenever
// it can be used (on the combat target, on the cell ahead or on a named
// creature target), abilities at random moments, at random or through the
// smart handlers, and switchable abilities kept in a wanted state. They only
// post ABILITY_USE_REQUEST_EVENT; the ability manager does the rest.
#include "ActionBehaviorTestSupport.h"

#include "abilities/HexAbilityLibrary.h"
#include "behavior/behaviors/BehaviorToggleAbility.h"
#include "behavior/behaviors/BehaviorUseAbilitiesSmartly.h"
#include "behavior/behaviors/BehaviorUseAbility.h"
#include "behavior/behaviors/BehaviorUseAbilityOnCreature.h"
#include "behavior/behaviors/BehaviorUseRandomAbilities.h"

namespace {

using namespace action_test;

// Grants abilities to SELF and turns the recorded use requests into plain values. Each test starts
// past the first cooldown, so a granted ability can be used without waiting.
class AbilityUseBehaviorsTest : public ActionBehaviorTest {
protected:
    void SetUp() override {
        ActionBehaviorTest::SetUp();
        runTick(START_TICK + 2000); // past the first cooldown of fresh abilities
    }
    // The drain delivers the ability update before returning, so a behaviour that is already bound
    // has re-checked its ability by the time the caller looks at its score.
    HexAbility* grant(const std::string& name) {
        HexAbility* ability = makeAbility(name);
        self->addAbility(ability->getId());
        drain();
        return ability;
    }
    static uint64_t typeOf(const std::string& name) { return HexAbilityLibrary::getInstance()->getAbilityId(name); }
    // (ability, target, position) of every use request since the last call.
    struct Use {
        uint64_t ability;
        uint64_t target;
        HexCoord pos;
        // Memberwise equality lets the tests compare whole lists of uses, order included.
        bool operator==(const Use&) const = default;
    };
    // Taking the uses empties the recorder, so requests of other kinds recorded up to now are
    // dropped too. Each use must come from SELF with tile face 6; a mismatch is reported but the
    // use is still returned.
    std::vector<Use> takeUses() {
        std::vector<Use> uses;
        for (const Recorded& entry : takeRequests(E::ABILITY_USE_REQUEST_EVENT)) {
            EXPECT_EQ(entry.event->getValue<uint64_t>(E::CREATURE_ID), SELF);
            EXPECT_EQ(entry.event->getValue<int32_t>(E::TILE_FACE), 6);
            uses.push_back({entry.event->getValue<uint64_t>(E::ABILITY_ID), entry.event->getValue<uint64_t>(E::TARGET_ID),
                            entry.event->getValue<HexCoord>(E::TARGET_POS)});
        }
        return uses;
    }
};


TEST_F(AbilityUseBehaviorsTest, UseAbilityUsesTheFirstOfItsTypeThenWaitsForTheCooldown) {
    // Two abilities of one type make the choice visible: only the id of the first may turn up in
    // the requests.
    HexAbility* first = grant("minor_heal");
    grant("minor_heal");
    auto* use = adopt(std::make_unique<BehaviorUseAbility>(&world, typeOf("minor_heal")));
    EXPECT_EQ(use->getFoundAbility(), first->getId()) << "the first of the type in the creature's list";
    EXPECT_EQ(takeReports(), std::vector<int>{1}) << "usable at once";
    use->updateScore();
    EXPECT_TRUE(takeReports().empty()) << "two passing checks report once";

    // start() posts the request and the drain lets the ability manager execute it. The score falls
    // to -1 in the same drain, because the ability is now cooling down.
    use->start();
    drain();
    EXPECT_EQ(takeUses(), (std::vector<Use>{{first->getId(), 0, HexCoord()}}));
    EXPECT_EQ(takeReports(), std::vector<int>{-1});
    EXPECT_EQ(first->getLastUseTick(), now()) << "the ability manager executed it";
    use->stop();

    // 100 ticks later the re-check finds the cooldown (1000) running and
    // waits for what is left of it plus 100.
    const uint32_t used = now();
    runUntil(used + 100);
    EXPECT_EQ(use->getScore(), -1);
    // The cooldown is over at this tick, yet nothing is reported. The check at used + 100 found
    // 900 ticks left and set the next one 900 + 100 ticks later, at used + 1100.
    runUntil(used + 1000);
    EXPECT_TRUE(takeReports().empty());
    runUntil(used + 100 + 900 + 100);
    EXPECT_EQ(takeReports(), std::vector<int>{1});
    EXPECT_TRUE(takeUses().empty()) << "not running: only the score rises";
}

TEST_F(AbilityUseBehaviorsTest, UseAbilityWarnsOnceACheckFindsTheAbilityMissing) {
    // The behaviour is built before capturing starts, so the captured text holds only what binding
    // it to SELF prints.
    auto use = std::make_unique<BehaviorUseAbility>(&world, typeOf("minor_heal"));
    testing::internal::CaptureStdout();
    adopt(std::move(use));
    const std::string out = testing::internal::GetCapturedStdout();
    // Finding the text at position 0 makes this a prefix check; what follows "creature" is left
    // open.
    EXPECT_EQ(out.rfind("Warning. BehaviorUseAbility:160 Ability minor_heal not found on creature ", 0), 0u) << out;
    EXPECT_EQ(behavior->getScore(), -1);

    HexAbility* heal = grant("minor_heal"); // the ability update runs the check
    EXPECT_EQ(behavior->getScore(), 1);
    self->removeAbility(heal->getId());
    // Removing the ability only queues the update. The check and its warning come with the drain,
    // so capturing begins just before it.
    testing::internal::CaptureStdout();
    drain();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("not found on creature"), std::string::npos);
    EXPECT_EQ(behavior->getScore(), -1);
}

TEST_F(AbilityUseBehaviorsTest, GroundAbilitiesAimAtTheCellAheadAndCreatureAbilitiesAtTheTarget) {
    HexAbility* bomb = grant("fire_bomb");
    HexAbility* stone = grant("stone_throw");
    for (auto layer : {C::BASE_PROPERTIES, EFFECTIVE}) self->setProperty(C::ORIENTATION, 2, layer);
    // With orientation 2 the cell ahead of (8, 8, 1) is (8, 9, 1). A ground ability drops the
    // creature id 77 and aims at that cell; a creature ability keeps 77 and leaves the position at
    // its default. The id is passed through as given, as the test adds no creature 77.
    EXPECT_EQ(BehaviorUseAbility::aimOf(&world, SELF, bomb, 77), std::make_pair(HexCoord(8, 9, 1), uint64_t{0}));
    EXPECT_EQ(BehaviorUseAbility::aimOf(&world, SELF, stone, 77), std::make_pair(HexCoord(), uint64_t{77}));
    auto* use = adopt(std::make_unique<BehaviorUseAbility>(&world, typeOf("stone_throw")));
    use->start();
    drain();
    EXPECT_EQ(takeUses(), (std::vector<Use>{{stone->getId(), 0, HexCoord()}})) << "no combat target: target 0";
}

TEST_F(AbilityUseBehaviorsTest, UseAbilityOnCreatureFollowsTheLastAnnouncedCreature) {
    HexAbility* stone = grant("stone_throw");
    addCaster(4201, HexCoord(9, 8, 1));
    addCaster(4202, HexCoord(7, 8, 1));
    testing::internal::CaptureStdout();
    auto* use = adopt(std::make_unique<BehaviorUseAbilityOnCreature>(&world, typeOf("minor_heal"), nameId("foe")));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no target: no search, no warning";
    EXPECT_EQ(use->getScore(), -1);
    // The next behaviour is constructed before adopt replaces the held one, so without this reset
    // both would exist for a moment. The pointer in use is dangling until it is assigned again.
    behavior.reset();

    use = adopt(std::make_unique<BehaviorUseAbilityOnCreature>(&world, typeOf("stone_throw"), nameId("foe")));
    // The ability is looked up when a target is announced, so the found id appears only after this
    // event.
    post(E::makeCreatureTargetSetEvent(SELF, nameId("foe"), 4201));
    EXPECT_EQ(use->getTarget(), 4201u);
    EXPECT_EQ(use->getFoundAbility(), stone->getId());
    post(E::makeCreatureTargetSetEvent(SELF, nameId("other"), 4202));
    EXPECT_EQ(use->getTarget(), 4202u) << "every name counts; the last wins";
    use->start();
    drain();
    const std::vector<Use> uses = takeUses();
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0].target, 4202u);
    // Announcing creature 0 clears the target, and with it the found ability and the score.
    post(E::makeCreatureTargetSetEvent(SELF, nameId("foe"), 0));
    EXPECT_EQ(use->getFoundAbility(), 0u);
    EXPECT_EQ(use->getScore(), -1);
}

TEST_F(AbilityUseBehaviorsTest, RandomUseFiresAtRandomMomentsAtTheCombatTarget) {
    // A plain ability with an icon; the test world loads no sprites, so the
    // shipped ones have none.
    HexAbility* stone = addAbility(std::make_unique<HexAbility>(&world, typeOf("stone_throw"), HexAbility::TARGET_CREATURE,
                                                                HexAbility::NO_GROUP, 5, 0));
    self->addAbility(stone->getId());
    addCaster(4201, HexCoord(9, 8, 1));
    // The target is set and drained before the behaviour exists; the use request further down must
    // carry this id.
    self->setTarget(4201);
    drain();
    auto* random = adopt(std::make_unique<BehaviorUseRandomAbilities>(&world, 4));
    EXPECT_TRUE(takeReports().empty()) << "initialize reports nothing";
    runUntil(now() + 2);
    EXPECT_TRUE(takeReports().empty());
    runTick(now() + 1);
    EXPECT_EQ(takeReports(), std::vector<int>{1}) << "a maximum delay of 4 waits exactly 3 ticks";
    runUntil(now() + 3);
    EXPECT_TRUE(takeReports().empty()) << "score 1 stays while not started";
    random->start();
    drain();
    EXPECT_EQ(takeUses(), (std::vector<Use>{{stone->getId(), 4201, HexCoord()}}));
    EXPECT_EQ(takeReports(), std::vector<int>{-1});

    self->removeAbility(stone->getId());
    grant("stone_throw"); // no icon here: never picked
    // The direct call skips the random delay, so an empty list of uses means that no ability
    // qualified and not that the moment had yet to come.
    random->useRandomAbility();
    drain();
    EXPECT_TRUE(takeUses().empty());
}

TEST_F(AbilityUseBehaviorsTest, RandomUseWithATinyMaximumDelayStillWaitsATick) {
    // A maximum of 4 waits 3 ticks, so by the same pattern 1 would wait none. The report still
    // comes one tick later, and the next tick brings no second one.
    adopt(std::make_unique<BehaviorUseRandomAbilities>(&world, 1));
    runTick(now() + 1);
    EXPECT_EQ(takeReports(), std::vector<int>{1});
    runTick(now() + 1);
    EXPECT_TRUE(takeReports().empty());
}

TEST_F(AbilityUseBehaviorsTest, SmartUseCountsWhoIsNearAndOffersOnlyAbilitiesWithAHandler) {
    auto* smart = adopt(std::make_unique<BehaviorUseAbilitiesSmartly>(&world, 30));
    EXPECT_EQ(smart->getDebugDetail(), "last used: invalid\nnearby creatures: 0\nnearby items: 0\n");
    // The repeated id is stored once and SELF is left out, so three events leave one nearby
    // creature. The handlers are called directly, which is why 4201 need not exist in the world.
    for (uint64_t id : {uint64_t{4201}, uint64_t{4201}, uint64_t{SELF}}) {
        auto event = E::makeCreatureEnterProximityEvent(id);
        smart->processCreatureProximityEvent(event.get());
    }
    auto item = E::makeItemEnterProximityEvent(99);
    smart->processItemProximityEvent(item.get());
    EXPECT_EQ(smart->getNearbyCreatures(), std::set<uint64_t>{4201});
    EXPECT_EQ(smart->getDebugDetail(), "last used: invalid\nnearby creatures: 1\nnearby items: 1\n");

    const uint64_t inventory = giveInventory({HexContainer::GENERIC_SLOT});
    HexItem* apple = makeIn("apple", inventory, 0);
    HexAbility* heal = grant("minor_heal");
    // The order matters in this comparison: the creature's own abilities come first, followed by
    // those of carried items, in the item's order and only if they are usable from the inventory.
    std::vector<uint64_t> expected = {heal->getId()};
    for (uint64_t id : apple->getAbilities()) {
        if (world.getAbility(id)->isUsableFromInventory()) expected.push_back(id);
    }
    EXPECT_EQ(smart->getAvailableAbilities(), expected);

    // Hurt: the self-heal judge uses the heal.
    for (auto layer : {C::BASE_PROPERTIES, EFFECTIVE}) {
        self->setProperty(C::MAX_HEALTH, 100, layer);
        self->setProperty(C::CURRENT_HEALTH, 10, layer);
    }
    // The health changes are delivered before start(), so the choice is made with 10 of 100 health
    // already in effect.
    drain();
    smart->start();
    drain();
    const std::vector<Use> uses = takeUses();
    ASSERT_EQ(uses.size(), 1u);
    // The request names an ability by id while the behaviour remembers its type, so the id is
    // mapped to its type for the comparison.
    EXPECT_EQ(smart->getLastUsedType(), world.getAbility(uses[0].ability)->getTypeId());
}

TEST_F(AbilityUseBehaviorsTest, ToggleKeepsTheAbilityInTheWantedState) {
    // Of two equal abilities this behaviour follows the last, unlike BehaviorUseAbility, which
    // takes the first.
    HexAbility* earlier = grant("minor_heal");
    HexAbility* later = grant("minor_heal");
    auto* toggle = adopt(std::make_unique<BehaviorToggleAbility>(&world, typeOf("minor_heal"), 1));
    // The score is already 1 after binding, but it was set without a report, so a caller that
    // relies on reports alone would miss it.
    EXPECT_EQ(toggle->getScore(), 1) << "nothing reported yet: switch once";
    EXPECT_TRUE(takeReports().empty());
    EXPECT_EQ(toggle->getAbility(), later->getId()) << "the last of the type is followed";

    post(E::makeAbilityStateEvent(earlier->getId(), 1));
    EXPECT_TRUE(takeReports().empty()) << "the other one is not watched";
    // State 0 differs from the wanted 1, so the score rises. Starting then posts one use and
    // lowers the score at once, before a new state has been announced.
    post(E::makeAbilityStateEvent(later->getId(), 0));
    EXPECT_EQ(takeReports(), std::vector<int>{1});
    toggle->start();
    drain();
    EXPECT_EQ(takeUses(), (std::vector<Use>{{later->getId(), 0, HexCoord()}}));
    EXPECT_EQ(takeReports(), std::vector<int>{-1});
    // The reported state now equals the wanted one. The same report twice gives two scores of -1,
    // because repeats are not filtered out.
    post(E::makeAbilityStateEvent(later->getId(), 1));
    post(E::makeAbilityStateEvent(later->getId(), 1));
    EXPECT_EQ(takeReports(), (std::vector<int>{-1, -1})) << "every report is passed on";
    runUntil(now() + 100);
    EXPECT_EQ(takeReports(), std::vector<int>{-1}) << "the re-check after the use";
}

} // namespace
