#include "behavior/IdWatchMap.h"

#include "events/EventSubscription.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// A watch that logs its end with its tag.
std::unique_ptr<EventSubscription> watch(std::vector<std::string>& ended, const std::string& tag) {
    return std::make_unique<EventSubscription>([&ended, tag](uint64_t) { ended.push_back(tag); });
}

std::vector<uint64_t> keys(const IdWatchMap& watches) {
    std::vector<uint64_t> result;
    for (const auto& [id, handle] : watches) result.push_back(id);
    return result;
}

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
    EXPECT_EQ((watches.end() - 1)->second->getId(), newer);

    EXPECT_EQ(watches.erase(25), 0u);
    EXPECT_EQ(watches.erase(20), 1u);
    EXPECT_EQ(ended, (std::vector<std::string>{"30a", "20"}));
    EXPECT_EQ(watches.count(20), 0u);
    EXPECT_EQ(watches.count(10), 1u);

    watches.clear();
    EXPECT_TRUE(watches.empty());
    EXPECT_EQ(ended, (std::vector<std::string>{"30a", "20", "10", "30b"}));
}

} // namespace
