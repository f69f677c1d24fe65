/*
 * Pins down when a request that arrives late may still be acted on. Each test first feeds numbered
 * requests to note() and then asks admitsLate() about other numbers, so the answers rest on what
 * was noted before. One test goes through kinds and subjects, the other through the counter's
 * wrap.
 */
#include "server/RequestRecency.h"

#include "events/HexEvent.h"
#include "geometry/HexCoord.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using E = HexEvent;

HexCoord2d::HexDirection direction(int index) { return static_cast<HexCoord2d::HexDirection>(index); }

// Requests that set a state: a late one is taken only while no newer one of
// its kind for the same subject was; acts (chat, crafts, item moves) always.
TEST(RequestRecencyTest, ALateRequestIsTakenUnlessANewerOneOfItsKindForItsSubjectWas) {
    RequestRecency recency;
    recency.note(*E::makeCreatureMoveRequestEvent(5, direction(2)), 10);
    // The late target request, 11, names 78 instead of 77 and is still refused: its subject is
    // creature 5, not the thing targeted.
    recency.note(*E::makeTargetRequestEvent(5, 77), 12);
    recency.note(*E::makeChatMessageRequestEvent(5, "newer"), 20);
    // Here the subject is the renamed thing: 13 is refused for 9 but taken for 8, though creature
    // 5 asks both times.
    recency.note(*E::makeRenameCreatureRequestEvent(5, 9, "Newer"), 14);

    struct Case {
        const char* what;
        std::unique_ptr<HexEvent> request;
        uint32_t number;
        bool taken;
    };
    Case cases[] = {
        {"an older step of the same creature", E::makeCreatureMoveRequestEvent(5, direction(3)), 9, false},
        {"an older stop: a step, a turn and a stop set one motion", E::makeCreatureStopRequestEvent(5), 8, false},
        {"an older turn", E::makeCreatureRotateRequestEvent(5, direction(1)), 7, false},
        {"a late step that no newer one overtook", E::makeCreatureMoveRequestEvent(5, direction(3)), 11, true},
        {"an older step of another creature", E::makeCreatureMoveRequestEvent(6, direction(3)), 9, true},
        {"an older target", E::makeTargetRequestEvent(5, 78), 11, false},
        {"an older rename of the same thing", E::makeRenameCreatureRequestEvent(5, 9, "Older"), 13, false},
        {"an older rename of another thing", E::makeRenameCreatureRequestEvent(5, 8, "Other"), 13, true},
        {"an older chat line", E::makeChatMessageRequestEvent(5, "older"), 15, true},
        {"an older pause toggle", E::makeGamePauseRequestEvent(5), 3, true},
    };
    // By reference, since a Case owns its request through a unique_ptr and cannot be copied.
    for (const Case& c : cases) {
        EXPECT_EQ(recency.admitsLate(*c.request, c.number), c.taken) << c.what;
    }
}

// Counting on from 0xFFFFFFF0, 3 comes 19 numbers later, so the smaller value is the newer one.
TEST(RequestRecencyTest, NumbersCompareAcrossTheCountersWrap) {
    RequestRecency recency;
    recency.note(*E::makeCreatureMoveRequestEvent(5, direction(2)), 3); // after the wrap
    EXPECT_FALSE(recency.admitsLate(*E::makeCreatureMoveRequestEvent(5, direction(1)), 0xFFFFFFF0u));
    recency.note(*E::makeCreatureMoveRequestEvent(5, direction(1)), 0xFFFFFFF0u); // late, never moves the last one back
    // Had the late note replaced 3, number 2 would be 18 ahead of the last one and be taken.
    EXPECT_FALSE(recency.admitsLate(*E::makeCreatureMoveRequestEvent(5, direction(1)), 2));
}

} // namespace
