#include "events/SubscriberSlots.h"

#include <gtest/gtest.h>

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
