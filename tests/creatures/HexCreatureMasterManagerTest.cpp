/*
 * Checks the links between masters and followers: who follows whom, what a link costs the master,
 * which brain the follower runs and when the link ends. enslaveCreature makes a link and, if it
 * costs mana, puts effects on the master, not on the follower. releaseSlave, a death or too much
 * blocked mana ends it. Changes are announced through queued events, so a test has to drain the
 * queue before it looks at what an event caused. A client makes no such decisions and follows the
 * announcements.
 */
#include "creatures/HexCreatureMasterManager.h"

#include "HexStringLibrary.h"
#include "WorldFixture.h"
#include "cities/HexCityInhabitantTracker.h"
#include "creatures/HexCreatureAllegiance.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;
using Costs = HexCreatureMasterManager::ManaCosts;

// The position in the array is the mana colour: the tests below show 0 as blue, 1 as red, 2 as
// brown and 4 as black.
constexpr Costs NO_COST = {0, 0, 0, 0, 0};
constexpr Costs RED_2 = {0, 2, 0, 0, 0};

class HexCreatureMasterManagerTest : public WorldFixture {
protected:
    // Creatures 5001 to 5006 start without masters. Draining dispatches whatever their creation
    // queued, so it cannot mix with the events of a test.
    void SetUp() override {
        WorldFixture::SetUp();
        for (uint64_t id = 5001; id <= 5006; ++id) addCreature(id);
        drain();
    }

    HexCreatureMasterManager& masters() { return *world.getControlCreatureManager(); }
    HexCreature* creature(uint64_t id) { return world.getCreature(id); }
    int32_t brain(uint64_t id) { return creature(id)->getProperty(HexCreature::BRAIN, EFFECTIVE); }
    // The text is empty once an effect has been removed, which shows that its description went
    // with it.
    std::string description(uint64_t effectId) {
        return world.getStatusEffectDescriptionManager()->getDescription(effectId);
    }

    // Enslaves quietly (changing brains prints the brain library's errors).
    void enslave(uint64_t master, uint64_t follower, uint64_t brainType, const Costs& costs, uint64_t icon = 0) {
        // gtest allows one capture at a time, so neither this helper nor drainQuietly() may be
        // called inside another capture.
        testing::internal::CaptureStdout();
        masters().enslaveCreature(master, follower, brainType, costs, icon);
        testing::internal::GetCapturedStdout();
    }
    // Dispatches quietly.
    void drainQuietly() {
        testing::internal::CaptureStdout();
        drain();
        testing::internal::GetCapturedStdout();
    }

    // (follower, new master) of every CREATURE_MASTER_CHANGED_EVENT so far.
    std::vector<std::pair<uint64_t, uint64_t>> changes() {
        // A new master of 0 means that the follower was set free.
        std::vector<std::pair<uint64_t, uint64_t>> result;
        for (const auto& event : *changeLog) {
            result.emplace_back(event->getValue<uint64_t>(HexEvent::CREATURE_ID),
                                event->getValue<uint64_t>(HexEvent::TARGET_ID));
        }
        return result;
    }
    // Collecting starts here, so links made and drained earlier are not in the log. changes()
    // dereferences the pointer set here, so a test has to call this first.
    void watchChanges() { changeLog = &collect(HexEvent::CREATURE_MASTER_CHANGED_EVENT); }

    std::vector<std::unique_ptr<HexEvent>>* changeLog = nullptr;
};

}  // namespace

// The links form a tree: 5001 leads 5002, 5002 leads 5003 and 5004, and 5004 leads 5005. getSlaves
// stops at the direct followers, getAllSlaves goes down the whole tree and getTopMaster climbs it.
// A creature without a master is its own top.
TEST_F(HexCreatureMasterManagerTest, TopMastersChainsCyclesAndAllSlaves) {
    EXPECT_EQ(masters().getTopMaster(5001), 5001u);
    enslave(5001, 5002, 0, NO_COST);
    enslave(5002, 5003, 0, NO_COST);
    enslave(5002, 5004, 0, NO_COST);
    enslave(5004, 5005, 0, NO_COST);
    EXPECT_EQ(masters().getMaster(5003), 5002u);
    EXPECT_EQ(masters().getTopMaster(5005), 5001u);
    EXPECT_EQ(masters().getSlaves(5002), (std::set<uint64_t>{5003, 5004}));
    EXPECT_TRUE(masters().getSlaves(5003).empty());
    EXPECT_EQ(masters().getAllSlaves(5001), (std::set<uint64_t>{5002, 5003, 5004, 5005}));
    EXPECT_EQ(masters().getAllSlaves(5004), (std::set<uint64_t>{5005}));

    // A cycle of two (only a saved game could bring one) has no top.
    masters().restoreEnslavement(5006, 5001, 0, NO_COST, 0);
    masters().restoreEnslavement(5001, 5006, 0, NO_COST, 0);
    // 5001 and 5006 now lead each other. 5005 climbs over 5004 and 5002 to 5001 and enters the
    // loop without reaching a creature that has no master, so the climb has to notice the repeat
    // and answers 0.
    EXPECT_EQ(masters().getTopMaster(5001), 0u);
    EXPECT_EQ(masters().getTopMaster(5005), 0u);
    std::set<uint64_t> all = masters().getAllSlaves(5001);
    EXPECT_EQ(all.count(5001), 0u);  // never the creature itself
    EXPECT_EQ(all.count(5006), 1u);

    // A creature cannot follow itself.
    enslave(5003, 5003, 0, NO_COST);
    // The refused request leaves the existing link to 5002 as it was and does not end it first.
    EXPECT_EQ(masters().getMaster(5003), 5002u);
}

TEST_F(HexCreatureMasterManagerTest, EnslavingAgainByTheSameMasterChangesNothing) {
    watchChanges();
    enslave(5001, 5002, 7, RED_2, 99);
    drainQuietly();
    std::vector<uint64_t> effects = masters().getControlEffects(5002);
    // Brain, costs and icon all differ from the first call, so taking over one of them would show
    // in the checks below.
    enslave(5001, 5002, 8, {5, 5, 5, 5, 5}, 98);
    drainQuietly();
    EXPECT_EQ(masters().getControlEffects(5002), effects);
    EXPECT_EQ(masters().getAllControlManaCosts().at(5002), RED_2);
    EXPECT_EQ(brain(5002), 7);
    // Two calls but one announcement: the repeated request posts no event.
    EXPECT_EQ(changes(), (std::vector<std::pair<uint64_t, uint64_t>>{{5002, 5001}}));
}

// The brain from before the first link is what a release restores. The follower starts with 3, the
// first master sets 7, the second asks for 8 but 7 stays, and the release brings back 3, not 7.
TEST_F(HexCreatureMasterManagerTest, MovingToASecondMasterMovesTheEffectsAndKeepsTheBrains) {
    creature(5003)->setProperty(HexCreature::BRAIN, 3, EFFECTIVE);
    enslave(5001, 5003, 7, RED_2, 99);
    uint64_t firstEffect = masters().getControlEffects(5003).at(0);
    EXPECT_EQ(creature(5001)->getEffects().count(firstEffect), 1u);

    enslave(5002, 5003, 8, {0, 0, 4, 0, 0}, 77);
    // The first master gets rid of the effect and of its description, so it no longer pays. The
    // second master receives a new effect with its own cost and icon.
    EXPECT_EQ(creature(5001)->getEffects().count(firstEffect), 0u);
    EXPECT_EQ(description(firstEffect), "");
    ASSERT_EQ(masters().getControlEffects(5003).size(), 1u);
    uint64_t secondEffect = masters().getControlEffects(5003).at(0);
    // This reference points into the second master's effects, so it must not be used after
    // releaseSlave below has removed the effect.
    const HexCreature::StatEffect& effect = creature(5002)->getEffects().find(secondEffect)->second;
    EXPECT_EQ(effect.property, HexCreature::BLOCKED_BROWN_MANA);
    EXPECT_EQ(effect.value, 4);
    EXPECT_EQ(effect.iconId, 77u);
    EXPECT_EQ(brain(5003), 7);  // the first master's brain stays
    EXPECT_TRUE(masters().getSlaves(5001).empty());
    EXPECT_EQ(masters().getMaster(5003), 5002u);

    testing::internal::CaptureStdout();
    masters().releaseSlave(5003);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(brain(5003), 3);  // the brain from before the first master
    EXPECT_TRUE(creature(5002)->getEffects().empty());
    // Costs and icons are stored per follower and have to go together with the link.
    EXPECT_TRUE(masters().getAllControlManaCosts().empty());
    EXPECT_TRUE(masters().getAllControlIconIds().empty());
}

// A link shows its icon once, however many colours it costs. With one colour the cost effect
// carries it. With two, an extra effect of value 0 is added to carry it. With no cost there is no
// effect, and the icon is not shown.
TEST_F(HexCreatureMasterManagerTest, ControlEffectsShowOneIcon) {
    // No cost: a link without effects.
    enslave(5001, 5002, 0, NO_COST, 50);
    EXPECT_EQ(masters().getMaster(5002), 5001u);
    EXPECT_TRUE(masters().getControlEffects(5002).empty());
    EXPECT_TRUE(creature(5001)->getEffects().empty());

    // One colour: one effect carrying the icon.
    creature(5003)->setProperty(HexCreature::TYPE, 0, EFFECTIVE);
    enslave(5001, 5003, 0, RED_2, 51);
    ASSERT_EQ(masters().getControlEffects(5003).size(), 1u);
    uint64_t single = masters().getControlEffects(5003)[0];
    EXPECT_EQ(creature(5001)->getEffects().find(single)->second.iconId, 51u);
    // The text names the follower's type and the cost. 5003 was given type 0, whose name reads
    // "invalid".
    EXPECT_EQ(description(single), "Controlling invalid\n2 blocked red mana");

    // Blue and black: two effects without icon, then one of kind 4 with it.
    enslave(5001, 5004, 0, {3, 0, 0, 0, 1}, 52);
    const std::vector<uint64_t>& ids = masters().getControlEffects(5004);
    // ASSERT guards the indexing below. The ids come in the order of the cost array, blue before
    // black, with the icon carrier at the end.
    ASSERT_EQ(ids.size(), 3u);
    const auto& effects = creature(5001)->getEffects();
    EXPECT_EQ(effects.find(ids[0])->second.property, HexCreature::BLOCKED_BLUE_MANA);
    EXPECT_EQ(effects.find(ids[0])->second.value, 3);
    EXPECT_EQ(effects.find(ids[0])->second.iconId, 0u);
    EXPECT_EQ(effects.find(ids[1])->second.property, HexCreature::BLOCKED_BLACK_MANA);
    EXPECT_EQ(effects.find(ids[1])->second.iconId, 0u);
    EXPECT_EQ(static_cast<int>(effects.find(ids[2])->second.type), 4);
    EXPECT_EQ(effects.find(ids[2])->second.value, 0);
    EXPECT_EQ(effects.find(ids[2])->second.iconId, 52u);
    // The icon carrier lists the whole cost, while the black effect names just its own part.
    EXPECT_EQ(description(ids[2]), "Controlling invalid\n3 blocked blue mana\n1 blocked black mana");
    EXPECT_EQ(description(ids[1]), "Controlling invalid\n1 blocked black mana");
}

// The red costs are 2, 2 and 5 and the excess is 3. If 5004 comes first in the shuffle, its 5
// covers the excess alone. If a follower paying 2 comes first, 1 is still uncovered and the next
// one goes too. So there are four possible outcomes: 5004 alone or one of three pairs.
TEST_F(HexCreatureMasterManagerTest, OverloadFreesShuffledPayersUntilTheExcessIsCovered) {
    std::set<std::set<uint64_t>> outcomes;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        // Clears the links left over from the previous seed, so that each round starts from the
        // same four followers.
        for (uint64_t f : {5002, 5003, 5004, 5005}) masters().forgetSlave(f);
        enslave(5001, 5002, 0, RED_2);
        enslave(5001, 5003, 0, RED_2);
        enslave(5001, 5004, 0, {0, 5, 0, 0, 0});
        enslave(5001, 5005, 0, {9, 0, 0, 0, 0});  // pays no red: never chosen
        // Seeded right before the release, so that making the links cannot use up random numbers
        // in between and the outcome depends on the seed alone.
        HexRandom::seed(seed);
        testing::internal::CaptureStdout();
        // The 1 selects red, by its position in the costs, and the 3 is the amount to cover.
        masters().releaseSlavesForOverload(5001, 1, 3);
        testing::internal::GetCapturedStdout();
        std::set<uint64_t> freed;
        for (uint64_t f : {5002, 5003, 5004, 5005}) {
            if (masters().getMaster(f) == 0) freed.insert(f);
        }
        EXPECT_EQ(freed.count(5005), 0u);
        bool fiveAlone = freed == std::set<uint64_t>{5004};
        EXPECT_TRUE(fiveAlone || freed.size() == 2) << "seed " << seed;
        outcomes.insert(freed);
    }
    EXPECT_GE(outcomes.size(), 3u);  // the order really is shuffled

    // At least 5005 is still linked from the last round, since it pays no red and was not chosen.
    masters().releaseSlavesForOverload(5001, 1, 0);  // no excess frees nobody
    EXPECT_FALSE(masters().getSlaves(5001).empty());
}

// The link costs 8 black while 5001 is given a maximum of 5, so 3 are not covered and the one
// payer is let go. What starts the release is the constraint event for current black mana in the
// effective set, not the change of the properties.
TEST_F(HexCreatureMasterManagerTest, ConstraintEventOfBlockedManaReleasesFollowers) {
    enslave(5001, 5002, 0, {0, 0, 0, 0, 8});
    drainQuietly(); // the server's statistics take the control effect in first
    creature(5001)->setProperty(HexCreature::MAX_BLACK_MANA, 5, EFFECTIVE);
    creature(5001)->setProperty(HexCreature::BLOCKED_BLACK_MANA, 8, EFFECTIVE);
    // Base set and other properties are ignored.
    EventHandler::addEvent(HexEvent::makeCreaturePropertyConstraintEvent(5001, HexCreature::CURRENT_BLACK_MANA,
                                                                         HexCreature::BASE_PROPERTIES));
    EventHandler::addEvent(HexEvent::makeCreaturePropertyConstraintEvent(5001, HexCreature::CURRENT_HEALTH, EFFECTIVE));
    drainQuietly();
    // The mana is already overdrawn here, yet the two events before must not start a release.
    EXPECT_EQ(masters().getMaster(5002), 5001u);
    EventHandler::addEvent(HexEvent::makeCreaturePropertyConstraintEvent(5001, HexCreature::CURRENT_BLACK_MANA, EFFECTIVE));
    drainQuietly();
    EXPECT_EQ(masters().getMaster(5002), 0u);
}

// A dead follower is just dropped: its link and the master's effect go, but its brain stays at 9.
// When the master dies, the living follower is released in full and gets its own brain, 4, back.
TEST_F(HexCreatureMasterManagerTest, DeathReleasesFollowersAndDropsTheDeadFollower) {
    creature(5002)->setProperty(HexCreature::BRAIN, 4, EFFECTIVE);
    creature(5003)->setProperty(HexCreature::BRAIN, 6, EFFECTIVE);
    enslave(5001, 5002, 9, RED_2, 1);
    enslave(5001, 5003, 9, RED_2, 1);
    drainQuietly();
    // Started after the links were drained, so the log holds just the two releases.
    watchChanges();

    EventHandler::addEvent(HexEvent::makeDeathEvent(5003));  // a follower dies
    drainQuietly();
    EXPECT_EQ(masters().getMaster(5003), 0u);
    EXPECT_EQ(brain(5003), 9);  // no brain change for the dead
    // The effect for 5002 is the one left; the effect for the dead 5003 no longer blocks mana.
    EXPECT_EQ(creature(5001)->getEffects().size(), 1u);

    EventHandler::addEvent(HexEvent::makeDeathEvent(5001));  // the master dies
    drainQuietly();
    EXPECT_EQ(masters().getMaster(5002), 0u);
    EXPECT_EQ(brain(5002), 4);
    EXPECT_TRUE(creature(5001)->getEffects().empty());
    EXPECT_EQ(changes(), (std::vector<std::pair<uint64_t, uint64_t>>{{5003, 0}, {5002, 0}}));

    // Releasing or forgetting a creature without master posts nothing.
    masters().releaseSlave(5002);
    masters().forgetSlave(5002);
    drainQuietly();
    EXPECT_EQ(changes().size(), 2u);
}

// The links are made in the order 5004, 5002, 5003, so a release in order of insertion would be
// noticed. Only direct followers are set free: 5005 keeps 5003, which is now its top master.
TEST_F(HexCreatureMasterManagerTest, FollowersOfADeadMasterAreReleasedInAscendingIdOrder) {
    enslave(5001, 5004, 0, NO_COST);
    enslave(5001, 5002, 0, NO_COST);
    enslave(5001, 5003, 0, NO_COST);
    enslave(5003, 5005, 0, NO_COST);  // an indirect follower keeps its own master
    drainQuietly();
    watchChanges();
    EventHandler::addEvent(HexEvent::makeDeathEvent(5001));
    drainQuietly();
    EXPECT_EQ(changes(), (std::vector<std::pair<uint64_t, uint64_t>>{{5002, 0}, {5003, 0}, {5004, 0}}));
    EXPECT_EQ(masters().getMaster(5005), 5003u);
    EXPECT_EQ(masters().getTopMaster(5005), 5003u);
}

// A created event for a creature that has followers puts the control effects on it again, under
// new ids. The creature here still carries the old effect, so the old one has to be taken off;
// otherwise the 2 red would be blocked twice.
TEST_F(HexCreatureMasterManagerTest, RecreatedMasterCarriesItsControlEffectsAgain) {
    enslave(5001, 5002, 0, RED_2, 3);
    uint64_t before = masters().getControlEffects(5002).at(0);
    EventHandler::addEvent(HexEvent::makeCreatureCreatedEvent(5001));
    drainQuietly();
    ASSERT_EQ(masters().getControlEffects(5002).size(), 1u);
    uint64_t after = masters().getControlEffects(5002).at(0);
    EXPECT_NE(after, before);
    EXPECT_EQ(creature(5001)->getEffects().count(before), 0u);
    EXPECT_EQ(creature(5001)->getEffects().count(after), 1u);
}

// A rename needs the direct master, so 5001 cannot rename 5003 two steps below it. The name must
// have 1 to 64 characters and no control characters: 65 letters, a line break and the bell
// character are refused, 64 letters pass.
TEST_F(HexCreatureMasterManagerTest, OnlyTheDirectMasterRenamesWithAnAcceptableName) {
    enslave(5001, 5002, 0, NO_COST);
    enslave(5002, 5003, 0, NO_COST);
    auto nameOf = [this](uint64_t id) {
        return HexStringLibrary::getInstance()->getString(
            static_cast<uint64_t>(creature(id)->getProperty(HexCreature::NAME, EFFECTIVE)));
    };
    struct Case {
        uint64_t requester;
        uint64_t follower;
        std::string name;
        bool accepted;
    };
    // Both accepted names are for 5002 and Rex comes last, so the final name also shows that a
    // second rename replaces the first.
    const Case cases[] = {
        {5001, 5003, "Grandchild", false},       // not the direct master
        {0, 5002, "Nobody", false},
        {5003, 5002, "Upside down", false},
        {5001, 5002, "", false},
        {5001, 5002, std::string(65, 'a'), false},
        {5001, 5002, "Bad\nline", false},
        {5001, 5002, "Bell\x07", false},
        {5001, 5002, std::string(64, 'b'), true},
        {5001, 5002, "Rex", true},
    };
    for (const Case& c : cases) {
        // Asking and renaming have to agree on each case.
        EXPECT_EQ(masters().acceptsRename(c.requester, c.follower, c.name), c.accepted) << c.name;
        EXPECT_EQ(masters().renameSlave(c.requester, c.follower, c.name), c.accepted) << c.name;
    }
    EXPECT_EQ(nameOf(5002), "Rex");
    // The rename has to reach both property sets with the same string id.
    EXPECT_EQ(creature(5002)->getProperty(HexCreature::NAME, HexCreature::BASE_PROPERTIES),
              creature(5002)->getProperty(HexCreature::NAME, EFFECTIVE));
    EXPECT_EQ(creature(5003)->getProperty(HexCreature::NAME, EFFECTIVE), 0);

    // The same rule is reached through the event queue: 5002 asks and is the direct master of
    // 5003.
    EventHandler::addEvent(HexEvent::makeRenameCreatureRequestEvent(5002, 5003, "Pup"));
    drainQuietly();
    EXPECT_EQ(nameOf(5003), "Pup");
}

// No creature 4242 was added. The link is recorded all the same, but its effect must not land on
// the placeholder object that getInvalidCreature returns.
TEST_F(HexCreatureMasterManagerTest, AnUnknownMasterNeverCarriesEffects) {
    const HexCreature* placeholder = HexCreature::getInvalidCreature();
    enslave(4242, 5002, 0, RED_2, 1);
    EXPECT_EQ(masters().getMaster(5002), 4242u);
    EXPECT_TRUE(placeholder->getEffects().empty());
}

// Each creature is first replaced by its top master. If the first of the two then has a city, the
// city decides; if not, the types are compared. Only the first one's city is asked, so the answer
// can change when the two are swapped.
TEST_F(HexCreatureMasterManagerTest, FriendsByTopMasterThenFirstCityThenType) {
    HexCityInhabitantTracker* cities = world.getCityInhabitantTracker();
    ASSERT_NE(cities, nullptr);
    for (uint64_t id : {5001, 5002, 5003, 5004}) creature(id)->setProperty(HexCreature::TYPE, 1, EFFECTIVE);
    creature(5005)->setProperty(HexCreature::TYPE, 2, EFFECTIVE);
    creature(5006)->setProperty(HexCreature::TYPE, 2, EFFECTIVE);
    auto isFriend = [this](uint64_t a, uint64_t b) {
        return HexCreatureAllegiance::isFriend(&world, creature(a), creature(b));
    };

    // Same type, no masters, no cities: friends; other types: not.
    EXPECT_TRUE(isFriend(5001, 5002));
    EXPECT_FALSE(isFriend(5001, 5005));
    // A follower of type 2 sides with its type-1 master's kind.
    enslave(5001, 5006, 0, NO_COST);
    EXPECT_TRUE(isFriend(5006, 5001));
    EXPECT_TRUE(isFriend(5006, 5002));
    // Both have type 2 of their own, but 5006 counts as its master 5001 of type 1.
    EXPECT_FALSE(isFriend(5006, 5005));

    // The first creature's top master lives in a city: only the city counts.
    cities->addInhabitant(5003, 77, 0);
    EXPECT_FALSE(isFriend(5003, 5004));  // same type, but 5004 is not of city 77
    EXPECT_TRUE(isFriend(5004, 5003));   // 5004 has no city: the types decide
    cities->addInhabitant(5005, 77, 0);
    EXPECT_TRUE(isFriend(5003, 5005));   // other type, same city

    // A cycle counts each creature as itself.
    masters().restoreEnslavement(5001, 5002, 0, NO_COST, 0);
    // getTopMaster answers 0 for a cycle, which names no creature, so 5001 and 5002 are compared
    // by their own types.
    masters().restoreEnslavement(5002, 5001, 0, NO_COST, 0);
    EXPECT_TRUE(isFriend(5001, 5002));   // both type 1
    EXPECT_FALSE(isFriend(5001, 5005));
}

class HexCreatureMasterManagerClientTest : public WorldFixture {
protected:
    // The false makes the fixture build a client world, where the manager mirrors links and does
    // not decide about them.
    HexCreatureMasterManagerClientTest() : WorldFixture(false) {}
};

// No creatures are added here: the ids exist just as links. Each event gives the follower first
// and the master second. 7 moves from master 1 to 2 by one event without a release in between, so
// it has to leave the followers of 1 by itself.
TEST_F(HexCreatureMasterManagerClientTest, ClientMirrorsLinksFromEvents) {
    HexCreatureMasterManager& masters = *world.getControlCreatureManager();
    EventHandler::addEvent(HexEvent::makeCreatureMasterChangedEvent(7, 1));
    EventHandler::addEvent(HexEvent::makeCreatureMasterChangedEvent(8, 1));
    EventHandler::addEvent(HexEvent::makeCreatureMasterChangedEvent(7, 2));
    drain();
    EXPECT_EQ(masters.getMaster(7), 2u);
    EXPECT_EQ(masters.getSlaves(1), (std::set<uint64_t>{8}));
    EventHandler::addEvent(HexEvent::makeCreatureMasterChangedEvent(8, 0));
    drain();
    EXPECT_EQ(masters.getMaster(8), 0u);
    EXPECT_TRUE(masters.getSlaves(1).empty());
    // The announcements bring no costs, so a client knows the links but stores no mana costs for
    // them.
    EXPECT_TRUE(masters.getAllControlManaCosts().empty());
    // A client ignores deaths: the server's announcements carry the changes.
    EventHandler::addEvent(HexEvent::makeDeathEvent(2));
    drain();
    EXPECT_EQ(masters.getMaster(7), 2u);
}
