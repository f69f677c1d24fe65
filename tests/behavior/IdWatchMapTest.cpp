#include "behavior/IdWatchMap.h"

#include "events/EventSubscription.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// A watch that logs its end with its tag.
std::unique_ptr<EventSubscription> watch(std::vector<std::string>& ended, const std::string& tag) {
    return std::make_unique<EventSubscription>([&ended, tag](uint64_t) { ended.push_back(tag); });
}

std::vector<uint64_t> keys(const IdWatchMap& watches) { return watches.ids(); }

// Replacing a watch ends the old one only once the new one holds the place,
// erasing ends it at once, and the ids iterate ascending whatever the order
// of changes, as the tree map the behaviours used did.
TEST(IdWatchMapTest, ReplacesErasesAndIteratesAsTheTreeMapItReplaces) {
    std::vector<std::string> ended;
    IdWatchMap watches;
    watches.set(30, watch(ended, "30a"));
    watches.set(10, watch(ended, "10"));
    watches.set(20, watch(ended, "20"));
    EXPECT_EQ(keys(watches), (std::vector<uint64_t>{10, 20, 30}));
    EXPECT_TRUE(ended.empty());

    auto replacement = watch(ended, "30b");
    const uint64_t newer = replacement->getId();
    watches.set(30, std::move(replacement));
    EXPECT_EQ(ended, (std::vector<std::string>{"30a"}));
    EXPECT_EQ(watches.size(), 3u);
    EXPECT_EQ(watches.subscriptionId(30), newer);

    EXPECT_EQ(watches.erase(25), 0u);
    EXPECT_EQ(watches.erase(20), 1u);
    EXPECT_EQ(ended, (std::vector<std::string>{"30a", "20"}));
    EXPECT_EQ(watches.count(20), 0u);
    EXPECT_EQ(watches.count(10), 1u);

    watches.clear();
    EXPECT_TRUE(watches.empty());
    EXPECT_EQ(ended, (std::vector<std::string>{"30a", "20", "10", "30b"}));
}

// Thousands of changes over a few hundred ids (0 and the largest id among
// them, in bursts that grow the table and runs that wrap around its end):
// after each one the map holds, finds and lists what a tree map would, and
// every watch ends exactly when its id is replaced, erased or cleared.
TEST(IdWatchMapTest, AgreesWithATreeMapThroughManyChanges) {
    std::vector<std::string> ended;
    std::vector<std::string> expectedEnded;
    auto owned = std::make_unique<IdWatchMap>();
    IdWatchMap& watches = *owned;
    std::map<uint64_t, std::string> model;
    std::mt19937 draws(20261215);
    const auto pickId = [&draws](uint64_t range) {
        const uint64_t pick = draws() % (range + 2);
        return pick == range + 1 ? UINT64_MAX : pick;
    };
    int serial = 0;
    for (int round = 0; round < 6; ++round) {
        const uint64_t range = round % 2 == 0 ? 40 : 400;
        for (int step = 0; step < 3000; ++step) {
            const uint64_t id = pickId(range);
            if (draws() % 3 != 0) {
                const std::string tag = std::to_string(id) + "#" + std::to_string(serial++);
                if (auto old = model.find(id); old != model.end()) expectedEnded.push_back(old->second);
                model[id] = tag;
                watches.set(id, watch(ended, tag));
            } else {
                if (auto old = model.find(id); old != model.end()) {
                    expectedEnded.push_back(old->second);
                    model.erase(old);
                    EXPECT_EQ(watches.erase(id), 1u);
                } else {
                    EXPECT_EQ(watches.erase(id), 0u);
                }
            }
            ASSERT_EQ(ended, expectedEnded) << "round " << round << " step " << step;
            ASSERT_EQ(watches.size(), model.size());
            const uint64_t probe = pickId(range);
            ASSERT_EQ(watches.count(probe), model.count(probe)) << probe;
        }
        std::vector<uint64_t> modelIds;
        for (const auto& [id, tag] : model) modelIds.push_back(id);
        EXPECT_EQ(keys(watches), modelIds);
        if (round % 3 == 2) {
            for (const auto& [id, tag] : model) expectedEnded.push_back(tag);
            model.clear();
            watches.clear();
            EXPECT_EQ(ended, expectedEnded);
            EXPECT_TRUE(watches.empty());
            EXPECT_EQ(watches.subscriptionId(0), 0u);
        }
    }
    // What is left ends with the map, in ascending id.
    for (const auto& [id, tag] : model) expectedEnded.push_back(tag);
    owned.reset();
    EXPECT_EQ(ended, expectedEnded);
}

// A null watch stores nothing: whatever the id held ends, and the id is not watched.
TEST(IdWatchMapTest, ANullWatchEndsTheIdsWatch) {
    std::vector<std::string> ended;
    IdWatchMap watches;
    watches.set(5, watch(ended, "5"));
    watches.set(5, nullptr);
    watches.set(6, nullptr);
    EXPECT_EQ(ended, (std::vector<std::string>{"5"}));
    EXPECT_TRUE(watches.empty());
    EXPECT_EQ(watches.count(6), 0u);
}

} // namespace
