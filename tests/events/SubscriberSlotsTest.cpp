#include "events/SubscriberSlots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Labels that share their first and last bytes, short ones, an empty one and
// labels made in temporary strings, interleaved and asked for again and again:
// each comes back as one stored copy of its own text.
TEST(SubscriberSlotsTest, InternedLabelsKeepTheirOwnTextWhateverTheyShare) {
    const std::vector<std::string> labels = {
        "BehaviorSetCreatureTarget:131", "BehaviorSetCreatureTargetX:131", "BehaviorSetCreatureTarge:1131",
        "BehaviorSet_CreatureTarget:131", "F:1", "F:2", "", "12345678", "123456789", "Behavior:131",
        "HexProximityDetector:77", std::string(300, 'a'), std::string(299, 'a') + "b",
    };
    std::vector<const std::string*> first;
    for (const std::string& label : labels) first.push_back(SubscriberSlots::internLabel(label));
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < labels.size(); ++i) {
            // A fresh copy each time: the text counts, not where it lies.
            const std::string copy = labels[i];
            const std::string* interned = SubscriberSlots::internLabel(copy);
            EXPECT_EQ(*interned, labels[i]);
            EXPECT_EQ(interned, first[i]) << labels[i];
        }
    }
    for (std::size_t i = 0; i < labels.size(); ++i) {
        for (std::size_t j = i + 1; j < labels.size(); ++j) EXPECT_NE(first[i], first[j]);
    }
}

// Hundreds of chunks of records over three lists, a third of them freed and
// the slots taken again by later records, then more chunks: every list still
// holds exactly its records in increasing id, linked both ways, and every
// freed slot was taken again before a new one was handed out.
TEST(SubscriberSlotsTest, ListsStayWholeAcrossManyChunksAndReusedSlots) {
    SubscriberSlots slots;
    const std::string* label = SubscriberSlots::internLabel("SubscriberSlotsTest:1");
    const uint32_t lists[3] = {slots.makeList(), slots.makeList(), slots.makeList()};
    std::vector<std::vector<uint64_t>> expected(3);
    std::vector<uint32_t> taken;
    uint64_t id = 0;
    auto addOne = [&] {
        ++id;
        const std::size_t list = id % 3;
        bool stored = false;
        const uint32_t slot = slots.add(lists[list], id, [](HexEvent*) {}, label, stored);
        EXPECT_TRUE(stored);
        expected[list].push_back(id);
        return slot;
    };
    for (int i = 0; i < 100000; ++i) taken.push_back(addOne());
    std::vector<uint32_t> freed;
    for (std::size_t i = 0; i < taken.size(); i += 3) {
        const uint64_t gone = slots[taken[i]].id;
        auto& ids = expected[gone % 3];
        ids.erase(std::find(ids.begin(), ids.end(), gone));
        slots.erase(taken[i]);
        freed.push_back(taken[i]);
    }
    std::sort(freed.begin(), freed.end());
    std::vector<uint32_t> reused;
    for (std::size_t i = 0; i < freed.size(); ++i) reused.push_back(addOne());
    std::sort(reused.begin(), reused.end());
    EXPECT_EQ(reused, freed);
    for (int i = 0; i < 50000; ++i) addOne();
    for (std::size_t list = 0; list < 3; ++list) {
        std::vector<uint64_t> walked;
        uint32_t previous = SubscriberSlots::NONE;
        for (uint32_t slot = slots.getList(lists[list]).first; slot != SubscriberSlots::NONE;
             slot = slots[slot].next) {
            EXPECT_EQ(slots[slot].previous, previous);
            walked.push_back(slots[slot].id);
            previous = slot;
        }
        EXPECT_EQ(slots.getList(lists[list]).last, previous);
        EXPECT_EQ(walked, expected[list]) << "list " << list;
        EXPECT_EQ(slots.getList(lists[list]).count, expected[list].size());
    }
}
