// The city task loader builds a city's creators from a task set written in
// the data-file format: the keys become the creators' arguments, conditions
// are attached, and faulty entries are printed with their name and skipped.
#include "tasks/city_tasks/CreatorWorldFixture.h"

#include "HexFileLoader.h"
#include "HexStringLibrary.h"
#include "crafting/HexCraftingLibrary.h"
#include "tasks/HexCityTaskLoader.h"
#include "tasks/city_tasks/CraftItems.h"
#include "tasks/city_tasks/StockListCrawler.h"
#include "tasks/city_tasks/UseTiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using creator_world::at;
using creator_world::CITY;
using creator_world::CreatorWorldTest;
using creator_world::OTHER_CITY;
using item_world::itemType;

// Each case writes a task set as text, lets a loader fill the fixture's pool from it, and judges
// the lines printed and the creators left behind. condition() builds a single condition, so its
// answer can be read without a creator around it.
class HexCityTaskLoaderTest : public CreatorWorldTest {
protected:
    static constexpr const char* SET_NAME = "LOADER_TEST_SET";

    // The set written as a city task file.
    static HexFileLoader::FileContents set(const std::string& text) { return HexFileLoader::parseFileContents(text); }
    uint64_t setId() const { return HexStringLibrary::getInstance()->addString(SET_NAME); }

    // Fills the pool from the set and returns what was printed.
    std::string fill(const std::string& text, HexCityTaskManager* into = nullptr, uint64_t cityId = CITY) {
        // A null pool stands for the fixture's own. The city id is passed separately and has to be
        // the one the pool was made for, as with otherPool and OTHER_CITY.
        HexCityTaskLoader loader(into != nullptr ? into : pool.get(), setId(), cityId, &world, set(text));
        loader.setFile("tasks.txt");
        // GoogleTest allows one stdout capture at a time, so it opens just before the load and
        // closes in the return; a caller must not hold one of its own.
        testing::internal::CaptureStdout();
        loader.loadTasks();
        return testing::internal::GetCapturedStdout();
    }
    template <typename Creator>
    std::vector<Creator*> creators() const {
        // The pool keeps ownership, so the pointers are good only while it holds the creators. Its
        // id order carries over, which lets cases index the result; creators of another kind are
        // passed over.
        std::vector<Creator*> found;
        for (const auto& [id, creator] : pool->getTaskCreators()) {
            if (auto* typed = dynamic_cast<Creator*>(creator.get())) found.push_back(typed);
        }
        return found;
    }
    // The condition entry of the text, built for the city.
    HexCityTaskLoader::Condition condition(const std::string& text, const std::string& name = "c") {
        // The loader ends with this call while the condition goes on to be used, so a condition
        // must carry all it needs. A bad amount throws through to the caller.
        HexCityTaskLoader loader(pool.get(), setId(), CITY, &world, set(text));
        return loader.loadCondition(name);
    }
    // The city's count of the type, taken anew (the fixture's city is not
    // started, so nothing counts for it on its own).
    void recount(const std::string& name) {
        // Waiting events are delivered before the count is taken. A case that adds stock must call
        // this, or conditions go on reading the former count.
        drain();
        city->getStockManager()->updateCurrentStock(itemType(name));
    }
    // Wheat in the city's stock.
    void stockWheat(int32_t units) {
        addRoom("storage", {at(1, 1)}, {itemType("wheat")});
        // Stock tiles are chosen when first asked for.
        ASSERT_EQ(city->getStockManager()->getStockTiles(itemType("wheat")).size(), 1u);
        itemOn("wheat", at(1, 1), units);
        recount("wheat");
        ASSERT_EQ(city->getStockManager()->getCurrentStock(itemType("wheat")), units);
    }
};

// No entry of the first text makes a creator, though two are called good: f_good names a condition
// of unknown kind, and h_good one without an amount. Each fault costs only its own entry, as the
// messages for later entries show.
TEST_F(HexCityTaskLoaderTest, FaultyEntriesArePrintedWithTheirNameAndTheOthersLoad) {
    // The letters in front put the entries in the order in which their messages are expected.
    // g_bad_condition_kind causes two messages: one through f_good, which names it, and one of its
    // own, because its type is neither a task nor a condition kind. e_unused_condition has a known
    // condition kind, so it stays silent by itself although its amount is missing.
    const std::string out = fill(R"(
tasks: LOADER_TEST_SET
{
}
a_no_type
{
    item_list: tools
}
b_unknown
{
    type: GrowWings
}
c_queue_in_words
{
    type: CraftItems
    item: bread
    max_task_queue_size: ten
}
d_missing_condition
{
    type: StockList
    item_list: tools
    condition: nowhere
}
e_unused_condition
{
    type: StockLessThanItem
}
f_good
{
    type: StockList
    item_list: tools
    task_class: STOCKING
    condition: g_bad_condition_kind
}
g_bad_condition_kind
{
    type: FurnitureMoreThan
    amount: 1
}
h_good
{
    type: StockList
    item_list: tools
    task_class: STOCKING
    condition: e_unused_condition
}
i_misspelt
{
    type: StockList
    item_list: tools
    task_clas: STOCKING
}
)");
    auto line = [](const std::string& entry, const std::string& reason) {
        return "Error. Failed to parse city task " + entry + ". " + reason + " [HexCityTaskLibrary, entry " + entry +
               " of tasks.txt]\n";
    };
    // Shared by two entries that fail in different ways: c_queue_in_words has a word where a
    // number belongs, and h_good reaches a condition with no amount at all.
    const std::string stoi = "stoi: a value is not a number, or out of range.";
    EXPECT_EQ(out, line("a_no_type", "Error. No type provided.") + line("b_unknown", "Error. Unknown type GrowWings.") +
                       line("c_queue_in_words", stoi) +
                       line("d_missing_condition", "Error. Condition nowhere not found.") +
                       line("f_good", "Error. Unknown condition type FurnitureMoreThan.") +
                       line("g_bad_condition_kind", "Error. Unknown type FurnitureMoreThan.") + line("h_good", stoi) +
                       line("i_misspelt", "Error. Unknown property task_clas."))
        << "the naming entry and an unused condition entry are silent; a bad amount is read only when named; a key "
           "of no meaning to its kind is named";
    EXPECT_EQ(pool->getTaskCreators().size(), 0u);

    const std::string again = fill(R"(
tasks: LOADER_TEST_SET
{
}
ok
{
    type: StockList
    item_list: tools
}
)");
    EXPECT_EQ(again, "");
    EXPECT_EQ(creators<StockListCrawler>().size(), 1u);
}

// The values try the edges of reading: a repeated key, a flag with a capital letter, a number with
// a word behind it. std::stoi skips leading blanks and stops at the first character that is no
// digit, so "3 jobs" gives 3. A missing size becomes 10.
TEST_F(HexCityTaskLoaderTest, KeysBecomeTheCreatorsArgumentsWithTheirDefaults) {
    const std::string out = fill(R"(
a_default_queue
{
    type: CraftItems
    item: wooden_chest
    item: bread
    task_class: CRAFTING
    self_craft: True
}
b_hand_made
{
    type: CraftItems
    item: wooden_chest
    task_class: CRAFTING
    self_craft: true
    max_task_queue_size:  3 jobs
}
c_tiles
{
    type: UseTiles
    tile_list: ripe_harvest
    ability: no_such_ability
    task_class: HARVESTING
}
)");
    EXPECT_EQ(out, "");
    const std::vector<CraftItems*> crafts = creators<CraftItems>();
    ASSERT_EQ(crafts.size(), 2u);
    // Creators are kept by id, drawn in entry order.
    CraftItems* byDefault = crafts[0];
    CraftItems* byHand = crafts[1];
    const uint64_t chest = HexCraftingLibrary::getInstance()->getCraftingId("wooden_chest");
    EXPECT_EQ(byDefault->getCraftId(), chest) << "the first item key is the one read";
    EXPECT_EQ(byDefault->getMaxTaskQueueSize(), 10);
    EXPECT_FALSE(byDefault->getCraftingItemTypes().empty()) << "True is no flag: the chest is made at a station";
    EXPECT_EQ(byHand->getMaxTaskQueueSize(), 3) << "what follows the digits is ignored";
    EXPECT_TRUE(byHand->getCraftingItemTypes().empty()) << "made by hand";
    EXPECT_EQ(byHand->getTaskClass(), HexStringLibrary::getInstance()->addString("CRAFTING"));

    const std::vector<UseTiles*> tiles = creators<UseTiles>();
    ASSERT_EQ(tiles.size(), 1u) << "ripe plants are picked by hand, so no ability is needed";
    EXPECT_EQ(tiles[0]->getMaxTaskQueueSize(), 10);
    // An unknown ability name reads as id 0 and is no fault here, whereas a UseAbilityOnCreatures
    // entry is refused for one.
    EXPECT_EQ(tiles[0]->getAbilityTypeId(), 0u);
}

TEST_F(HexCityTaskLoaderTest, TilesThatCannotBeLootedByHandNeedAnAbility) {
    const std::string out = fill(R"(
by_hand
{
    type: UseTiles
    tile_list: soil
    task_class: FARMING
}
with_ability
{
    type: UseTiles
    tile_list: soil
    ability: till_soil
    task_class: FARMING
    max_task_queue_size: 4
}
)");
    // rfind with position 0 can match only at the start, so this tests for a prefix. What the
    // message says about the tile, between this head and the tail below, is left open.
    EXPECT_EQ(out.rfind("Error. Failed to parse city task by_hand. Error: tile ", 0), 0u) << out;
    EXPECT_TRUE(out.ends_with(" is not lootable by hand and needs an ability. [HexCityTaskLibrary, entry by_hand of "
                              "tasks.txt]\n"))
        << out;
    const std::vector<UseTiles*> tiles = creators<UseTiles>();
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_NE(tiles[0]->getAbilityTypeId(), 0u);
    EXPECT_EQ(tiles[0]->getMaxTaskQueueSize(), 4);
}

// Faulty entries stand beside working ones: a has Citizens where b has wild, c an unknown ability
// where d has minor_heal, and e lacks the max_area that f gives.
TEST_F(HexCityTaskLoaderTest, CreatureAndFarmingKindsCheckTheirKeys) {
    const std::string out = fill(R"(
a_feed_nobody
{
    type: FeedCreatures
    targets: Citizens
    item_list: omnivore_food
}
b_feed
{
    type: FeedCreatures
    targets: wild
    creature_list: animals
    item_list: herbivore_food
    task_class: FEEDING
}
c_heal_with_nothing
{
    type: UseAbilityOnCreatures
    creature_list: people
    ability: no_such_heal
    max_task_queue_size: none
}
d_heal
{
    type: UseAbilityOnCreatures
    creature_list: people
    ability: minor_heal
    task_class: HEALING
}
e_fields_without_area
{
    type: ManageFarmPlots
    plot_type: fields
    tile_list: soil
    max_distance: 20
}
f_fields
{
    type: ManageFarmPlots
    plot_type: fields
    tile_list: soil
    max_area: 30
    max_distance: 20
}
g_sow
{
    type: PlantSeeds
    item_list: seeds
    tile_type: grass
    plot_type: fields
    task_class: PLANTING
}
)");
    EXPECT_EQ(out,
              "Error. Failed to parse city task a_feed_nobody. Error: FeedCreatures task has invalid targets: "
              "Citizens. [HexCityTaskLibrary, entry a_feed_nobody of tasks.txt]\n"
              "Error. Failed to parse city task c_heal_with_nothing. Error: UseAbilityOnCreatures task has an invalid "
              "ability: no_such_heal. [HexCityTaskLibrary, entry c_heal_with_nothing of tasks.txt]\n"
              "Error. Failed to parse city task e_fields_without_area. stoi: a value is not a number, or out of "
              "range. [HexCityTaskLibrary, entry e_fields_without_area of tasks.txt]\n")
        << "the ability is checked before the queue size is read";
    // Seven entries less the three printed ones.
    EXPECT_EQ(pool->getTaskCreators().size(), 4u);
}

TEST_F(HexCityTaskLoaderTest, EveryCityGetsCreatorsOfItsOwn) {
    addCity(OTHER_CITY, at(9, 9));
    HexCityTaskManager otherPool(&world, OTHER_CITY);
    const std::string text = R"(
logs
{
    type: StockItem
    item: wood_log
    task_class: STOCKING
}
)";
    EXPECT_EQ(fill(text), "");
    EXPECT_EQ(fill(text, &otherPool, OTHER_CITY), "");
    ASSERT_EQ(pool->getTaskCreators().size(), 1u);
    ASSERT_EQ(otherPool.getTaskCreators().size(), 1u);
    EXPECT_NE(pool->getTaskCreators().begin()->first, otherPool.getTaskCreators().begin()->first);

    // The unnamed list of one item type brings a loose log of the city into its stock.
    addRoom("yard", {at(2, 2)}, {itemType("wood_log")});
    // The log lies at (4, 4), off the yard's tile at (2, 2), so it still has to be brought in.
    HexItem* log = itemOn("wood_log", at(4, 4));
    crawlAndDeliver(city);
    ticks(StockListCrawler::PASS_PERIOD);
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(creators<StockListCrawler>()[0]->getTargetedItems(), std::set<uint64_t>{log->getId()});
}

TEST_F(HexCityTaskLoaderTest, AStockEntryBoundsItsOpenJobsOnlyWhenItSaysSo) {
    const std::string text = R"(
bounded
{
    type: StockItem
    item: wood_log
    task_class: STOCKING
    max_task_queue_size: 3
}

unbounded
{
    type: StockList
    item_list: seeds
    task_class: STOCKING
}
)";
    EXPECT_EQ(fill(text), "");
    // A bound of 0 stands for none, unlike craft and tile entries, which fall back to 10. The
    // multiset makes the check independent of the creators' order.
    std::multiset<int32_t> bounds;
    for (const StockListCrawler* creator : creators<StockListCrawler>()) bounds.insert(creator->getMaxOpenJobs());
    EXPECT_EQ(bounds, (std::multiset<int32_t>{0, 3}));
}

TEST_F(HexCityTaskLoaderTest, ConditionsCompareTheCityCountWithTheAmount) {
    stockWheat(5);
    struct Case {
        std::string type;
        std::string key;
        std::string name;
        std::string amount;
        bool holds;
    };
    // With 5 wheat the table pins the edge: "more than" means at least, so 5 against 5 holds, and
    // "less than" is strict, so 5 against 5 does not. A thing the city lacks counts as 0: bread is
    // not less than 0 but is at least 0, and an unknown list is less than 1. The amount 6abc reads
    // as 6.
    const std::vector<Case> cases = {
        {"StockMoreThanItem", "item", "wheat", "5", true},
        {"StockLessThanItem", "item", "wheat", "5", false},
        {"StockLessThanItem", "item", "wheat", "6", true},
        {"StockMoreThanItem", "item", "wheat", "6", false},
        {"StockLessThanItem", "item", "wheat", "6abc", true},
        {"StockLessThanItem", "item", "bread", "0", false},
        {"StockMoreThanItem", "item", "bread", "0", true},
        {"StockMoreThanList", "item_list", "herbivore_food", "5", true},
        {"StockLessThanList", "item_list", "herbivore_food", "5", false},
        {"StockLessThanList", "item_list", "no_such_list", "1", true},
        {"FurnitureLessThan", "item", "workbench", "1", true},
        {"FurnitureLessThan", "item", "workbench", "0", false},
        {"CreatureCountLessThan", "creature_list", "animals", "1", true},
        {"CreatureCountMoreThan", "creature_list", "animals", "1", false},
        {"CreatureCountMoreThan", "creature_list", "animals", "0", true},
    };
    for (const Case& c : cases) {
        const std::string text =
            "c\n{\n type: " + c.type + "\n " + c.key + ": " + c.name + "\n amount: " + c.amount + "\n}\n";
        EXPECT_EQ(condition(text)(), c.holds) << c.type << " " << c.name << " " << c.amount;
    }

    // Counted anew at every call.
    const HexCityTaskLoader::Condition enough = condition("c\n{\n type: StockMoreThanItem\n item: wheat\n amount: 7\n}\n");
    // Five sheaves fall short of 7, then 5 + 2 = 7 is enough. The condition is built once, so the
    // changed answer can only come from a fresh look at the count.
    EXPECT_FALSE(enough());
    itemOn("wheat", at(1, 1, 2), 2);
    recount("wheat");
    EXPECT_TRUE(enough());
}

TEST_F(HexCityTaskLoaderTest, RepeatedNamesHoldWhenAnyHoldsAndNoNameNeverHolds) {
    stockWheat(5);
    EXPECT_TRUE(condition("c\n{\n type: StockMoreThanItem\n item: bread\n item: wheat\n amount: 3\n}\n")());
    EXPECT_FALSE(condition("c\n{\n type: StockMoreThanItem\n item: bread\n item: apple\n amount: 3\n}\n")());
    // Were a missing name taken as a count of 0, then 0 < 3 would hold. The entry answers false
    // instead, so it cannot switch a task on.
    EXPECT_FALSE(condition("c\n{\n type: StockLessThanItem\n amount: 3\n}\n")()) << "nothing to count";

    // The amount is read while the condition is built, so the throw comes without the condition
    // being called. The second value is a number but does not fit an int, hence the other
    // exception.
    EXPECT_THROW(condition("c\n{\n type: StockLessThanItem\n item: wheat\n amount: abc\n}\n"), std::invalid_argument);
    EXPECT_THROW(condition("c\n{\n type: StockLessThanItem\n item: wheat\n amount: 99999999999\n}\n"),
                 std::out_of_range);
}

TEST_F(HexCityTaskLoaderTest, ATaskMakesWorkOnlyWhileAllItsConditionsHold) {
    stockWheat(5);
    // The two conditions make a window of at least 3 and less than 6, so 3, 4 or 5 sheaves. They
    // are found by name and may stand below the entry that uses them. Separate condition keys must
    // all hold, whereas repeated item keys inside one condition need only one match.
    EXPECT_EQ(fill(R"(
bake
{
    type: CraftItems
    item: bread
    self_craft: true
    task_class: COOKING
    condition: wheat_in_stock
    condition: wheat_short
}
wheat_short
{
    type: StockLessThanItem
    item: wheat
    amount: 6
}
wheat_in_stock
{
    type: StockMoreThanItem
    item: wheat
    amount: 3
}
)"),
              "");
    const std::vector<CraftItems*> crafts = creators<CraftItems>();
    ASSERT_EQ(crafts.size(), 1u);
    ASSERT_EQ(crafts[0]->conditions.size(), 2u);
    EXPECT_TRUE(crafts[0]->checkConditions());
    crafts[0]->createTasks();
    EXPECT_EQ(jobs().size(), 1u) << "both hold";

    // Now 5 + 2 = 7, still at least 3 but no longer under 6: one failing condition is enough to
    // stop the task.
    itemOn("wheat", at(1, 1, 2), 2);
    recount("wheat");
    EXPECT_FALSE(crafts[0]->checkConditions()) << "wheat is no longer short";
}

// The shipped human city's kitchen leaves the stock's last sheaf to the
// workshop's bench, which threshes it for seed: porridge waits for a second
// sheaf, bread (three sheaves) for a fourth, while the thresher may take the
// only one.
TEST_F(HexCityTaskLoaderTest, TheShippedKitchenLeavesTheLastSheafToTheThresher) {
    std::ifstream file(std::string(QUILLMARSH_SOURCE_DIR) + "/data/city_tasks/human_city.txt");
    ASSERT_TRUE(file.good());
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    stockWheat(1);
    fill(text);
    std::map<std::string, CraftItems*> crafts;
    for (CraftItems* creator : creators<CraftItems>()) {
        crafts[HexCraftingLibrary::getInstance()->getCraftingName(creator->getCraftId())] = creator;
    }
    // This must come before the loop: operator[] on a missing name would insert a null pointer,
    // and the loop calls through it.
    ASSERT_TRUE(crafts.contains("porridge") && crafts.contains("bread") && crafts.contains("wheat_seed"));
    struct Case {
        int32_t sheaves;
        bool porridge;
        bool bread;
    };
    // Counts have to rise from case to case, since sheaves are only added and never taken away.
    // The first case adds none, as 1 > 1 is false, and each later one adds a single sheaf.
    for (const Case& c : {Case{1, false, false}, Case{2, true, false}, Case{3, true, false}, Case{4, true, true}}) {
        SCOPED_TRACE(c.sheaves);
        const int32_t now = city->getStockManager()->getCurrentStock(itemType("wheat"));
        if (c.sheaves > now) itemOn("wheat", at(1, 1, 2), c.sheaves - now);
        recount("wheat");
        ASSERT_EQ(city->getStockManager()->getCurrentStock(itemType("wheat")), c.sheaves);
        EXPECT_EQ(crafts["porridge"]->checkConditions(), c.porridge);
        EXPECT_EQ(crafts["bread"]->checkConditions(), c.bread);
        EXPECT_TRUE(crafts["wheat_seed"]->checkConditions()) << "no seed in stock: the bench threshes";
    }
}

} // namespace
