// The training scores a world keeps for its player's creature: the last ones
// announced for the controlled creature, none for any other, and none after
// control passes on until the new creature's arrive.
#include "control/HexTrainingScoreManager.h"

#include "FlatWorldFixture.h"

#include <gtest/gtest.h>

using namespace flat_world;

namespace {

using C = HexCreature;

class HexTrainingScoreManagerTest : public FlatWorldTest {
protected:
    // Only the first entry carries the given number and the rest are 0, which is enough for held()
    // to tell one announcement from another. The loop indexes both arrays, so order needs at least
    // as many properties as values has entries.
    static HexEvent::ExperienceStatScores scores(int32_t first) {
        HexEvent::ExperienceStatScores values{};
        const C::Property order[] = {C::MEELE_DICE_LEVEL,  C::MAX_BLUE_MANA,   C::MAX_HEALTH,     C::MAX_STAMINA,
                                     C::MAX_RED_MANA,      C::MAX_BROWN_MANA,  C::MAX_WHITE_MANA, C::MAX_BLACK_MANA,
                                     C::RANGED_DICE_LEVEL, C::SPELL_DICE_LEVEL};
        for (size_t i = 0; i < values.size(); ++i) values[i] = {order[i], i == 0 ? first : 0};
        return values;
    }
    // Draining right after queueing lets the expectation that follows see the event's effect.
    static void post(std::unique_ptr<HexEvent> event) {
        EventHandler::addEvent(std::move(event));
        drain();
    }
    // The first score the world holds for the creature; -1 when it holds none.
    int32_t held(uint64_t creatureId) const {
        const HexEvent::ExperienceStatScores* kept = world.getTrainingScoreManager()->getScores(creatureId);
        // A missing record has to differ from a score of 0, hence -1.
        return kept != nullptr ? (*kept)[0].score : -1;
    }
};

} // namespace

TEST_F(HexTrainingScoreManagerTest, KeepsTheLastScoresOfTheControlledCreatureOnly) {
    ASSERT_NE(world.getTrainingScoreManager(), nullptr);
    post(HexEvent::makeExperienceStatScoreEvent(1005, scores(3)));
    EXPECT_EQ(held(1005), -1) << "nothing is controlled yet";

    // The first argument tells whose control it is: 7 is a remote player, 0 this world's own.
    post(HexEvent::makeCreatureControlEvent(7, 1005));
    post(HexEvent::makeExperienceStatScoreEvent(1005, scores(4)));
    EXPECT_EQ(held(1005), -1) << "a remote player's creature is not this server's player's";

    // The scores 3 and 4 sent earlier were dropped, not saved up, so taking control starts with
    // nothing held.
    post(HexEvent::makeCreatureControlEvent(0, 1005));
    EXPECT_EQ(held(1005), -1) << "none announced since it is controlled";
    post(HexEvent::makeExperienceStatScoreEvent(1005, scores(5)));
    // Sent between two announcements for 1005, this one must neither replace the held scores nor
    // be kept beside them.
    post(HexEvent::makeExperienceStatScoreEvent(1006, scores(50)));
    post(HexEvent::makeExperienceStatScoreEvent(1005, scores(6)));
    EXPECT_EQ(held(1005), 6) << "the last of its own";
    EXPECT_EQ(held(1006), -1);
    EXPECT_EQ(held(0), -1);

    post(HexEvent::makeCreatureControlEvent(0, 1005));
    EXPECT_EQ(held(1005), 6) << "told its creature again, it keeps the scores";

    // A change to another creature discards the 6 held for 1005, unlike the repeated announcement
    // above.
    post(HexEvent::makeCreatureControlEvent(0, 1006));
    EXPECT_EQ(held(1005), -1);
    EXPECT_EQ(held(1006), -1) << "the new creature's scores have not come yet";
    post(HexEvent::makeExperienceStatScoreEvent(1006, scores(7)));
    EXPECT_EQ(held(1006), 7);

    post(HexEvent::makeCreatureControlEvent(0, 0));
    EXPECT_EQ(held(1006), -1) << "nothing controlled, nothing held";
}

TEST_F(HexTrainingScoreManagerTest, AShortScoreFieldLeavesTheHeldScores) {
    post(HexEvent::makeCreatureControlEvent(0, 1005));
    post(HexEvent::makeExperienceStatScoreEvent(1005, scores(5)));
    // Built field by field because the factory used elsewhere takes a complete set of scores.
    auto broken = std::make_unique<HexEvent>(HexEvent::EXPERIENCE_STAT_SCORE_EVENT);
    const uint64_t creature = 1005;
    // The id is that of the controlled creature, so the event cannot be passed over as another
    // creature's before its scores are read.
    broken->setField(HexEvent::CREATURE_ID, &creature, sizeof(creature));
    const uint8_t shortField[8] = {};
    broken->setField(HexEvent::EXPERIENCE_STAT_SCORES, shortField, sizeof(shortField));
    // Calling the manager directly, not through the queue, brings the exception straight to this
    // check. The 5 read afterwards shows that the failed read did not overwrite or clear what was
    // held.
    EXPECT_THROW(world.getTrainingScoreManager()->processStatScoreEvent(broken.get()), std::exception);
    EXPECT_EQ(held(1005), 5);
}
