#include "proximity/HexProximityDetector.h"

#include "FlatWorldFixture.h"
#include "events/EventSubscription.h"
#include "items/HexItem.h"
#include "pathfinding/HexPathThreader.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using flat_world::EFFECTIVE;

HexCoord at(int q, int r, int z = 1) { return HexCoord(q, r, z); }

// What a subscription heard: the event kind, the tick and the id or tile.
struct Heard {
    HexEvent::EventType type;
    uint32_t tick;
    uint64_t id;       // creature or item id; tile type for tile events
    HexCoord pos;      // tile events only
    bool operator==(const Heard&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Heard& h) {
    return out << "{" << static_cast<int>(h.type) << " tick " << h.tick << " id " << h.id << " " << h.pos.toStr()
               << "}";
}

class HexProximityDetectorThreadsTest : public flat_world::FlatWorldTest {
protected:
    HexProximityDetector* detector() { return world.getProximityDetector(); }

    // Lets the workers finish what the last changes queued, as the end of a server tick does.
    void settle() {
        drain();
        detector()->waitEmptyQueue();
    }
    void serverTick() {
        runTick(now() + 1);
        settle();
    }
    HexCreature* place(uint64_t id, const HexCoord& pos) {
        HexCreature* creature = addCreature(id, pos);
        settle();
        return creature;
    }
    void moveTo(HexCreature* creature, const HexCoord& pos) {
        world.setCreature(creature, pos);
        settle();
    }
    // A new item on the ground of a column.
    void placeItem(uint64_t id, const HexCoord2d& column) {
        world.addItem(std::make_unique<HexItem>(id));
        terrain->addItemToColumn(id, column);
        terrain->addItemToTile(at(column.q, column.r), id, -1);
    }

    // A creature watch that keeps the set of creatures it was told are within range.
    struct CrowdWatch {
        HexCreature* centre;
        int range;
        std::set<uint64_t> inside;
        int repeats = 0; // entries of a creature it held, and leavings of one it did not
        std::unique_ptr<EventSubscription> handle;
    };
    std::unique_ptr<CrowdWatch> watchCrowd(HexCreature* centre, int range) {
        auto watch = std::make_unique<CrowdWatch>();
        CrowdWatch* raw = watch.get();
        raw->centre = centre;
        raw->range = range;
        raw->handle = detector()->subscribeToCreatureProximityEvent(centre->getId(), range, [raw](HexEvent* event) {
            const uint64_t other = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
            if (event->getType() == HexEvent::CREATURE_ENTER_PROXIMITY_EVENT) {
                raw->repeats += raw->inside.insert(other).second ? 0 : 1;
            } else {
                raw->repeats += raw->inside.erase(other) == 1 ? 0 : 1;
            }
        });
        return watch;
    }
    // count creatures with ids from 1 on, at random columns of the 16 x 16 corner.
    std::vector<HexCreature*> placeCrowd(uint64_t count) {
        std::vector<HexCreature*> creatures;
        for (uint64_t id = 1; id <= count; ++id) {
            creatures.push_back(place(id, at(HexRandom::getUniformInt(0, 15), HexRandom::getUniformInt(0, 15))));
        }
        return creatures;
    }
    // A watch on every other creature of the crowd, with ranges from 3 to 8.
    std::vector<std::unique_ptr<CrowdWatch>> watchEveryOther(const std::vector<HexCreature*>& creatures) {
        std::vector<std::unique_ptr<CrowdWatch>> watches;
        for (std::size_t i = 0; i < creatures.size(); i += 2) {
            watches.push_back(watchCrowd(creatures[i], 3 + static_cast<int>(i % 6)));
        }
        return watches;
    }
    static bool alive(const HexCreature* creature) { return creature->getProperty(HexCreature::ALIVE, EFFECTIVE) != 0; }
    // What the watch must hold: the living creatures within its range.
    static std::set<uint64_t> livingWithinRange(const CrowdWatch& watch, const std::vector<HexCreature*>& creatures) {
        std::set<uint64_t> within;
        for (const HexCreature* other : creatures) {
            if (alive(other) && watch.centre->getPos().getDistance2d(other->getPos()) <= watch.range) {
                within.insert(other->getId());
            }
        }
        return within;
    }
    // Whether the watch of every living centre holds exactly the living
    // creatures within its range.
    static ::testing::AssertionResult watchesHoldTheLivingWithinRange(
        const std::vector<std::unique_ptr<CrowdWatch>>& watches, const std::vector<HexCreature*>& creatures) {
        for (const auto& watch : watches) {
            if (!alive(watch->centre)) continue;
            const std::set<uint64_t> within = livingWithinRange(*watch, creatures);
            if (watch->inside != within) {
                return ::testing::AssertionFailure()
                       << "centre " << watch->centre->getId() << ", range " << watch->range << " holds "
                       << ::testing::PrintToString(watch->inside) << " instead of "
                       << ::testing::PrintToString(within);
            }
        }
        return ::testing::AssertionSuccess();
    }

    HexProximityDetector::ProximityCallback recorder(std::vector<Heard>& heard) {
        return [this, &heard](HexEvent* event) {
            const HexEvent::EventType type = event->getType();
            switch (type) {
            case HexEvent::CREATURE_ENTER_PROXIMITY_EVENT:
            case HexEvent::CREATURE_LEFT_PROXIMITY_EVENT:
                heard.push_back({type, now(), event->getValue<uint64_t>(HexEvent::CREATURE_ID), HexCoord()});
                break;
            case HexEvent::ITEM_ENTER_PROXIMITY_EVENT:
            case HexEvent::ITEM_LEFT_PROXIMITY_EVENT:
                heard.push_back({type, now(), event->getValue<uint64_t>(HexEvent::ITEM_ID), HexCoord()});
                break;
            default:
                heard.push_back({type, now(), event->getValue<uint64_t>(HexEvent::TILE_TYPE_ID),
                                 event->getValue<HexCoord>(HexEvent::POS)});
            }
        };
    }
    static std::vector<Heard> take(std::vector<Heard>& heard) { return std::exchange(heard, {}); }

    // Creature 1 and creature 2 placed, and a watch of range 3 around
    // creature 1 that has heard the news of its full check: as many
    // entries as given, which are taken.
    struct WatchedPair {
        HexCreature* centre;
        HexCreature* other;
        std::unique_ptr<EventSubscription> watch;
    };
    WatchedPair watchPair(const HexCoord& centrePos, const HexCoord& otherPos, std::vector<Heard>& heard,
                          std::size_t firstNews) {
        WatchedPair pair{place(1, centrePos), place(2, otherPos), nullptr};
        pair.watch = detector()->subscribeToCreatureProximityEvent(1, 3, recorder(heard));
        serverTick();
        serverTick();
        EXPECT_EQ(take(heard).size(), firstNews);
        return pair;
    }
};

constexpr auto ENTER = HexEvent::CREATURE_ENTER_PROXIMITY_EVENT;
constexpr auto LEFT = HexEvent::CREATURE_LEFT_PROXIMITY_EVENT;

TEST_F(HexProximityDetectorThreadsTest, CreaturesEnterAndLeaveOneTickAfterTheyMove) {
    HexCreature* a = place(1, at(2, 2));
    HexCreature* b = place(2, at(5, 2));
    std::vector<Heard> heard;
    auto subscription = detector()->subscribeToCreatureProximityEvent(1, 3, recorder(heard));
    const uint32_t t = now();
    serverTick();
    EXPECT_TRUE(heard.empty()) << "the full check is queued at the first tick after subscribing";
    serverTick();
    std::vector<Heard> first = take(heard);
    std::sort(first.begin(), first.end(), [](const Heard& x, const Heard& y) { return x.id < y.id; });
    EXPECT_EQ(first, (std::vector<Heard>{{ENTER, t + 2, 1, {}}, {ENTER, t + 2, 2, {}}}))
        << "the centre finds itself at distance 0, and the other at exactly the range";

    moveTo(b, at(6, 2)); // one column beyond the range
    EXPECT_TRUE(heard.empty()) << "never during the change";
    serverTick();
    EXPECT_EQ(take(heard), (std::vector<Heard>{{LEFT, t + 3, 2, {}}}));

    moveTo(a, at(3, 2)); // the centre moves back within range of the other
    serverTick();
    EXPECT_EQ(take(heard), (std::vector<Heard>{{ENTER, t + 4, 2, {}}}));
    serverTick();
    EXPECT_TRUE(heard.empty()) << "creature events are not repeated";
}

// A check that saw a creature alive and one that saw it dead can land in the
// same tick: the first has it enter a watch, the second drops it from the
// centre's near set before the watch was told of it, so that no later check
// would ever measure it again. What leaves the near set leaves every range:
// the watch hears it enter and leave in that tick, and nothing after.
TEST_F(HexProximityDetectorThreadsTest, ACreatureEnteringAndDroppedInOneTickStillLeaves) {
    std::vector<Heard> heard;
    const auto [a, b, watch] = watchPair(at(2, 2), at(6, 2), heard, 1); // the centre itself
    const uint32_t t = now();
    moveTo(b, at(5, 2)); // the centre's re-measure finds it within range
    b->setProperty(HexCreature::ALIVE, 0, EFFECTIVE);
    world.removeCreatureFromTerrain(2);
    settle();
    moveTo(a, at(2, 3)); // the centre's own check finds it dead and drops it
    serverTick();
    EXPECT_EQ(take(heard), (std::vector<Heard>{{ENTER, t + 1, 2, {}}, {LEFT, t + 1, 2, {}}}));
    moveTo(a, at(2, 2));
    serverTick();
    serverTick();
    EXPECT_TRUE(heard.empty());
}

// A centre's check can measure a creature where it stood before the main
// thread moved it later in the same tick; the creature's own check then
// compares with what the watch knew before the tick, and finds nothing to
// tell. The stale news is delivered, and the next tick corrects it: without
// that the watch kept it, since nothing measures a pair that stands still.
TEST_F(HexProximityDetectorThreadsTest, ACreatureToldToEnterAfterItMovedAwayLeavesOnTheNextTick) {
    std::vector<Heard> heard;
    // The other stands near the centre, out of range: only the centre itself is in.
    const auto [a, b, watch] = watchPair(at(2, 2), at(12, 2), heard, 1);
    const uint32_t t = now();
    moveTo(a, at(10, 2)); // the centre's check finds it within range
    moveTo(b, at(24, 2)); // its own check finds the watch without it
    serverTick();
    serverTick();
    EXPECT_EQ(take(heard), (std::vector<Heard>{{ENTER, t + 1, 2, {}}, {LEFT, t + 2, 2, {}}}));
    serverTick();
    serverTick();
    EXPECT_TRUE(heard.empty());
}

TEST_F(HexProximityDetectorThreadsTest, ACreatureToldToLeaveAfterItFollowedEntersAgainOnTheNextTick) {
    std::vector<Heard> heard;
    const auto [a, b, watch] = watchPair(at(2, 2), at(3, 2), heard, 2); // the centre and its neighbour
    const uint32_t t = now();
    moveTo(a, at(25, 2)); // the centre's check drops it beyond the search radius
    moveTo(b, at(26, 2)); // its own check finds it still near the centre
    serverTick();
    serverTick();
    EXPECT_EQ(take(heard), (std::vector<Heard>{{LEFT, t + 1, 2, {}}, {ENTER, t + 2, 2, {}}}));
    // Near again: its next move away is told.
    moveTo(b, at(30, 2));
    serverTick();
    EXPECT_EQ(take(heard), (std::vector<Heard>{{LEFT, t + 3, 2, {}}}));
}

TEST_F(HexProximityDetectorThreadsTest, RangeZeroSeesOnlyTheOwnColumnAndDeadCreaturesLeave) {
    place(1, at(4, 4));
    HexCreature* b = place(2, at(5, 4));
    std::vector<Heard> zero;
    std::vector<Heard> wide;
    auto own = detector()->subscribeToCreatureProximityEvent(1, 0, recorder(zero));
    auto near = detector()->subscribeToCreatureProximityEvent(1, 5, recorder(wide));
    serverTick();
    serverTick();
    EXPECT_EQ(zero.size(), 1u);
    EXPECT_EQ(take(zero).at(0).id, 1u);
    EXPECT_EQ(take(wide).size(), 2u);

    b->setProperty(HexCreature::ALIVE, 0, EFFECTIVE);
    world.removeCreatureFromTerrain(2);
    settle();
    serverTick();
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0].type, LEFT);
    EXPECT_EQ(wide[0].id, 2u);
    EXPECT_TRUE(zero.empty());
}

TEST_F(HexProximityDetectorThreadsTest, UnsubscribingTellsNothingAndSubscribingAgainStartsAfresh) {
    place(1, at(4, 4));
    place(2, at(6, 4));
    std::vector<Heard> heard;
    auto subscription = detector()->subscribeToCreatureProximityEvent(1, 4, recorder(heard));
    serverTick();
    serverTick();
    EXPECT_EQ(take(heard).size(), 2u);
    subscription.reset();
    serverTick();
    EXPECT_TRUE(heard.empty());
    subscription = detector()->subscribeToCreatureProximityEvent(1, 4, recorder(heard));
    serverTick();
    serverTick();
    EXPECT_EQ(take(heard).size(), 2u);
}

// Many subscriptions on one centre, more than it keeps in its shared
// record of what each was told of, with some dropped and new ones made in
// their place: each hears every creature enter and leave once, a new one
// starts afresh whatever its predecessor was told, and the creature and item
// kinds keep their records apart.
TEST_F(HexProximityDetectorThreadsTest, ManySubscriptionsOfOneCentreEachHearOnceAndNewOnesStartAfresh) {
    place(1, at(4, 4));
    place(2, at(6, 4));
    place(3, at(4, 7));
    constexpr int COUNT = 70;
    std::vector<std::vector<Heard>> heard(COUNT + 10);
    std::vector<std::unique_ptr<EventSubscription>> handles;
    for (int i = 0; i < COUNT; ++i) {
        // Ranges 2 and 4 alternate: the creature at distance 3 is near half of them.
        handles.push_back(detector()->subscribeToCreatureProximityEvent(1, i % 2 == 0 ? 2 : 4, recorder(heard[i])));
    }
    std::vector<Heard> items;
    auto itemWatch = detector()->subscribeToItemProximityEvent(1, 4, recorder(items));
    const uint32_t t = now();
    serverTick();
    serverTick();
    auto ids = [](std::vector<Heard> calls) {
        std::vector<uint64_t> seen;
        for (const Heard& h : calls) seen.push_back(h.id);
        std::sort(seen.begin(), seen.end());
        return seen;
    };
    for (int i = 0; i < COUNT; ++i) {
        EXPECT_EQ(ids(take(heard[i])), (i % 2 == 0 ? std::vector<uint64_t>{1, 2} : std::vector<uint64_t>{1, 2, 3}))
            << "subscription " << i;
    }
    EXPECT_TRUE(items.empty());

    // Drop some of the first ones and make new ones, which may take their places.
    for (int i : {0, 1, 5, 40, 63}) {
        handles[static_cast<std::size_t>(i)].reset();
    }
    for (int i = COUNT; i < COUNT + 10; ++i) {
        handles.push_back(detector()->subscribeToCreatureProximityEvent(1, 4, recorder(heard[i])));
    }
    serverTick();
    serverTick();
    for (int i = 0; i < COUNT + 10; ++i) {
        if (i >= COUNT) {
            EXPECT_EQ(ids(take(heard[i])), (std::vector<uint64_t>{1, 2, 3})) << "new subscription " << i;
        } else {
            EXPECT_TRUE(take(heard[i]).empty()) << "subscription " << i << " heard a repeat";
        }
    }

    // The creature at distance 2 leaves: every live subscription hears it once.
    moveTo(world.getCreature(2), at(12, 12));
    serverTick();
    serverTick();
    for (int i = 0; i < COUNT + 10; ++i) {
        const bool dropped = i == 0 || i == 1 || i == 5 || i == 40 || i == 63;
        const std::vector<Heard> calls = take(heard[i]);
        if (dropped) {
            EXPECT_TRUE(calls.empty()) << "dropped subscription " << i;
        } else {
            EXPECT_EQ(calls, (std::vector<Heard>{{LEFT, t + 5, 2, {}}})) << "subscription " << i;
        }
    }
    EXPECT_TRUE(items.empty());
}

TEST_F(HexProximityDetectorThreadsTest, PlacedAndRemovedItemsAreReportedOnTheNextTick) {
    place(1, at(4, 4));
    std::vector<Heard> heard;
    auto subscription = detector()->subscribeToItemProximityEvent(1, 3, recorder(heard));
    serverTick();
    serverTick();
    EXPECT_TRUE(heard.empty());

    placeItem(900, HexCoord2d(7, 4));
    settle();
    serverTick();
    EXPECT_EQ(take(heard), (std::vector<Heard>{{HexEvent::ITEM_ENTER_PROXIMITY_EVENT, now(), 900, {}}}));

    terrain->removeItemFromTile(at(7, 4), 900);
    terrain->removeItemFromColumn(900, HexCoord2d(7, 4));
    settle();
    serverTick();
    EXPECT_EQ(take(heard), (std::vector<Heard>{{HexEvent::ITEM_LEFT_PROXIMITY_EVENT, now(), 900, {}}}));

    // Placed beyond the range but within the search radius: only added to the proximity set.
    terrain->addItemToColumn(900, HexCoord2d(9, 4));
    terrain->addItemToTile(at(9, 4), 900, -1);
    settle();
    serverTick();
    EXPECT_TRUE(heard.empty());
}

// The same for an item: the centre's first step finds it within range, the
// item is picked up, and the centre's next step in the same tick drops it
// from the near set before the watch was told of it.
TEST_F(HexProximityDetectorThreadsTest, AnItemEnteringAndDroppedInOneTickStillLeaves) {
    HexCreature* centre = place(1, at(4, 4));
    std::vector<Heard> heard;
    auto subscription = detector()->subscribeToItemProximityEvent(1, 3, recorder(heard));
    serverTick();
    serverTick();
    placeItem(900, HexCoord2d(9, 4));
    settle();
    serverTick();
    ASSERT_TRUE(take(heard).empty()) << "near, but beyond the range";
    moveTo(centre, at(6, 4));
    terrain->removeItemFromTile(at(9, 4), 900);
    terrain->removeItemFromColumn(900, HexCoord2d(9, 4));
    settle();
    moveTo(centre, at(6, 5));
    serverTick();
    EXPECT_EQ(take(heard), (std::vector<Heard>{{HexEvent::ITEM_ENTER_PROXIMITY_EVENT, now(), 900, {}},
                                               {HexEvent::ITEM_LEFT_PROXIMITY_EVENT, now(), 900, {}}}));
    moveTo(centre, at(6, 4));
    serverTick();
    serverTick();
    EXPECT_TRUE(heard.empty());
}

// A step measures every item near the centre again: those it comes within
// range of enter, those it leaves behind and one that went invalid leave,
// each told once and in the near set's order.
TEST_F(HexProximityDetectorThreadsTest, AStepMeasuresEveryItemNearTheCentre) {
    HexCreature* centre = place(1, at(5, 4));
    std::vector<Heard> heard;
    auto subscription = detector()->subscribeToItemProximityEvent(1, 3, recorder(heard));
    serverTick();
    serverTick();
    const std::vector<std::pair<uint64_t, int>> placed = {{901, 8}, {902, 10}, {903, 3}, {904, 2}, {905, 6}};
    for (const auto& [id, q] : placed) {
        placeItem(id, HexCoord2d(q, 4));
    }
    settle();
    serverTick();
    serverTick();
    std::vector<uint64_t> entered;
    for (const Heard& h : take(heard)) {
        EXPECT_EQ(h.type, HexEvent::ITEM_ENTER_PROXIMITY_EVENT);
        entered.push_back(h.id);
    }
    std::sort(entered.begin(), entered.end());
    ASSERT_EQ(entered, (std::vector<uint64_t>{901, 903, 904, 905})) << "902 is near, but beyond the range";

    world.getItem(905)->setProperty(HexItem::VALID, 0);
    moveTo(centre, at(7, 4));
    serverTick();
    EXPECT_EQ(take(heard), (std::vector<Heard>{{HexEvent::ITEM_ENTER_PROXIMITY_EVENT, now(), 902, {}},
                                               {HexEvent::ITEM_LEFT_PROXIMITY_EVENT, now(), 903, {}},
                                               {HexEvent::ITEM_LEFT_PROXIMITY_EVENT, now(), 904, {}},
                                               {HexEvent::ITEM_LEFT_PROXIMITY_EVENT, now(), 905, {}}}));
    serverTick();
    serverTick();
    EXPECT_TRUE(heard.empty());
}

TEST_F(HexProximityDetectorThreadsTest, TilesOfTheWatchedTypeEnterAndLeave) {
    place(1, at(4, 4));
    const uint64_t stone = flat_world::tileId("stone");
    std::vector<Heard> heard;
    auto subscription = detector()->subscribeToTileProximityEvent(1, stone, 2, recorder(heard));
    serverTick();
    serverTick();
    EXPECT_TRUE(heard.empty());

    terrain->setTile(at(6, 4, 2), stone);
    settle();
    serverTick();
    EXPECT_EQ(take(heard),
              (std::vector<Heard>{{HexEvent::TILE_ENTER_PROXIMITY_EVENT, now(), stone, at(6, 4, 2)}}));
    terrain->setTile(at(6, 4, 2), flat_world::tileId("air"));
    settle();
    serverTick();
    EXPECT_EQ(take(heard), (std::vector<Heard>{{HexEvent::TILE_LEFT_PROXIMITY_EVENT, now(), stone, at(6, 4, 2)}}));
}

// The same for a tile: the centre's step brings a tile of the watched type
// within range, and its jump in the same tick takes it beyond the search
// radius before the watch was told of the tile.
TEST_F(HexProximityDetectorThreadsTest, ATileEnteringAndDroppedInOneTickStillLeaves) {
    HexCreature* centre = place(1, at(4, 4));
    const uint64_t stone = flat_world::tileId("stone");
    terrain->setTile(at(9, 4, 2), stone);
    settle();
    std::vector<Heard> heard;
    auto subscription = detector()->subscribeToTileProximityEvent(1, stone, 2, recorder(heard));
    serverTick();
    serverTick();
    ASSERT_TRUE(take(heard).empty()) << "near, but beyond the range";
    moveTo(centre, at(7, 4));
    moveTo(centre, at(15, 15));
    serverTick();
    EXPECT_EQ(take(heard), (std::vector<Heard>{{HexEvent::TILE_ENTER_PROXIMITY_EVENT, now(), stone, at(9, 4, 2)},
                                               {HexEvent::TILE_LEFT_PROXIMITY_EVENT, now(), stone, at(9, 4, 2)}}));
    moveTo(centre, at(15, 14));
    serverTick();
    serverTick();
    EXPECT_TRUE(heard.empty());
}

TEST_F(HexProximityDetectorThreadsTest, ATileChangingTypeLeavesOneWatchAndEntersTheOther) {
    place(1, at(4, 4));
    const uint64_t stone = flat_world::tileId("stone");
    const uint64_t water = flat_world::tileId("water");
    std::vector<Heard> stoneHeard;
    std::vector<Heard> waterHeard;
    auto watchStone = detector()->subscribeToTileProximityEvent(1, stone, 3, recorder(stoneHeard));
    auto watchWater = detector()->subscribeToTileProximityEvent(1, water, 3, recorder(waterHeard));
    serverTick();
    serverTick();

    terrain->setTile(at(5, 4, 2), stone);
    settle();
    serverTick();
    const Heard enter{HexEvent::TILE_ENTER_PROXIMITY_EVENT, now(), stone, at(5, 4, 2)};
    EXPECT_EQ(take(stoneHeard), (std::vector<Heard>{enter}));

    // Now a watched position, the change is checked twice (as a watched tile
    // and as a tile of a watched type), and tile events are not de-duplicated.
    terrain->setTile(at(5, 4, 2), water);
    settle();
    serverTick();
    const Heard left{HexEvent::TILE_LEFT_PROXIMITY_EVENT, now(), stone, at(5, 4, 2)};
    const Heard wet{HexEvent::TILE_ENTER_PROXIMITY_EVENT, now(), water, at(5, 4, 2)};
    EXPECT_EQ(take(stoneHeard), (std::vector<Heard>{left, left}));
    EXPECT_EQ(take(waterHeard), (std::vector<Heard>{wet, wet}));
}

TEST_F(HexProximityDetectorThreadsTest, AnUnknownCentreIsAnnouncedAndHearsNothing) {
    flat_world::EventRecorder invalid({HexEvent::CREATURE_INVALID_EVENT});
    // On the very column where the placeholder of an unknown id reports itself.
    const HexCoord placeholder = HexCreature::getInvalidCreature()->getPos();
    place(1, at(placeholder.q, placeholder.r));
    std::vector<Heard> heard;
    std::vector<Heard> heardItems;
    auto subscription = detector()->subscribeToCreatureProximityEvent(999, 5, recorder(heard));
    auto items = detector()->subscribeToItemProximityEvent(999, 5, recorder(heardItems));
    drain();
    EXPECT_FALSE(invalid.takeTypes().empty());
    serverTick();
    serverTick();
    serverTick();
    moveTo(world.getCreature(1), at(placeholder.q + 1, placeholder.r));
    serverTick();
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(heardItems.empty());
}

TEST_F(HexProximityDetectorThreadsTest, ADestroyedCentreHearsNothingMore) {
    place(1, at(4, 4));
    HexCreature* other = place(2, at(5, 4));
    std::vector<Heard> heard;
    auto subscription = detector()->subscribeToCreatureProximityEvent(1, 5, recorder(heard));
    serverTick();
    serverTick();
    const std::vector<Heard> before = take(heard);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(before.back().type, ENTER);
    world.destroyCreature(1);
    settle();
    serverTick();
    // Its brain still holds the handle; the others come and go.
    moveTo(other, at(12, 12));
    serverTick();
    place(3, at(4, 5));
    serverTick();
    serverTick();
    EXPECT_TRUE(heard.empty());
    subscription.reset(); // the late unsubscribe finds nothing left, and harms nothing
    serverTick();
}

TEST_F(HexProximityDetectorThreadsTest, CallbacksMayDropTheirOwnHandleAndSubscribe) {
    place(1, at(4, 4));
    place(2, at(5, 4));
    place(3, at(6, 4));
    std::unique_ptr<EventSubscription> handle;
    std::unique_ptr<EventSubscription> later;
    std::vector<Heard> heardLater;
    int calls = 0;
    handle = detector()->subscribeToCreatureProximityEvent(1, 5, [&](HexEvent*) {
        ++calls;
        handle.reset(); // the rest of this batch is not delivered to it
        later = detector()->subscribeToCreatureProximityEvent(1, 5, recorder(heardLater));
    });
    serverTick();
    serverTick();
    EXPECT_EQ(calls, 1);
    serverTick();
    serverTick();
    EXPECT_EQ(heardLater.size(), 3u);
}

// A check reports each creature to every subscription of its centre in turn
// before the next creature, and its results are applied in that order: the
// callbacks of one centre interleave per creature, one tick after another,
// and repeats of what a subscription already knows are never delivered.
TEST_F(HexProximityDetectorThreadsTest, OneCentresSubscriptionsHearEachCreatureInTurn) {
    place(1, at(8, 8));
    for (uint64_t id = 2; id <= 13; ++id) {
        place(id, at(8 + static_cast<int>(id % 4), 5 + static_cast<int>(id % 7)));
    }
    struct Call {
        int subscription;
        HexEvent::EventType type;
        uint64_t id;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    auto log = [&calls](int subscription) {
        return [&calls, subscription](HexEvent* event) {
            calls.push_back({subscription, event->getType(), event->getValue<uint64_t>(HexEvent::CREATURE_ID)});
        };
    };
    std::vector<std::unique_ptr<EventSubscription>> handles;
    for (int subscription = 0; subscription < 3; ++subscription) {
        handles.push_back(detector()->subscribeToCreatureProximityEvent(1, 6, log(subscription)));
    }
    serverTick();
    serverTick();
    ASSERT_EQ(calls.size(), 3u * 13u);
    std::set<uint64_t> heardOf;
    for (std::size_t first = 0; first < calls.size(); first += 3) {
        for (std::size_t i = first; i < first + 3; ++i) {
            EXPECT_EQ(calls[i].type, ENTER);
            EXPECT_EQ(calls[i].id, calls[first].id) << "call " << i << ": the next creature came too early";
            EXPECT_EQ(calls[i].subscription, calls[i - first].subscription) << "call " << i;
        }
        heardOf.insert(calls[first].id);
    }
    EXPECT_EQ(heardOf.size(), 13u) << "each creature once";

    // Two leave by a jump and one dies in the same tick.
    const std::vector<Call> entered = std::exchange(calls, {});
    moveTo(world.getCreature(3), at(30, 30));
    moveTo(world.getCreature(4), at(31, 30));
    world.getCreature(5)->setProperty(HexCreature::ALIVE, 0, EFFECTIVE);
    world.removeCreatureFromTerrain(5);
    settle();
    serverTick();
    const std::vector<Call> left = std::exchange(calls, {});
    ASSERT_EQ(left.size(), 9u);
    std::set<uint64_t> leavers;
    for (std::size_t first = 0; first < left.size(); first += 3) {
        for (std::size_t i = first; i < first + 3; ++i) {
            EXPECT_EQ(left[i].type, LEFT);
            EXPECT_EQ(left[i].id, left[first].id) << "call " << i;
            EXPECT_EQ(left[i].subscription, entered[i - first].subscription) << "call " << i;
        }
        leavers.insert(left[first].id);
    }
    EXPECT_EQ(leavers, (std::set<uint64_t>{3, 4, 5}));
    serverTick();
    EXPECT_TRUE(calls.empty());
}

// A check walks what lies near its centre in ascending id order, whatever
// order the creatures were found in: a scan finds them column by column, and
// a tick's results add them to the near set in that order, with repeats from
// the scans of both sides. When the centre jumps away, everything near leaves
// in ascending id order, also after a tick that added and removed at once.
TEST_F(HexProximityDetectorThreadsTest, CreaturesLeaveInAscendingIdOrderWhateverOrderTheyCameIn) {
    HexCreature* centre = place(1, at(8, 8));
    // Higher ids stand nearer the centre, so the scans meet them out of order.
    for (uint64_t id = 2; id <= 25; ++id) {
        const int away = 1 + static_cast<int>((25 - id) % 3);
        const int side = static_cast<int>(id % 3);
        place(id, at(8 + (side == 0 ? away : side == 1 ? -away : 0), 8 + (side == 2 ? away : 0)));
    }
    std::vector<Heard> heard;
    auto subscription = detector()->subscribeToCreatureProximityEvent(1, 6, recorder(heard));
    // The others watch too, so that their scans add the centre's pairs again.
    std::vector<Heard> ignored;
    std::vector<std::unique_ptr<EventSubscription>> others;
    for (uint64_t id = 2; id <= 25; ++id) {
        others.push_back(detector()->subscribeToCreatureProximityEvent(id, 6, recorder(ignored)));
    }
    serverTick();
    serverTick();
    std::vector<uint64_t> entered;
    for (const Heard& h : take(heard)) {
        ASSERT_EQ(h.type, ENTER);
        entered.push_back(h.id);
    }
    ASSERT_EQ(entered.size(), 25u);
    ASSERT_FALSE(std::is_sorted(entered.begin(), entered.end())) << "the fixture must meet the creatures out of order";

    auto leaveAll = [&](const std::vector<uint64_t>& near, const std::string& when) {
        moveTo(centre, at(30, 30));
        serverTick();
        std::vector<uint64_t> left;
        for (const Heard& h : take(heard)) {
            EXPECT_EQ(h.type, LEFT) << when;
            left.push_back(h.id);
        }
        EXPECT_EQ(left, near) << when;
        moveTo(centre, at(8, 8));
        serverTick();
        take(heard);
    };
    std::vector<uint64_t> near;
    for (uint64_t id = 2; id <= 25; ++id) near.push_back(id);
    leaveAll(near, "after the first check");

    // In one tick some leave, one comes back from afar, and newcomers arrive.
    for (uint64_t id : {7u, 19u, 24u}) {
        world.setCreature(world.getCreature(id), at(8, 40));
    }
    settle();
    serverTick();
    world.setCreature(world.getCreature(19), at(9, 9));
    for (uint64_t id = 26; id <= 29; ++id) {
        addCreature(id, at(7 + static_cast<int>(29 - id), 6));
    }
    for (uint64_t id : {2u, 13u}) {
        world.setCreature(world.getCreature(id), at(40, 8));
    }
    settle();
    serverTick();
    take(heard);
    near.clear();
    for (uint64_t id = 3; id <= 29; ++id) {
        if (id != 7 && id != 13 && id != 24) near.push_back(id);
    }
    leaveAll(near, "after a tick of arrivals and departures");
}

TEST_F(HexProximityDetectorThreadsTest, ACallbackThatThrowsIsReportedAndTheOthersStillHear) {
    place(1, at(4, 4));
    place(2, at(5, 4));
    std::vector<Heard> heard;
    auto failing = detector()->subscribeToCreatureProximityEvent(1, 3, [](HexEvent*) {
        throw std::runtime_error("subscriber broke");
    });
    auto empty = detector()->subscribeToCreatureProximityEvent(1, 3, nullptr);
    auto working = detector()->subscribeToCreatureProximityEvent(1, 3, recorder(heard));
    serverTick();
    testing::internal::CaptureStdout();
    serverTick();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("subscriber broke"), std::string::npos) << out;
    EXPECT_EQ(heard.size(), 2u);
    failing.reset(); // and later handles still cancel normally
    serverTick();
}

TEST_F(HexProximityDetectorThreadsTest, SearchRadiusGrowsToTheLargestRangeWithinItsBound) {
    place(1, at(4, 4));
    EXPECT_EQ(detector()->getSearchRadius(), 15);
    auto a = detector()->subscribeToCreatureProximityEvent(1, 25, [](HexEvent*) {});
    EXPECT_EQ(detector()->getSearchRadius(), 25);
    auto b = detector()->subscribeToCreatureProximityEvent(1, 10, [](HexEvent*) {});
    auto c = detector()->subscribeToItemProximityEvent(1, 2000000000, [](HexEvent*) {});
    EXPECT_EQ(detector()->getSearchRadius(), HexProximityDetector::MAX_SEARCH_RADIUS);
    a.reset();
    EXPECT_EQ(detector()->getSearchRadius(), HexProximityDetector::MAX_SEARCH_RADIUS) << "never lowered";
}

// Creatures wander, subscribe, unsubscribe and die while the workers check;
// each tick ends with the wait, as on a server. Every creature event must
// alternate ENTER and LEFT per subscription and other creature.
TEST_F(HexProximityDetectorThreadsTest, StressMovingSubscribingAndDroppingWhileWorkersRun) {
    HexRandom::seed(4242);
    std::vector<HexCreature*> creatures;
    for (uint64_t id = 1; id <= 12; ++id) {
        creatures.push_back(place(id, at(static_cast<int>(id), static_cast<int>(id % 5) + 3)));
    }
    struct Watch {
        std::unique_ptr<EventSubscription> handle;
        std::map<uint64_t, bool> inside;
        int events = 0;
        bool broken = false;
    };
    std::vector<std::unique_ptr<Watch>> watches;
    auto subscribe = [&](uint64_t centre, int range) {
        auto watch = std::make_unique<Watch>();
        Watch* raw = watch.get();
        watch->handle = detector()->subscribeToCreatureProximityEvent(centre, range, [raw](HexEvent* event) {
            const uint64_t other = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
            const bool entering = event->getType() == HexEvent::CREATURE_ENTER_PROXIMITY_EVENT;
            raw->broken = raw->broken || raw->inside[other] == entering;
            raw->inside[other] = entering;
            ++raw->events;
        });
        watches.push_back(std::move(watch));
    };
    for (uint64_t id = 1; id <= 6; ++id) {
        subscribe(id, 2 + static_cast<int>(id));
    }
    auto items = detector()->subscribeToItemProximityEvent(3, 6, [](HexEvent*) {});
    for (int round = 0; round < 60; ++round) {
        for (HexCreature* creature : creatures) {
            const HexCoord pos = creature->getPos();
            const int q = std::clamp(pos.q + HexRandom::getUniformInt(-1, 1), 0, 15);
            const int r = std::clamp(pos.r + HexRandom::getUniformInt(-1, 1), 0, 15);
            moveTo(creature, at(q, r));
        }
        if (round % 7 == 3 && !watches.empty()) {
            watches.erase(watches.begin());
        }
        if (round % 5 == 0) {
            subscribe(static_cast<uint64_t>(HexRandom::getUniformInt(1, 12)), HexRandom::getUniformInt(0, 8));
        }
        serverTick();
    }
    int events = 0;
    for (const auto& watch : watches) {
        EXPECT_FALSE(watch->broken);
        events += watch->events;
    }
    EXPECT_GT(events, 20);
    // The world's own detector is destroyed with the world; one of our own goes while it still has work.
    auto own = std::make_unique<HexProximityDetector>(&world);
    auto kept = own->subscribeToCreatureProximityEvent(1, 5, [](HexEvent*) {});
    for (HexCreature* creature : creatures) {
        world.setCreature(creature, creature->getPos());
    }
    drain();
    own.reset();
    kept.reset(); // outlives its detector: cancels nothing, touches nothing
    detector()->waitEmptyQueue();
}

// A crowd where one creature moves per tick, by a step or a jump, with items
// and a tile watch among the scanners: after every tick each creature watch
// must hold exactly the living creatures within its range, whatever the
// workers and the main thread took of the queue.
TEST_F(HexProximityDetectorThreadsTest, ACrowdsWatchesHoldExactlyTheCreaturesWithinRangeAfterEveryTick) {
    HexRandom::seed(777);
    const std::vector<HexCreature*> creatures = placeCrowd(24);
    for (uint64_t item = 900; item < 906; ++item) {
        const HexCoord2d column(HexRandom::getUniformInt(0, 15), HexRandom::getUniformInt(0, 15));
        placeItem(item, column);
    }
    std::vector<std::unique_ptr<CrowdWatch>> watches;
    // Some centres watch twice, some also watch items or tiles, so that a
    // scan reads items and height masks between the creatures of its columns.
    const std::vector<std::pair<uint64_t, int>> plan{{1, 0}, {1, 6}, {2, 3}, {3, 8}, {4, 5}, {4, 2},
                                                     {5, 7}, {6, 1}, {7, 4}, {8, 8}};
    for (const auto& [centre, range] : plan) {
        watches.push_back(watchCrowd(creatures[centre - 1], range));
    }
    auto items = detector()->subscribeToItemProximityEvent(2, 6, [](HexEvent*) {});
    auto moreItems = detector()->subscribeToItemProximityEvent(3, 4, [](HexEvent*) {});
    auto tiles = detector()->subscribeToTileProximityEvent(3, flat_world::tileId("stone"), 5, [](HexEvent*) {});
    serverTick();
    serverTick();
    for (int round = 0; round < 80; ++round) {
        HexCreature* mover = creatures[static_cast<std::size_t>(HexRandom::getUniformInt(0, 23))];
        const HexCoord pos = mover->getPos();
        if (round == 40) {
            mover->setProperty(HexCreature::ALIVE, 0, EFFECTIVE);
            world.removeCreatureFromTerrain(mover->getId());
            settle();
        } else if (mover->getProperty(HexCreature::ALIVE, EFFECTIVE) == 0) {
            // The game never sets a dead creature on the terrain again (it is
            // revived first): the dead one stays off it.
        } else if (round % 3 == 0) {
            moveTo(mover, at(HexRandom::getUniformInt(0, 15), HexRandom::getUniformInt(0, 15)));
        } else {
            const HexCoord2d step = HexCoord2d(pos) + HexCoord2d::HexCoord2dFromDirection(
                                                          static_cast<HexCoord2d::HexDirection>(
                                                              HexRandom::getUniformInt(0, 5)));
            moveTo(mover, at(std::clamp(step.q, 0, 15), std::clamp(step.r, 0, 15)));
        }
        serverTick();
        ASSERT_TRUE(watchesHoldTheLivingWithinRange(watches, creatures)) << "round " << round;
    }
}

// The workers alone must work off a crowd's burst of steps, the checks of
// the watchers that each scan queues for the others, and the next bursts:
// the main thread takes none of it here, so a request left in the queue
// while every worker sleeps would never be done. Each tick then tells every
// watch exactly the creatures within its range.
TEST_F(HexProximityDetectorThreadsTest, TheWorkersAloneWorkOffEveryBurstOfSteps) {
    HexRandom::seed(31);
    const std::vector<HexCreature*> creatures = placeCrowd(32);
    const std::vector<std::unique_ptr<CrowdWatch>> watches = watchEveryOther(creatures);
    serverTick();
    serverTick();
    for (int round = 0; round < 30; ++round) {
        // Every creature steps within one drain, some of them twice.
        for (std::size_t i = 0; i < creatures.size(); ++i) {
            for (int again = 0; again < 1 + static_cast<int>((i + round) % 3 == 0); ++again) {
                const HexCoord2d step =
                    HexCoord2d(creatures[i]->getPos()) +
                    HexCoord2d::HexCoord2dFromDirection(
                        static_cast<HexCoord2d::HexDirection>(HexRandom::getUniformInt(0, 5)));
                world.setCreature(creatures[i], at(std::clamp(step.q, 0, 15), std::clamp(step.r, 0, 15)));
            }
        }
        drain();
        ASSERT_TRUE(detector()->waitForWorkers(std::chrono::seconds(20))) << "round " << round;
        runTick(now() + 1);
        detector()->waitEmptyQueue();
        ASSERT_TRUE(watchesHoldTheLivingWithinRange(watches, creatures)) << "round " << round;
    }
}

// A tick applies the results handed over before it while requests queued
// earlier in its own drain still wait: the workers take no new share
// meanwhile, and once the tick lets go of the queue they alone must work off
// what waits. Here the waiting requests are creatures reporting again where
// they stand: no pair is stale at the tick, so no re-measure queued after it
// wakes a worker, and workers left asleep once the tick lets go of the queue
// would leave them undone. Every tick still tells every watch exactly the
// creatures within its range.
TEST_F(HexProximityDetectorThreadsTest, RequestsQueuedInTheTicksOwnDrainAreWorkedOffOnceItHasApplied) {
    HexRandom::seed(57);
    const std::vector<HexCreature*> creatures = placeCrowd(32);
    const std::vector<std::unique_ptr<CrowdWatch>> watches = watchEveryOther(creatures);
    serverTick();
    serverTick();
    for (int round = 0; round < 20; ++round) {
        for (HexCreature* creature : creatures) {
            const HexCoord2d step = HexCoord2d(creature->getPos()) +
                                    HexCoord2d::HexCoord2dFromDirection(
                                        static_cast<HexCoord2d::HexDirection>(HexRandom::getUniformInt(0, 5)));
            world.setCreature(creature, at(std::clamp(step.q, 0, 15), std::clamp(step.r, 0, 15)));
        }
        drain();
        ASSERT_TRUE(detector()->waitForWorkers(std::chrono::seconds(20))) << "round " << round;
        for (int again = 0; again < 40; ++again) {
            for (HexCreature* creature : creatures) {
                const HexCoord pos = creature->getPos();
                EventHandler::addEvent(HexEvent::makeCreatureUpdatePosEvent(creature->getId(), pos, pos));
            }
        }
        runTick(now() + 1);
        ASSERT_TRUE(watchesHoldTheLivingWithinRange(watches, creatures)) << "round " << round;
        ASSERT_TRUE(detector()->waitForWorkers(std::chrono::seconds(20))) << "round " << round;
    }
}

// Two creatures 16 columns apart step toward each other within one tick, to
// 14 columns. Once both have left, neither stands on the ring that the
// other's step brings within the search radius; only the columns they left
// lie there, and those name them while the tick lasts. A pair found there
// joins both near sets without a comparison, so each hears of the other at
// the latest at the next move of either.
TEST_F(HexProximityDetectorThreadsTest, CreaturesSteppingTowardEachOtherAcrossTheSearchRadiusFindEachOther) {
    HexCreature* a = place(1, at(0, 0));
    HexCreature* b = place(2, at(15, 1));
    auto watchA = watchCrowd(a, 15);
    auto watchB = watchCrowd(b, 15);
    serverTick();
    serverTick();
    ASSERT_EQ(watchA->inside, (std::set<uint64_t>{1})) << "16 columns apart: beyond the search radius";
    ASSERT_EQ(watchB->inside, (std::set<uint64_t>{2}));

    world.setCreature(a, at(1, 0));
    world.setCreature(b, at(14, 1));
    settle(); // as a tick ends: the steps' scans are worked off before the clock moves on
    serverTick();
    moveTo(b, at(13, 1));
    serverTick();
    EXPECT_EQ(watchA->inside, (std::set<uint64_t>{1, 2}));
    EXPECT_EQ(watchB->inside, (std::set<uint64_t>{1, 2}));
}

// A step of one column brings within the search radius the two sides of the
// ring that meet ahead of it, from corner to corner. A creature standing
// still on either end corner is found by the step and, being within range,
// entered at once.
TEST_F(HexProximityDetectorThreadsTest, AOneColumnStepFindsACreatureOnEitherEndOfTheNewRingSide) {
    struct Case {
        HexCoord from, to, other;
    };
    // Each pair of positions is 16 columns apart before the step and 15 after.
    const std::vector<Case> cases{{at(0, 0), at(1, 0), at(1, 15)},
                                  {at(0, 0), at(0, 1), at(15, 1)},
                                  {at(1, 15), at(0, 15), at(0, 0)},
                                  {at(15, 1), at(15, 0), at(0, 0)}};
    uint64_t id = 1;
    for (const Case& c : cases) {
        const std::string where = c.from.toStr() + " to " + c.to.toStr() + ", other at " + c.other.toStr();
        HexCreature* mover = place(id, c.from);
        HexCreature* still = place(id + 1, c.other);
        auto watch = watchCrowd(mover, 15);
        serverTick();
        serverTick();
        ASSERT_EQ(watch->inside, (std::set<uint64_t>{id})) << where;
        moveTo(mover, c.to);
        serverTick();
        EXPECT_EQ(watch->inside, (std::set<uint64_t>{id, id + 1})) << where;
        // Out of the way of the next case.
        watch.reset();
        for (HexCreature* gone : {mover, still}) {
            gone->setProperty(HexCreature::ALIVE, 0, EFFECTIVE);
            world.removeCreatureFromTerrain(gone->getId());
        }
        settle();
        serverTick();
        id += 2;
    }
}

// The workers measure creatures while the main thread kills some of them
// within the same drain, so a creature's life is read while it changes. One
// creature moves per tick, by a step or a jump, and the dead leave the
// terrain, as they do in play: after every tick each living centre's watch
// holds exactly the living creatures within its range, even when a check
// that saw the victim alive and one that saw it dead land in the same tick.
TEST_F(HexProximityDetectorThreadsTest, ThreadsMeasureCreaturesWhileTheyDie) {
    HexRandom::seed(58);
    const std::vector<HexCreature*> creatures = placeCrowd(40);
    const std::vector<std::unique_ptr<CrowdWatch>> watches = watchEveryOther(creatures);
    serverTick();
    serverTick();
    for (int round = 0; round < 60; ++round) {
        HexCreature* mover = creatures[static_cast<std::size_t>(HexRandom::getUniformInt(0, 39))];
        if (alive(mover)) {
            const HexCoord2d step = HexCoord2d(mover->getPos()) +
                                    HexCoord2d::HexCoord2dFromDirection(
                                        static_cast<HexCoord2d::HexDirection>(HexRandom::getUniformInt(0, 5)));
            world.setCreature(mover, round % 3 == 0
                                         ? at(HexRandom::getUniformInt(0, 15), HexRandom::getUniformInt(0, 15))
                                         : at(std::clamp(step.q, 0, 15), std::clamp(step.r, 0, 15)));
        }
        // The move's scan is queued; the workers run it while another dies.
        drain();
        HexCreature* victim = creatures[static_cast<std::size_t>(HexRandom::getUniformInt(0, 39))];
        if (round % 4 == 1 && victim != mover && alive(victim)) {
            victim->setProperty(HexCreature::ALIVE, 0, EFFECTIVE);
            world.removeCreatureFromTerrain(victim->getId());
        }
        // The tick ends as the world's does, with the queue worked off.
        settle();
        serverTick();
        serverTick();
        ASSERT_TRUE(watchesHoldTheLivingWithinRange(watches, creatures)) << "round " << round;
    }
}

// Every round one creature dies and every living creature steps one column,
// all within one drain, so pairs keep crossing the search radius together;
// the dead leave the terrain, as they do in play. As the world's tick does,
// the tick ends with the detector's queue worked off before the clock moves
// on: a step's scan finds a creature that stepped at the same time by the
// column it left, which names it only for the rest of that tick. After every
// tick each living centre's watch holds exactly the living creatures within
// its range.
TEST_F(HexProximityDetectorThreadsTest, WatchesHoldTheLivingWithinRangeWhileAllStepTogetherAndSomeDie) {
    HexRandom::seed(58);
    const std::vector<HexCreature*> creatures = placeCrowd(40);
    const std::vector<std::unique_ptr<CrowdWatch>> watches = watchEveryOther(creatures);
    serverTick();
    serverTick();
    for (int round = 0; round < 30; ++round) {
        std::vector<std::pair<HexCreature*, HexCoord>> steps;
        for (HexCreature* creature : creatures) {
            if (!alive(creature)) continue;
            const HexCoord2d step = HexCoord2d(creature->getPos()) +
                                    HexCoord2d::HexCoord2dFromDirection(
                                        static_cast<HexCoord2d::HexDirection>(HexRandom::getUniformInt(0, 5)));
            steps.emplace_back(creature, at(std::clamp(step.q, 0, 15), std::clamp(step.r, 0, 15)));
        }
        // The death comes before the steps: a scan that read the victim
        // standing just before it died can tell of its entry after the
        // re-checks of its removal, and nothing measures it again.
        HexCreature* victim = creatures[static_cast<std::size_t>(HexRandom::getUniformInt(0, 39))];
        if (alive(victim)) {
            victim->setProperty(HexCreature::ALIVE, 0, EFFECTIVE);
            world.removeCreatureFromTerrain(victim->getId());
        }
        for (const auto& [creature, cell] : steps) {
            if (alive(creature)) world.setCreature(creature, cell);
        }
        settle();
        serverTick();
        serverTick();
        ASSERT_TRUE(watchesHoldTheLivingWithinRange(watches, creatures)) << "round " << round;
    }
}

// A crowd's first full checks hand the detector a burst of results. The
// buffers that carried it are given back once the burst has passed, and the
// watches keep hearing everything as their buffers grow again.
TEST_F(HexProximityDetectorThreadsTest, ABurstsBuffersAreGivenBackOnceItHasPassed) {
    HexRandom::seed(4242);
    const std::vector<HexCreature*> creatures = placeCrowd(160);
    std::vector<std::unique_ptr<CrowdWatch>> watches;
    for (HexCreature* creature : creatures) {
        watches.push_back(watchCrowd(creature, 8));
    }
    serverTick();
    serverTick();
    ASSERT_TRUE(watchesHoldTheLivingWithinRange(watches, creatures));
    const std::size_t afterBurst = detector()->getRetainedResultCapacity();
    // Every watch heard of about a hundred others.
    EXPECT_GT(afterBurst, 20000u);
    for (int tick = 0; tick < 600; ++tick) {
        serverTick();
    }
    EXPECT_LT(detector()->getRetainedResultCapacity(), afterBurst / 4);
    for (int round = 0; round < 10; ++round) {
        for (std::size_t i = 0; i < creatures.size(); i += 7) {
            world.setCreature(creatures[i], at(HexRandom::getUniformInt(0, 15), HexRandom::getUniformInt(0, 15)));
        }
        settle();
        serverTick();
        serverTick();
        ASSERT_TRUE(watchesHoldTheLivingWithinRange(watches, creatures)) << "round " << round;
    }
}

// A crowd whose watches are all made in one tick is measured by one round of
// full checks, each of which notes its own creature's side of a pair and
// leaves the other's side to the other's check when that is of the round.
// Every watch still hears each creature within its range once, at the second
// tick: those of creatures with a creature watch of their own, those whose
// creature watches only items, and those of creatures without any watch.
TEST_F(HexProximityDetectorThreadsTest, ARoundOfFullChecksTellsEveryWatchEachCreatureWithinRangeOnce) {
    HexRandom::seed(9090);
    const std::vector<HexCreature*> creatures = placeCrowd(48);
    // Creatures 1 to 30 watch creatures, two of them twice; 31 to 36 watch
    // only items; 37 to 48 watch nothing.
    std::vector<HexCreature*> centres;
    std::vector<int> ranges;
    for (std::size_t i = 0; i < 30; ++i) {
        centres.push_back(creatures[i]);
        ranges.push_back(2 + static_cast<int>(i % 7));
    }
    centres.push_back(creatures[3]);
    ranges.push_back(12);
    centres.push_back(creatures[17]);
    ranges.push_back(0);
    std::vector<std::vector<Heard>> heard(centres.size());
    std::vector<std::unique_ptr<EventSubscription>> handles;
    for (std::size_t i = 0; i < centres.size(); ++i) {
        handles.push_back(
            detector()->subscribeToCreatureProximityEvent(centres[i]->getId(), ranges[i], recorder(heard[i])));
    }
    std::vector<Heard> items;
    for (std::size_t i = 30; i < 36; ++i) {
        handles.push_back(detector()->subscribeToItemProximityEvent(creatures[i]->getId(), 5, recorder(items)));
    }
    const uint32_t t = now();
    serverTick();
    for (const std::vector<Heard>& calls : heard) {
        ASSERT_TRUE(calls.empty()) << "the full checks are queued at the first tick after subscribing";
    }
    serverTick();
    for (std::size_t i = 0; i < centres.size(); ++i) {
        std::vector<uint64_t> told;
        for (const Heard& h : take(heard[i])) {
            EXPECT_EQ(h.type, ENTER);
            EXPECT_EQ(h.tick, t + 2);
            told.push_back(h.id);
        }
        std::sort(told.begin(), told.end());
        std::vector<uint64_t> within;
        for (const HexCreature* other : creatures) {
            if (centres[i]->getPos().getDistance2d(other->getPos()) <= ranges[i]) within.push_back(other->getId());
        }
        EXPECT_EQ(told, within) << "watch " << i << " of creature " << centres[i]->getId() << ", range " << ranges[i];
    }
    EXPECT_TRUE(items.empty());
    // Nothing is told twice later, and the round's pairs are measured on.
    serverTick();
    serverTick();
    for (std::size_t i = 0; i < centres.size(); ++i) {
        EXPECT_TRUE(take(heard[i]).empty()) << "watch " << i << " heard a repeat";
    }
    // A creature without a watch, beyond the first watch's range, steps
    // into it: the round noted it in that centre's near set.
    auto stranger = std::find_if(creatures.begin() + 36, creatures.end(), [&](const HexCreature* other) {
        return creatures[0]->getPos().getDistance2d(other->getPos()) > ranges[0];
    });
    ASSERT_NE(stranger, creatures.end());
    moveTo(*stranger, creatures[0]->getPos());
    serverTick();
    EXPECT_EQ(take(heard[0]), (std::vector<Heard>{{ENTER, t + 5, (*stranger)->getId(), {}}}));
}

// Newcomers placed, watching and reporting where they stand many times in
// one drain: at the tick their full checks replace the scans of them that
// still wait in the queue, which measured nothing the checks do not. Every
// watch, the older creatures' and the newcomers', then holds exactly the
// creatures within its range, and nobody is told of a creature twice. A
// newcomer that stepped after it subscribed may have been scanned from
// where it stood before, after the first tick took its findings: the stale
// news comes with the full check's, at the second tick, and is corrected
// at the third.
TEST_F(HexProximityDetectorThreadsTest, NewcomersWhoseScansStillWaitAtTheirFullChecksAreFoundByEveryWatch) {
    HexRandom::seed(6061);
    std::vector<HexCreature*> creatures = placeCrowd(16);
    std::vector<std::unique_ptr<CrowdWatch>> watches = watchEveryOther(creatures);
    serverTick();
    serverTick();
    ASSERT_TRUE(watchesHoldTheLivingWithinRange(watches, creatures));
    for (int round = 0; round < 6; ++round) {
        std::vector<HexCreature*> newcomers;
        for (int i = 0; i < 8; ++i) {
            const uint64_t id = 100 + static_cast<uint64_t>(round * 8 + i);
            newcomers.push_back(addCreature(id, at(HexRandom::getUniformInt(0, 15), HexRandom::getUniformInt(0, 15))));
            creatures.push_back(newcomers.back());
            watches.push_back(watchCrowd(newcomers.back(), 2 + i % 5));
        }
        // Some newcomers step after they subscribed; all report again where
        // they stand, so that scans of them wait while the tick runs.
        for (std::size_t i = 0; i < newcomers.size(); i += 3) {
            const HexCoord2d step = HexCoord2d(newcomers[i]->getPos()) + HexCoord2d(1, 0);
            world.setCreature(newcomers[i], at(std::clamp(step.q, 0, 15), step.r));
        }
        drain();
        for (int again = 0; again < 40; ++again) {
            for (HexCreature* newcomer : newcomers) {
                const HexCoord pos = newcomer->getPos();
                EventHandler::addEvent(HexEvent::makeCreatureUpdatePosEvent(newcomer->getId(), pos, pos));
            }
        }
        serverTick();
        serverTick();
        serverTick();
        ASSERT_TRUE(watchesHoldTheLivingWithinRange(watches, creatures)) << "round " << round;
        for (const auto& watch : watches) {
            ASSERT_EQ(watch->repeats, 0) << "round " << round << ", centre " << watch->centre->getId();
        }
    }
}

} // namespace
