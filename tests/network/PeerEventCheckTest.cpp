// The check of an event that arrived from a peer: a table of hostile events,
// each refused with a reason, beside the well-formed ones that pass.
#include "network/PeerEventCheck.h"

#include "creatures/HexCreature.h"
#include "events/HexEvent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using E = HexEvent;

// The size handed to the checks: q and r from 0 to 15 lie in the world and 16 is the first beyond
// it, while levels run from 0 to 63 whatever this size is.
constexpr int32_t WORLD = 16;

// Takes the event over and hands the same one back with a sequence number. An event without COUNT
// is refused for that alone, so a case meant to show another fault needs the number first; the 7
// itself has no meaning.
std::unique_ptr<HexEvent> numbered(std::unique_ptr<HexEvent> event) {
    const uint32_t count = 7;
    event->setField(E::COUNT, &count, sizeof(count));
    return event;
}

// A string value whose declared length disagrees with its bytes.
void setLyingString(HexEvent& event, E::DataType key, uint64_t declared, std::size_t actual) {
    // The value is an 8-byte count followed by the text, here filled with the letter a. With
    // declared 1000000 and actual 10 it takes 18 bytes, of which the first 8 claim a million.
    std::vector<uint8_t> bytes(8 + actual, 'a');
    std::memcpy(bytes.data(), &declared, 8);
    event.setField(key, bytes.data(), bytes.size());
}

TEST(PeerEventCheckTest, WellFormedRequestsOfEveryShapePass) {
    // The edge of what passes: the last q, the first r and the top level of a world of size 16.
    const HexCoord pos{15, 0, 63};
    std::vector<std::unique_ptr<HexEvent>> events;
    events.push_back(E::makeVersionCheckRequestEvent());
    events.push_back(E::makeTickRequestEvent());
    events.push_back(E::makeCreatureMoveRequestEvent(4, HexCoord2d::DIRECTION_5));
    events.push_back(E::makeCreaturePathMoveRequestEvent(4, pos));
    events.push_back(E::makeAbilityUseRequestEvent(4, 9, pos, HexFace::FACE_BOTTOM, 0));
    events.push_back(E::makeChatMessageRequestEvent(4, std::string(768, 'z')));
    // A two-byte character, so that the UTF-8 check is seen to let through more than plain ASCII.
    events.push_back(E::makeRenameCreatureRequestEvent(4, 4, "\xC3\xA9mile"));
    events.push_back(E::makeColumnInfoRequestEvent(HexCoord2d(0, 15)));
    events.push_back(E::makeProfileSetupRequestEvent("uid", 0));
    for (auto& event : events) {
        // Read before the move below: afterwards the pointer in the vector is null, and the
        // failure message could not ask it for its type.
        const E::EventType type = event->getType();
        // An empty reason means that the event passes. The numbered event is a temporary that
        // lives until the end of the full expression, long enough for the check to read it.
        EXPECT_EQ(PeerEventCheck::checkFromClient(*numbered(std::move(event)), WORLD), "") << type;
    }
    // A server's answers, at the client.
    EXPECT_EQ(PeerEventCheck::checkFromServer(*numbered(E::makeServerTickEvent(5, false)), WORLD), "");
    EXPECT_EQ(PeerEventCheck::checkFromServer(*numbered(E::makeVersionCheckEvent(true)), WORLD), "");
    // A chat line names its speaker: the longest text and name a server sends.
    EXPECT_EQ(PeerEventCheck::checkFromServer(
                  *numbered(E::makeChatMessageEvent(4, std::string(768, 'z'), std::string(256, 'n'))), WORLD),
              "");
}

TEST(PeerEventCheckTest, HostileEventsAreRefusedWithAReason) {
    // Holds a function that builds the event rather than the event: the table is filled from an
    // initializer list, which copies its elements, and a unique_ptr cannot be copied.
    struct Case {
        std::string name;
        std::function<std::unique_ptr<HexEvent>()> make;
        std::string reason; // a part of the reason given
    };
    const HexCoord pos{3, 3, 2};
    const std::vector<Case> cases = {
        {"no sequence number", [] { return E::makeTickRequestEvent(); }, "no COUNT field"},
        {"unknown kind", [] { return numbered(std::make_unique<HexEvent>(static_cast<E::EventType>(250))); },
         "unknown event type 250"},
        {"a missing field",
         [] {
             // Built by hand with the creature's id alone, so that DIRECTION is the field found
             // missing.
             auto event = numbered(std::make_unique<HexEvent>(E::CREATURE_MOVE_REQUEST_EVENT));
             event->addValue<uint64_t>(E::CREATURE_ID, 4);
             return event;
         },
         "lacks its field DIRECTION"},
        {"a field of another kind",
         [] {
             auto event = numbered(E::makeCreatureStopRequestEvent(4));
             // The request is complete without this field; one field too many is enough to have it
             // refused.
             event->addValue<uint64_t>(E::TARGET_ID, 5);
             return event;
         },
         "carries a field TARGET_ID"},
        {"a short id",
         [] {
             auto event = numbered(E::makeCreatureStopRequestEvent(4));
             // The same id, 4, but in 4 bytes instead of 8: only the width is wrong.
             const uint32_t shortId = 4;
             event->setField(E::CREATURE_ID, &shortId, sizeof(shortId));
             return event;
         },
         "CREATURE_ID has 4 bytes, not 8"},
        {"a text longer than its limit",
         [] {
             auto event = numbered(E::makeRenameCreatureRequestEvent(4, 4, "a"));
             // Count and bytes agree at 300 here, so only the limit of 256 is broken.
             setLyingString(*event, E::NAME, 300, 300);
             return event;
         },
         "NAME is not a text of at most 256 bytes"},
        {"a text whose count lies",
         [] {
             auto event = numbered(E::makeRenameCreatureRequestEvent(4, 4, "a"));
             // The count promises 1000000 bytes where 10 follow; a reader that believed it would
             // run past the end of the value.
             setLyingString(*event, E::NAME, 1000000, 10);
             return event;
         },
         "NAME is not a text"},
        {"malformed UTF-8", [] { return numbered(E::makeChatMessageRequestEvent(4, "\xFF\xFE")); }, "not UTF-8"},
        {"a direction out of range",
         [] { return numbered(E::makeCreatureMoveRequestEvent(4, static_cast<HexCoord2d::HexDirection>(6))); },
         "DIRECTION is 6"},
        {"a negative face",
         [pos] { return numbered(E::makeAbilityUseRequestEvent(4, 9, pos, static_cast<HexFace::Face>(-1), 0)); },
         "TILE_FACE is -1"},
        {"a position past the world", [] { return numbered(E::makeCreaturePathMoveRequestEvent(4, {16, 0, 2})); },
         "POS lies outside"},
        {"a level past the column", [] { return numbered(E::makeCreaturePathMoveRequestEvent(4, {1, 1, 64})); },
         "POS lies outside"},
        {"a target far away",
         [] { return numbered(E::makeAbilityUseRequestEvent(4, 9, {-2000000, 0, 1}, HexFace::FACE_TOP, 0)); },
         "TARGET_POS lies outside"},
        {"a column past the world", [] { return numbered(E::makeColumnInfoRequestEvent(HexCoord2d(0, 99))); },
         "POS2D lies outside"},
    };
    for (const Case& c : cases) {
        // The factories of this table number their events themselves, since the first case has to
        // arrive without a number.
        const std::string reason = PeerEventCheck::checkFromClient(*c.make(), WORLD);
        EXPECT_NE(reason, "") << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    }
}

TEST(PeerEventCheckTest, AClientTakesOnlyWhatAServerSends) {
    // The cell lies inside the world and the client's own request of this shape passes at the
    // server, so it is the direction of travel that gets it refused here.
    EXPECT_NE(PeerEventCheck::checkFromServer(*numbered(E::makeAbilityUseRequestEvent(4, 9, {1, 1, 1},
                                                                                       HexFace::FACE_TOP, 0)),
                                              WORLD),
              "");
    EXPECT_NE(PeerEventCheck::checkFromServer(*numbered(E::makeKeyEvent(65, 0, 1, 0)), WORLD), "");
    EXPECT_EQ(PeerEventCheck::checkFromServer(*numbered(E::makeDisconnectEvent(3)), WORLD), "");
}

// A server's cell far outside the client's terrain once froze the client in
// its coordinate arithmetic: the client holds a server to its world as the
// server holds a client.
TEST(PeerEventCheckTest, AClientTakesCellsOnlyInsideItsTerrain) {
    // Unlike the table of hostile requests, this one mixes events taken and refused, and sets the
    // terrain size for each case: 0 stands for a client that has not learned the size yet, when
    // cells are held to the largest terrain, so 2047 passes and 2048 does not.
    struct Case {
        std::string name;
        std::function<std::unique_ptr<HexEvent>()> make;
        int32_t terrainSize;
        std::string reason; // empty: taken
    };
    // The last cell on both axes at the top level. The lambdas capture it by reference, which
    // holds because they run in the loop below, within its lifetime.
    const HexCoord inside{15, 15, 63};
    const std::vector<Case> cases = {
        {"a step inside", [&] { return E::makeCreatureUpdatePosEvent(4, {0, 0, 0}, inside); }, WORLD, ""},
        {"the largest cell", [&] { return E::makeCreatureUpdatePosEvent(4, {1, 1, 0}, {2147483647, 0, 0}); }, WORLD,
         "POS lies outside"},
        {"the smallest cell", [&] { return E::makeCreatureUpdatePosEvent(4, {1, 1, 0}, {0, -2147483647 - 1, 0}); },
         WORLD, "POS lies outside"},
        {"an old cell outside", [&] { return E::makeCreatureUpdatePosEvent(4, {16, 0, 0}, inside); }, WORLD,
         "OLD_POS lies outside"},
        {"a level past the column", [&] { return E::makeCreatureInfoEvent(4, {1, 1, 64}, {}, HexCreature::EFFECTIVE_PROPERTIES); },
         WORLD, "POS lies outside"},
        {"a level below", [&] { return E::makeItemPlacedEvent(9, {1, 1, -1}); }, WORLD, "POS lies outside"},
        {"a step to beyond", [&] { return E::makeCreatureStartMoveEvent(4, inside, {16, 15, 1}, 5, 9); }, WORLD,
         "TARGET_POS lies outside"},
        {"a flight from beyond", [&] { return E::makeVisualEffectProjectileEvent({-1, 0, 1}, inside, 5, 9, 3); },
         WORLD, "POS lies outside"},
        {"a column beyond", [&] { return E::makeColumnInfoEvent(HexCoord2d(16, 0), {}); }, WORLD,
         "POS2D lies outside"},
        {"before the size: the largest terrain", [&] { return E::makeTileItemsEvent({2047, 2047, 0}, {}); }, 0, ""},
        {"before the size: past the largest", [&] { return E::makeTileItemsEvent({2048, 0, 0}, {}); }, 0,
         "POS lies outside"},
    };
    for (const Case& c : cases) {
        const std::string reason = PeerEventCheck::checkFromServer(*numbered(c.make()), c.terrainSize);
        // An empty expectation needs its own comparison: find with an empty text succeeds at
        // position 0 of whatever reason came back, so a refusal would go unnoticed.
        if (c.reason.empty()) {
            EXPECT_EQ(reason, "") << c.name;
        } else {
            // This also fails when the event is taken, as a non-empty text is not found in an
            // empty reason.
            EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
        }
    }
}

} // namespace
