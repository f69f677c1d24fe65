#include "IdLookupTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

// Ids the way the world hands them out (runs of neighbours) and far apart,
// set, replaced and erased in a random order: every look-up answers as a
// tree map does, across growth and the back-shifts of erasure.
TEST(IdLookupTableTest, AnswersAsATreeMapThroughGrowthReplacementAndErasure) {
    std::vector<int> objects(64);
    IdLookupTable<int> table;
    std::map<uint64_t, int*> model;
    std::mt19937_64 draw(7);
    std::vector<uint64_t> ids;
    for (uint64_t id = 1001; id < 1600; ++id) ids.push_back(id);
    for (int i = 0; i < 300; ++i) ids.push_back(draw());
    ids.push_back(0);
    ids.push_back(UINT64_MAX);
    for (int step = 0; step < 20000; ++step) {
        const uint64_t id = ids[draw() % ids.size()];
        if (draw() % 3 == 0) {
            table.erase(id);
            model.erase(id);
        } else {
            int* value = &objects[draw() % objects.size()];
            table.set(id, value);
            model[id] = value;
        }
        if (step % 500 == 0 || step == 19999) {
            ASSERT_EQ(table.size(), model.size()) << "step " << step;
            for (uint64_t probe : ids) {
                const auto found = model.find(probe);
                ASSERT_EQ(table.find(probe), found == model.end() ? nullptr : found->second)
                    << "id " << probe << " step " << step;
            }
        }
    }
    table.clear();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.find(1001), nullptr);
    EXPECT_EQ(table.find(0), nullptr);
}

} // namespace
