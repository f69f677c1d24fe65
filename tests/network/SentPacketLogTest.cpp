// What a server's connection remembers of the datagrams it sent: the thing
// each one carried news of, taken once when a client names it lost.
#include "network/SentPacketLog.h"

#include "events/HexEvent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using E = HexEvent;
using S = SentPacketLog::Subject;

TEST(SentPacketLogTest, EachKindOfNewsNamesTheThingWhoseStateItChanged) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<HexEvent>()> make;
        S subject;
        uint64_t id;
        HexCoord pos;
    };
    const HexCoord cell(4, 5, 6);
    const std::vector<Case> cases = {
        {"column", [] { return E::makeColumnInfoEvent(HexCoord2d(4, 5), {}); }, S::COLUMN, 0, HexCoord(4, 5, 0)},
        {"tile items",
         [&] {
             return E::makeTileItemsEvent(cell, {1, 2});
         },
         S::TILE, 0, cell},
        {"item placed", [&] { return E::makeItemPlacedEvent(9, cell); }, S::TILE, 0, cell},
        {"item removed", [&] { return E::makeItemRemovedEvent(9, cell); }, S::TILE, 0, cell},
        {"step", [&] { return E::makeCreatureStartMoveEvent(7, cell, HexCoord(5, 5, 6), 1, 2); }, S::CREATURE, 7, {}},
        {"out of range", [] { return E::makeCreatureOutOfRangeEvent(7); }, S::CREATURE, 7, {}},
        {"item", [] { return E::makeItemDeletedEvent(9); }, S::ITEM, 9, {}},
        {"container", [] { return E::makeContainerDeletedEvent(3); }, S::CONTAINER, 3, {}},
        {"tick", [] { return E::makeServerTickEvent(100, false); }, S::CLOCK, 0, {}},
        {"autosave pause", [] { return E::makeGamePauseEvent(0, true, 100); }, S::CLOCK, 0, {}},
        // Not the record of the player who paused: the clock.
        {"a player's pause", [] { return E::makeGamePauseEvent(7, true, 100); }, S::CLOCK, 0, {}},
        {"chat", [] { return E::makeChatMessageEvent(0, "hello", "Ann"); }, S::NONE, 0, {}},
    };
    for (const Case& c : cases) {
        const SentPacketLog::Entry entry = SentPacketLog::subjectOf(*c.make());
        EXPECT_EQ(entry.subject, c.subject) << c.name;
        EXPECT_EQ(entry.id, c.id) << c.name;
        EXPECT_EQ(entry.pos, c.pos) << c.name;
    }
}

TEST(SentPacketLogTest, LostNumbersAreTakenOnceEachThingOnceAndOnlyWhileRemembered) {
    SentPacketLog log;
    log.note(10, *E::makeCreatureOutOfRangeEvent(7));
    log.note(11, *E::makeChatMessageEvent(0, "hello", "Ann"));
    log.note(12, *E::makeCreatureStartMoveEvent(7, HexCoord(1, 1, 1), HexCoord(2, 1, 1), 1, 2));
    log.note(13, *E::makeItemPlacedEvent(9, HexCoord(1, 1, 1)));
    const std::vector<SentPacketLog::Entry> taken = log.take(10, 4);
    ASSERT_EQ(taken.size(), 2u); // the creature once, the tile; a chat line is no state
    EXPECT_EQ(taken[0].subject, S::CREATURE);
    EXPECT_EQ(taken[1].subject, S::TILE);
    EXPECT_TRUE(log.take(10, 4).empty());

    // A number whose place a later one took is forgotten; the later one is held.
    log.note(20, *E::makeCreatureOutOfRangeEvent(8));
    log.note(20 + SentPacketLog::CAPACITY, *E::makeCreatureOutOfRangeEvent(9));
    EXPECT_TRUE(log.take(20, 1).empty());
    ASSERT_EQ(log.take(20 + SentPacketLog::CAPACITY, 1).size(), 1u);
    // A request for more numbers than are remembered reads each place once.
    log.note(30, *E::makeCreatureOutOfRangeEvent(8));
    EXPECT_EQ(log.take(0, 0xFFFFFFFFu).size(), 1u);
}

// A repair carries nothing to repair, but for a creature's first repair,
// which is repaired once more: a creature standing still may have no news
// that would mend it.
TEST(SentPacketLogTest, OnlyACreaturesFirstRepairIsRepairedOnceMore) {
    SentPacketLog log;
    log.noteRepair(50);
    log.noteFirstRepair(51, *E::makeItemPlacedEvent(9, HexCoord(1, 1, 1)));
    log.noteFirstRepair(52, *E::makeCreatureOutOfRangeEvent(7));
    const std::vector<SentPacketLog::Entry> taken = log.take(50, 3);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].subject, S::CREATURE);
    EXPECT_EQ(taken[0].id, 7u);
    EXPECT_TRUE(taken[0].repair);
    EXPECT_TRUE(log.take(50, 3).empty());
}

// A repair that the budget stops leaves the thing it stopped at, and those
// after it, for a later call; what it went through stays taken.
TEST(SentPacketLogTest, ARepairStoppedByTheBudgetLeavesTheRestForLater) {
    SentPacketLog log;
    for (uint32_t number = 40; number < 44; ++number) {
        log.note(number, *E::makeItemPlacedEvent(9, HexCoord(static_cast<int32_t>(number), 1, 1)));
    }
    int budget = 2;
    std::vector<int32_t> repaired;
    const auto repair = [&](const SentPacketLog::Entry& entry) {
        if (budget-- <= 0) return false;
        repaired.push_back(entry.pos.q);
        return true;
    };
    EXPECT_FALSE(log.take(40, 4, repair));
    EXPECT_EQ(repaired, (std::vector<int32_t>{40, 41}));
    budget = 10;
    EXPECT_TRUE(log.take(40, 4, repair));
    EXPECT_EQ(repaired, (std::vector<int32_t>{40, 41, 42, 43}));
    EXPECT_TRUE(log.take(40, 4, repair));
    EXPECT_EQ(repaired.size(), 4u);
}

} // namespace
