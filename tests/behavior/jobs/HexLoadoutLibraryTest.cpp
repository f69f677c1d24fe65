/*
 * Checks how loadout text becomes numbered definitions, how a job finds its loadout, and how
 * entries are sorted into container slots. The fixture's load() writes a text into a temporary
 * folder, has the library read that folder and hands back what was printed, so a test can compare
 * reports as well as results. Lists, jobs and items are looked up in process-wide libraries, which
 * have to be filled before a loadout is loaded. The last test reads the shipped data instead of
 * made-up text.
 */
#include "behavior/jobs/HexLoadoutLibrary.h"
#include "SkippedEntryLines.h"
#include "TemporaryFolder.h"
#include "behavior/jobs/HexJobLibrary.h"
#include "cities/ShippedCityDefinitions.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemListLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Entry = HexLoadoutLibrary::LoadoutEntry;

// The expected ids are looked up by name instead of being written down, because they depend on
// what the process has loaded so far.
uint64_t listId(const std::string& name) { return HexItemListLibrary::getInstance()->getItemListId(name); }
uint64_t jobId(const std::string& name) { return HexJobLibrary::getInstance()->getJobId(name); }
uint64_t typeId(const std::string& name) { return HexItemLibrary::getInstance()->getItemId(name); }

// gtest builds a new fixture object for each test, so the loadout library starts empty and its ids
// start again at 1, while the libraries behind the look-ups are shared by the whole process.
class HexLoadoutLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { loadShippedCityDependencies(); }

    // Loads the text as one loadout file; returns what loading printed.
    std::string load(const std::string& text) {
        folder.write("loadouts.txt", text);
        // Capturing has to start before the folder is read, because skipped entries are reported
        // on stdout during loading.
        testing::internal::CaptureStdout();
        loadouts.loadFolder(folder.path().string());
        return testing::internal::GetCapturedStdout();
    }

    TemporaryFolder folder;
    HexLoadoutLibrary loadouts;
};

TEST_F(HexLoadoutLibraryTest, EntriesReadTheirCountsAndThresholds) {
    struct Case {
        std::string line;
        HexLoadoutLibrary::EntryType type;
        int32_t count, pickAt, stockAbove;
    };
    // An omitted pickAt or stockAbove takes the count, not the number before it: "5, 2" gives 5,
    // 2, 5. Numbers after the third are ignored, as the 99 shows. "3x" is read as 3 because stoi
    // stops at the first character that is no digit, and a negative count passes through
    // unchanged.
    const std::vector<Case> cases = {
        {"EQUIP: weapons", HexLoadoutLibrary::EQUIP, 1, 1, 1},
        {"EQUIP: weapons, 2", HexLoadoutLibrary::EQUIP, 2, 2, 2},
        {"INVENTORY: weapons", HexLoadoutLibrary::INVENTORY, 1, 1, 1},
        {"INVENTORY: weapons, 5, 2", HexLoadoutLibrary::INVENTORY, 5, 2, 5},
        {"INVENTORY: weapons, 5, 2, 8", HexLoadoutLibrary::INVENTORY, 5, 2, 8},
        {"INVENTORY: weapons, 5, 2, 8, 99", HexLoadoutLibrary::INVENTORY, 5, 2, 8},
        {"INVENTORY: weapons, 3x", HexLoadoutLibrary::INVENTORY, 3, 3, 3},
        {"INVENTORY: weapons, -2", HexLoadoutLibrary::INVENTORY, -2, -2, -2},
    };
    // Each case gets a block name of its own, l0, l1 and so on, so all of them fit into one file
    // and can be found again by index.
    const auto name = [](size_t i) {
        std::string loadout = "l";
        loadout += std::to_string(i);
        return loadout;
    };
    std::string text;
    for (size_t i = 0; i < cases.size(); ++i) {
        text += name(i);
        text += "\n{\n    ";
        text += cases[i].line;
        text += "\n}\n";
    }
    // Empty output means that no block was skipped, which the look-ups below rely on.
    EXPECT_EQ(load(text), "");
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& def = loadouts.getLoadoutDef(loadouts.getLoadoutId(name(i)));
        // This stops the test if the entry is missing, since entries[0] would otherwise read past
        // the end of the vector.
        ASSERT_EQ(def.entries.size(), 1u) << cases[i].line;
        const Entry& entry = def.entries[0];
        EXPECT_EQ(entry.type, cases[i].type) << cases[i].line;
        EXPECT_EQ(entry.itemListId, listId("weapons")) << cases[i].line;
        EXPECT_EQ(entry.count, cases[i].count) << cases[i].line;
        EXPECT_EQ(entry.pickAt, cases[i].pickAt) << cases[i].line;
        EXPECT_EQ(entry.stockAbove, cases[i].stockAbove) << cases[i].line;
    }
}

TEST_F(HexLoadoutLibraryTest, ABadNumberOrAnEmptyEntryFailsOnlyItsOwnLoadout) {
    // Four blocks fail in different ways: no digits, no list name, a number too large for a 32-bit
    // int, and a lower-case keyword. In delta the valid JOB line comes before the bad one, so the
    // job has been read by the time the block fails.
    const std::string printed = load("alpha\n{\n    INVENTORY: weapons, x\n}\n"
                                     "beta\n{\n    EQUIP:\n}\n"
                                     "gamma\n{\n    INVENTORY: weapons, 99999999999\n}\n"
                                     "delta\n{\n    JOB: farmer\n    equip: armour\n}\n"
                                     "omega\n{\n    JOB: farmer\n    EQUIP: weapons\n}\n");
    const std::string printedFile = withFileNamesOnly(printed);
    // The searched text is 17 characters long, so the offset lands just behind it, on the file
    // name, which runs up to the first closing bracket.
    const size_t of = printedFile.find(", entry alpha of ") + 17;
    const std::string file = printedFile.substr(of, printedFile.find("]") - of);
    const auto line = [&](const std::string& entry, const std::string& reason) {
        return skippedLine("HexLoadoutLibrary", file, entry, "Error. Failed to parse loadout " + entry + ". " + reason);
    };
    // The reports come in name order, with delta before gamma although gamma stands first in the
    // text. Both stoi failures, no digits and overflow, are expected with the same reason.
    EXPECT_EQ(printedFile, line("alpha", notANumber("stoi")) + line("beta", "EQUIP needs an item list name.") +
                               line("delta", "Error. Unknown property equip.") + line("gamma", notANumber("stoi")));
    // Failed blocks take no id and link no job.
    EXPECT_EQ(loadouts.getLoadoutId("alpha"), 0u);
    // With four failed blocks ahead of it, omega still gets id 1, the first one given out; 0 is
    // the answer for a name that has no loadout.
    EXPECT_EQ(loadouts.getLoadoutId("omega"), 1u);
    EXPECT_EQ(loadouts.getAllLoadouts().size(), 1u);
    const auto& omega = loadouts.getLoadoutDef(1);
    EXPECT_EQ(omega.jobId, jobId("farmer"));
    EXPECT_EQ(omega.entries.size(), 1u);
}

// Ids follow the names, not the order in the text: a_farmer is written second but registered
// first. Both name the same job, so b_farmer, registered last, takes over the link from job to
// loadout.
TEST_F(HexLoadoutLibraryTest, TheLoadoutRegisteredLastServesItsJob) {
    EXPECT_EQ(load("b_farmer\n{\n    JOB: farmer\n}\n"
                   "a_farmer\n{\n    JOB: farmer\n}\n"
                   "no_job\n{\n    EQUIP: weapons\n}\n"
                   "unknown_job\n{\n    JOB: astronaut\n}\n"),
              "");
    const uint64_t earlier = loadouts.getLoadoutId("a_farmer");
    const uint64_t later = loadouts.getLoadoutId("b_farmer");
    // The checks below mean something only if the two ids differ in this direction, so the test
    // stops here otherwise.
    ASSERT_LT(earlier, later);
    EXPECT_EQ(loadouts.getJobLoadoutId(jobId("farmer")), later);
    EXPECT_EQ(loadouts.getLoadoutDef(earlier).name, "a_farmer"); // still reachable
    // A job name that is not known loads without a report and leaves job id 0.
    EXPECT_EQ(loadouts.getLoadoutDef(loadouts.getLoadoutId("unknown_job")).jobId, 0u);
    // Although unknown_job carries job id 0, asking for job 0 must not lead to it.
    EXPECT_EQ(loadouts.getJobLoadoutId(0), 0u);
    EXPECT_EQ(loadouts.getJobLoadoutId(jobId("guard")), 0u);
    // An id that was not given out, here 0 and 99, yields a blank definition, so a caller can pass
    // on a failed look-up without checking it first.
    EXPECT_EQ(loadouts.getLoadoutDef(0).name, "");
    EXPECT_TRUE(loadouts.getLoadoutDef(99).entries.empty());
}

TEST_F(HexLoadoutLibraryTest, SlotItemsFollowTheItemTypesSlots) {
    // The slot comes from the item's type and not from EQUIP or INVENTORY: the weapons are an
    // INVENTORY entry and still land in the hand slot. The last entry has list id 0 and adds
    // nothing to the slots checked below.
    const std::vector<Entry> entries = {
        {HexLoadoutLibrary::EQUIP, listId("armour"), 1, 1, 1},
        {HexLoadoutLibrary::INVENTORY, listId("weapons"), 1, 1, 1},
        {HexLoadoutLibrary::INVENTORY, listId("starting_items"), 1, 1, 1},
        {HexLoadoutLibrary::EQUIP, 0, 1, 1, 1},
    };
    const HexLoadoutLibrary::SlotsItems slots = HexLoadoutLibrary::calculateSlotsItems(entries);
    // Reading with at() throws if the slot is missing, so an absent slot fails the test instead of
    // comparing as an empty list.
    EXPECT_EQ(slots.at(HexContainer::HEAD_SLOT), std::vector<uint64_t>{typeId("leather_helmet")});
    // Two-handed weapons go to the hand slots, after the shield of the first entry.
    EXPECT_EQ(slots.at(HexContainer::HAND_SLOT),
              (std::vector<uint64_t>{typeId("wooden_shield"), typeId("copper_sword"), typeId("iron_sword"),
                                     typeId("wooden_bow"), typeId("copper_hatchet"), typeId("meat_cleaver")}));
    EXPECT_EQ(slots.at(HexContainer::GENERIC_SLOT),
              (std::vector<uint64_t>{typeId("leather_bag"), typeId("adventuring_manual")}));
}

// This test does not use the fixture, so it has to load the shared libraries itself before reading
// the loadouts.
TEST(HexLoadoutLibraryShippedTest, EveryShippedJobHasAShippedLoadout) {
    loadShippedCityDependencies();
    HexLoadoutLibrary loadouts;
    testing::internal::CaptureStdout();
    loadouts.loadFolder(std::string(QUILLMARSH_SOURCE_DIR) + "/data/loadouts");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The shipped jobs by name: other tests may add jobs of their own to the process's library.
    HexJobLibrary shippedJobs;
    testing::internal::CaptureStdout();
    shippedJobs.loadFolder(std::string(QUILLMARSH_SOURCE_DIR) + "/data/jobs");
    testing::internal::GetCapturedStdout();
    // An empty job library would let the loop below pass without checking anything.
    ASSERT_FALSE(shippedJobs.getAllJobs().empty());
    for (const auto& [id, job] : shippedJobs.getAllJobs()) {
        // Ids in the local job library may differ from those of the process-wide one that loadouts
        // are linked by, so only the name is taken from it and translated.
        const uint64_t loadout = loadouts.getJobLoadoutId(jobId(job.name));
        EXPECT_NE(loadout, 0u) << job.name;
        // If the job has no loadout, the id is 0 and the blank definition gives this loop nothing
        // to visit; the check above has already reported the failure.
        for (const Entry& entry : loadouts.getLoadoutDef(loadout).entries) {
            EXPECT_NE(entry.itemListId, 0u) << job.name;
        }
    }
    // Fields are sown from the city's stock alone: seed a farmer kept in its
    // bag would never reach a field.
    for (const Entry& entry : loadouts.getLoadoutDef(loadouts.getJobLoadoutId(jobId("farmer"))).entries) {
        EXPECT_NE(entry.itemListId, listId("seeds"));
    }
}

} // namespace
