// The target resolver: which of an item's aimed abilities fits what the
// pointer is on (strict pass on the preferred lists, then relaxed, creature
// before item before ground), the "Invalid target" answer, the crosshair
// release, and where a thrown ability meets a moving creature.
#include "graphics/actions/HexAbilityTargetResolver.h"

#include "ActionWorldFixture.h"
#include "terrain/HexTileListLibrary.h"

namespace {

using action_world::UseRequest;
using flat_world::EventRecorder;

// Checks how a target is chosen by feeding candidate ability ids into the resolver's static
// functions and comparing the events that come out. Each fixture test starts with a player, a
// second creature two tiles away, one creature-aimed ability and one ground-aimed ability. The
// selection tests start an event recorder, call resolve(), then take the recorded events, so the
// recorder must exist before the call. The prediction tests skip the events and look at returned
// values alone.
class HexAbilityTargetResolverTest : public action_world::ActionWorldTest {
protected:
    void SetUp() override {
        action_world::ActionWorldTest::SetUp();
        player = addPlayer(PLAYER, HexCoord(5, 5, 1));
        wolf = addCreature(OTHER, HexCoord(7, 5, 1));
        throwAt = makeAbility("stone_throw");    // aimed at a creature
        buildOn = makeAbility("build_scaffolding"); // aimed at the ground
        // The tests tell the two abilities apart by target type alone, so a change in the ability
        // data stops here; a fatal failure in SetUp keeps the test body from running.
        ASSERT_EQ(throwAt->getTargetType(), HexAbility::TARGET_CREATURE);
        ASSERT_EQ(buildOn->getTargetType(), HexAbility::TARGET_GROUND);
    }
    // Takes the candidates by value because the resolver is expected to empty the list it is
    // given. A selected id of 0 stands for no creature. The 77 is the requester id, which must
    // come back in the cursor event.
    void resolve(std::vector<uint64_t> candidates, uint64_t selected, const HexCoord& tile) {
        HexAbilityTargetResolver::executeTargetSelection(&world, candidates, PLAYER, selected, 0, 0, tile,
                                                         HexFace::FACE_TOP, 77);
        EXPECT_TRUE(candidates.empty());
        drain();
    }
    // Id 0 is what the tests pass to clear a preferred list, so an unknown name would quietly turn
    // a list test into one without a list.
    static uint64_t tileList(const std::string& name) {
        const uint64_t id = HexTileListLibrary::getInstance()->getTileListId(name);
        EXPECT_NE(id, 0u) << name;
        return id;
    }

    HexCreature* player = nullptr;
    HexCreature* wolf = nullptr;
    HexAbility* throwAt = nullptr;
    HexAbility* buildOn = nullptr;
    const HexCoord grass{6, 6, 1};
};

TEST_F(HexAbilityTargetResolverTest, CreatureAbilitiesComeFirstUnlessAPreferredListFitsInTheStrictPass) {
    EventRecorder recorder({HexEvent::ABILITY_USE_REQUEST_EVENT, HexEvent::CURSOR_UPDATE_EVENT});
    // Both orders are tried because the creature ability must win by its kind, not by its place in
    // the list.
    for (const auto& order : {std::vector<uint64_t>{throwAt->getId(), buildOn->getId()},
                              std::vector<uint64_t>{buildOn->getId(), throwAt->getId()}}) {
        resolve(order, OTHER, grass);
        const auto entries = recorder.take();
        ASSERT_EQ(entries.size(), 2u);
        // A request aimed at a creature carries a default coordinate and the creature's id; one
        // aimed at the ground carries the tile and 0 as the creature.
        EXPECT_EQ(action_world::useRequestOf(*entries[0].event),
                  (UseRequest{PLAYER, throwAt->getId(), HexCoord(), 6, OTHER}));
        EXPECT_EQ(entries[1].type, HexEvent::CURSOR_UPDATE_EVENT);
        EXPECT_EQ(entries[1].event->getValue<int32_t>(HexEvent::CURSOR_TYPE), 0);
        EXPECT_EQ(entries[1].event->getValue<uint64_t>(HexEvent::REQUESTER_ID), 77u);
    }

    // The ground ability now wins although it comes second and a creature is selected.
    buildOn->setPreferredTargetList(tileList("soil")); // grass is soil
    resolve({throwAt->getId(), buildOn->getId()}, OTHER, grass);
    EXPECT_EQ(takeUseRequests(recorder), (std::vector<UseRequest>{{PLAYER, buildOn->getId(), grass, 6, 0}}));

    buildOn->setPreferredTargetList(0);
    resolve({throwAt->getId(), buildOn->getId()}, 0, grass);
    EXPECT_EQ(takeUseRequests(recorder), (std::vector<UseRequest>{{PLAYER, buildOn->getId(), grass, 6, 0}}))
        << "no creature selected: the ground ability on the pointed tile";
}

TEST_F(HexAbilityTargetResolverTest, NothingFitsGivesInvalidTargetAndReleasesTheCrosshair) {
    EventRecorder recorder({HexEvent::ABILITY_USE_REQUEST_EVENT, HexEvent::CURSOR_UPDATE_EVENT});
    ability_world::InfoMessages messages;
    // A creature ability with no creature selected and an empty list must end alike: a cursor
    // update, no use request and one message.
    for (const auto& candidates : {std::vector<uint64_t>{throwAt->getId()}, std::vector<uint64_t>{}}) {
        resolve(candidates, 0, grass);
        EXPECT_EQ(recorder.takeTypes(), std::vector<HexEvent::EventType>{HexEvent::CURSOR_UPDATE_EVENT});
        EXPECT_EQ(messages.take(), std::vector<ability_world::Message>{ability_world::refusal(PLAYER, "Invalid target")});
    }
}

TEST_F(HexAbilityTargetResolverTest, TheRelaxedPassTakesTheFirstGroundAbilityWhenNoListFits) {
    HexAbility* walled = makeAbility("build_scaffolding");
    walled->setPreferredTargetList(tileList("walls")); // the pointer is on grass
    EventRecorder recorder({HexEvent::ABILITY_USE_REQUEST_EVENT});
    // Neither ability passes strictly: one list lacks grass, and having no list is not a strict
    // match. The relaxed pass then goes by candidate order, so the walled one wins.
    resolve({walled->getId(), buildOn->getId()}, 0, grass);
    EXPECT_EQ(takeUseRequests(recorder), (std::vector<UseRequest>{{PLAYER, walled->getId(), grass, 6, 0}}));
}

TEST(HexAbilityTargetResolverArithmeticTest, TheThrowMeetsTheDestinationFromTheMiddleOfTheStep) {
    // A step from tick 100 to 140 has its middle at 120; the throw takes 15.
    EXPECT_FALSE(HexAbilityTargetResolver::landsAfterStepMiddle(104, 15, 100, 140));
    // 104 + 15 = 119 falls short of 120, while 105 + 15 = 120 reaches it, so landing exactly on
    // the middle counts as after.
    EXPECT_TRUE(HexAbilityTargetResolver::landsAfterStepMiddle(105, 15, 100, 140));
    EXPECT_TRUE(HexAbilityTargetResolver::landsAfterStepMiddle(130, 0, 100, 141)) << "the halving rounds down";
}

TEST_F(HexAbilityTargetResolverTest, AThrownAbilityAimsAtAMovingCreaturesDestinationOnlyAfterTheMiddle) {
    const uint64_t fireBomb = HexAbilityLibrary::getInstance()->getAbilityId("fire_bomb");
    const uint64_t stoneThrow = throwAt->getTypeId();
    // Without throw timing the fire bomb would aim at the current tile even in the short step
    // below.
    ASSERT_TRUE(HexAbilityLibrary::getInstance()->getAbilityThrowTiming(fireBomb).has_value());
    const HexCoord from(7, 5, 1);
    const HexCoord to(8, 5, 1);
    auto predict = [&](uint64_t type) { return HexAbilityTargetResolver::getPredictedCreaturePos(&world, PLAYER, type, OTHER); };

    EXPECT_EQ(predict(fireBomb), from) << "standing still";
    // The middle of this step is 2000 ticks away.
    wolf->setMove(from, to, now(), now() + 4000);
    wolf->setProperty(HexCreature::MOVE_STATE, 1, flat_world::EFFECTIVE);
    EXPECT_EQ(predict(fireBomb), from) << "lands long before the middle of a slow step";
    EXPECT_EQ(predict(stoneThrow), from) << "an ability without throw timing aims at the current tile";
    // The step began 2 ticks ago and ends in 2, so its middle is now and a throw of any length
    // lands at or after it.
    wolf->setMove(from, to, now() - 2, now() + 2);
    wolf->setProperty(HexCreature::MOVE_STATE, 1, flat_world::EFFECTIVE);
    EXPECT_EQ(predict(fireBomb), to) << "lands after the middle of a short step";
}

} // namespace
