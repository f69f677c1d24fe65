// Which of the server's datagrams that come late a client may still apply:
// one that no newer news of the same thing overtook. A tile's state and its
// items are two things; a column's answer replaces its tiles and clears what
// lies and stands there, so it is weighed against every tile and creature
// news of its column, and they against it.
#include "client/NewsRecency.h"

#include "events/HexEvent.h"
#include "geometry/HexCoord.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using E = HexEvent;
using Make = std::function<std::unique_ptr<HexEvent>()>;

const HexCoord TILE(10, 20, 5);
const HexCoord SAME_COLUMN(10, 20, 9);
const HexCoord NEXT_COLUMN(11, 20, 5);

Make step(uint64_t creature, const HexCoord& to) {
    return [=] { return E::makeCreatureStartMoveEvent(creature, HexCoord(to.q - 1, to.r, to.z), to, 100, 110); };
}
Make tileItems(const HexCoord& pos) { return [=] { return E::makeTileItemsEvent(pos, {7}); }; }
Make tileState(const HexCoord& pos) { return [=] { return E::makeTileInfoEvent(pos, {}); }; }
Make columnAnswer(const HexCoord& pos) {
    return [=] { return E::makeColumnInfoEvent(HexCoord2d(pos.q, pos.r), {}); };
}

TEST(NewsRecencyTest, ALateDatagramIsAppliedOnlyWhereNoNewerNewsOfItsThingsWas) {
    struct Case {
        std::string what;
        Make late;  // numbered 10, it comes after
        Make newer; // numbered 11, applied first
        bool admitted;
    };
    const std::vector<Case> cases = {
        {"a step of another creature", step(1, TILE), step(2, TILE), true},
        {"a record of a creature that stepped since", [] {
             return E::makeCreatureInfoEvent(1, TILE, {}, CreatureKinds::PropertyType::EFFECTIVE_PROPERTIES);
         }, step(1, NEXT_COLUMN), false},
        {"a creature's effects, whatever its steps", [] { return E::makeStatEffectUpdateEvent(1, 5); },
         step(1, NEXT_COLUMN), true},
        {"a chat line", [] { return E::makeChatMessageEvent(1, "hello", "Ann"); }, step(1, TILE), true},
        {"the clock, after a pause", [] { return E::makeServerTickEvent(500, false); },
         [] { return E::makeGamePauseEvent(1, true, 501); }, false},
        {"a tile's items, after its state", tileItems(TILE), tileState(TILE), true},
        {"a tile's items, after another tile of its column", tileItems(TILE), tileItems(SAME_COLUMN), true},
        {"a tile's items, after their own newer list", tileItems(TILE), tileItems(TILE), false},
        {"a tile's items, after its column's answer", tileItems(TILE), columnAnswer(TILE), false},
        {"a column's answer, after the items of one of its tiles", columnAnswer(TILE), tileItems(SAME_COLUMN), false},
        {"a column's answer, after a creature stepped onto it", columnAnswer(TILE), step(3, SAME_COLUMN), false},
        {"a column's answer, after news of the next column", columnAnswer(TILE), tileItems(NEXT_COLUMN), true},
        {"an item put down, after the item's news", [] { return E::makeItemPlacedEvent(7, TILE); },
         [] { return E::makeItemDeletedEvent(7); }, false},
    };
    for (const Case& c : cases) {
        NewsRecency recency;
        const std::unique_ptr<HexEvent> newer = c.newer();
        recency.note(*newer, 11, 0);
        EXPECT_EQ(recency.admitsLate(*c.late(), 10), c.admitted) << c.what;
        // Behind nothing newer, anything is taken.
        EXPECT_TRUE(NewsRecency().admitsLate(*c.late(), 10)) << c.what;
    }
}

// Entries for things whose news is older than any late datagram still
// weighed are let go, so that a long game does not keep one per thing seen.
TEST(NewsRecencyTest, OldEntriesAreLetGo) {
    NewsRecency recency;
    constexpr uint32_t NEWS = 20000;
    // A tile of a column of its own each time: two entries a datagram.
    for (uint32_t number = 1; number <= NEWS; ++number) {
        recency.note(*E::makeTileItemsEvent(HexCoord(static_cast<int32_t>(number), 1, 1), {}), number,
                     number > 4096 ? number - 4096 : 0);
    }
    EXPECT_LT(recency.size(), NEWS);
    EXPECT_GE(recency.size(), 2 * 4096u) << "the news within reach of a late datagram is kept";
}

} // namespace
