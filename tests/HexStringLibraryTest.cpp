/*
 * Checks a two-way table between texts and numeric ids. addString gives a new text the next free
 * id or places it at one the caller chose, getString and getId look up either way, and a miss
 * yields an empty text or 0. Further tests read from several threads during additions and check
 * that a missing id is reported through the event bus.
 */
#include "HexStringLibrary.h"

#include "events/EventBusFixture.h"
#include "events/SubscriptionLabel.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

TEST(HexStringLibraryTest, AddsLooksUpAndHandsOutIdsInOrder) {
    HexStringLibrary strings;
    EXPECT_EQ(strings.addString("rat"), 1u);
    EXPECT_EQ(strings.addString("bat"), 2u);
    // Adding a known text returns the id it already has and uses up no new one.
    EXPECT_EQ(strings.addString("rat"), 1u);
    EXPECT_EQ(strings.getString(2), "bat");
    EXPECT_EQ(strings.getId("cat"), 0u);
    EXPECT_EQ(strings.getId("cat"), 0u); // looking up added nothing
    // An empty text is an entry like others with its own id, so an empty result from getString
    // does not prove that the id is missing.
    EXPECT_EQ(strings.addString(""), 3u);
    EXPECT_EQ(strings.getString(3), "");
    EXPECT_EQ(strings.getString(99), ""); // missing: empty text
}

TEST(HexStringLibraryTest, ExplicitIds) {
    HexStringLibrary strings;
    strings.addString("rat");
    strings.addString("bat");
    EXPECT_EQ(strings.addString("wolf", 7), 7u);
    EXPECT_EQ(strings.getString(7), "wolf");
    EXPECT_EQ(strings.getId("wolf"), 7u);
    EXPECT_EQ(strings.addString("newt"), 3u); // the counter did not move

    // Replacing the text of an id leaves the old text pointing at it.
    strings.addString("owl", 1);
    EXPECT_EQ(strings.getString(1), "owl");
    // The two directions are kept separately: id 1 now reads "owl", yet "rat" still leads to 1.
    EXPECT_EQ(strings.getId("rat"), 1u);
}

TEST(HexStringLibraryTest, AddingNeverReusesAnIdPlacedExplicitly) {
    HexStringLibrary strings;
    strings.addString("from server", 1);
    strings.addString("also from server", 2);
    strings.addString("later from server", 4);
    // Ids 1, 2 and 4 are taken, so the counter passes over 1 and 2 to give 3, and the next
    // addition skips 4 and gives 5.
    EXPECT_EQ(strings.addString("local"), 3u);
    EXPECT_EQ(strings.addString("local two"), 5u);
    EXPECT_EQ(strings.getString(1), "from server");
    EXPECT_EQ(strings.getString(2), "also from server");
    EXPECT_EQ(strings.getString(4), "later from server");
    EXPECT_EQ(strings.getId("from server"), 1u);
}

TEST(HexStringLibraryThreadsTest, ReadersRunWhileTheMainThreadAdds) {
    HexStringLibrary strings;
    uint64_t known = strings.addString("known");
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&strings, known] {
            for (int i = 0; i < 2000; ++i) {
                EXPECT_EQ(strings.getString(known), "known");
                // The word may or may not have been added yet, so the result is not checked; the
                // call is there to overlap with addString.
                strings.getId("word " + std::to_string(i));
            }
        });
    }
    for (int i = 0; i < 2000; ++i) strings.addString("word " + std::to_string(i));
    for (std::thread& reader : readers) reader.join();
    // "known" took 1 and "word 0" took 2, so "word 1999" has 2001. The readers' failed look-ups
    // used up no ids.
    EXPECT_EQ(strings.getId("word 1999"), 2001u);
}

class HexStringLibraryBusTest : public EventBusFixture {};

TEST_F(HexStringLibraryBusTest, EachMissingLookUpQueuesOneStringInvalidEvent) {
    HexStringLibrary strings;
    strings.addString("rat");
    std::vector<uint64_t> reported;
    auto subscription = EventHandler::subscribeToEvent(
        HexEvent::STRING_INVALID_EVENT,
        [&reported](HexEvent* event) { reported.push_back(event->getValue<uint64_t>(HexEvent::STRING_ID)); },
        subscriptionLabel());
    EXPECT_EQ(strings.getString(99), "");
    EXPECT_EQ(strings.getString(99), "");
    EXPECT_EQ(strings.getString(1), "rat");
    bus->processEvents();
    // Repeated misses are not merged, and the successful look-up of id 1 adds nothing. The list is
    // compared after processEvents, which delivers the queued events.
    EXPECT_EQ(reported, (std::vector<uint64_t>{99, 99}));
}
