#include "saving/HexExperienceStateTrackerLoader.h"

#include "../FlatWorldFixture.h"
#include "../TemporaryFolder.h"
#include "SavingTestSupport.h"

#include <gtest/gtest.h>

namespace {

class HexExperienceStateTrackerLoaderTest : public flat_world::FlatWorldTest {
protected:
    void SetUp() override {
        FlatWorldTest::SetUp();
        // The creatures whose records the files hold: a record is read after
        // its creature.
        for (uint64_t id : {1, 2, 3001, 3002}) {
            addCreature(id, HexCoord(static_cast<int32_t>(id % 16), 1, 1));
        }
    }
    TemporaryFolder folder;
    HexExperienceStateTrackerLoader loader{&world};
};

TEST_F(HexExperienceStateTrackerLoaderTest, CountersRoundTripUnderTheirSavedKeys) {
    HexExperienceStatTracker::ExperienceStats record;
    record.health_spent = 4;
    record.mana_spent[1] = 6;   // red
    record.mana_missing[4] = -2; // black
    record.meele_dice.uses = 9;
    const HexFileLoader::Entries entries = HexExperienceStateTrackerLoader::createStatEntry(record);
    ASSERT_EQ(entries.size(), 29u);
    EXPECT_EQ(entries[0], (HexFileLoader::Entry{"health_spent", "4"}));
    EXPECT_EQ(entries[6], (HexFileLoader::Entry{"red_mana_spent", "6"}));
    EXPECT_EQ(entries[13], (HexFileLoader::Entry{"black_mana_missing", "-2"}));
    EXPECT_EQ(entries[18], (HexFileLoader::Entry{"meele_dice_uses", "9"}));
    EXPECT_EQ(entries[28].first, "spell_dice_uses");

    HexExperienceStatTracker* tracker = world.getExperienceStatTracker();
    tracker->setCreatureStats(2401, record);
    ASSERT_TRUE(loader.savePlayerExperienceStatsToDisk(folder.file("player.txt"), {2401, 2402}));
    loader.loadExperienceStatsFromDisk(folder.write(
        "load.txt", HexFileLoader::formatFileContents(HexFileLoader::loadFileContents(folder.file("player.txt")))
                            .replace(0, 4, "3001") +
                        "3002\n{\n    red_mana_spent: 1\n    red_mana_spent: 2\n}\n"));
    EXPECT_TRUE(tracker->getAllCreaturesStats().at(3001) == record);
    EXPECT_EQ(tracker->getAllCreaturesStats().at(3002).meele_dice.uses, 0);
    EXPECT_EQ(tracker->getAllCreaturesStats().at(3002).mana_spent[1], 2);
    EXPECT_EQ(errorText([&] { loader.loadExperienceStatsFromDisk(folder.write("bad.txt", "1\n{\n    health_spent: 99999999999\n}\n")); }),
              "stoi");
}

// A record of a creature that is not there, or a counter no writer gives
// (the melee dice spelt "melee"), is damage that the next save would carry
// on: it stops the load, the record not stored. Before, both were taken.
TEST_F(HexExperienceStateTrackerLoaderTest, UnknownCountersAndRecordsOfNoCreatureStopTheLoad) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"3002\n{\n    melee_dice_uses: 5\n}\n", "Error: unknown counter: melee_dice_uses."},
        {"3002\n{\n    health_spent: 1\n    Health_spent: 1\n}\n", "Error: unknown counter: Health_spent."},
        {"3003\n{\n    health_spent: 1\n}\n", "Error: no creature 3003."},
    };
    for (const Case& c : cases) {
        world.getExperienceStatTracker()->setCreatureStats(3002, {});
        EXPECT_EQ(errorText([&] { loader.loadExperienceStatsFromDisk(folder.write("bad.txt", c.text)); }), c.error);
        EXPECT_EQ(world.getExperienceStatTracker()->getAllCreaturesStats().at(3002).health_spent, 0) << c.text;
        EXPECT_EQ(world.getExperienceStatTracker()->getAllCreaturesStats().count(3003), 0u) << c.text;
    }
}

TEST_F(HexExperienceStateTrackerLoaderTest, APlayerWithoutRecordsStillGetsAFileAndNoValueCarriesOver) {
    // The player folder's load reads this file without looking for it first.
    const std::string path = folder.file("empty.txt");
    ASSERT_TRUE(loader.savePlayerExperienceStatsToDisk(path, {2401, 2402}));
    EXPECT_EQ(TemporaryFolder::read(path), "");
    const auto before = world.getExperienceStatTracker()->getAllCreaturesStats().size();
    loader.loadExperienceStatsFromDisk(path);
    EXPECT_EQ(world.getExperienceStatTracker()->getAllCreaturesStats().size(), before);

    // Each section starts from zeros, whatever the section before it held.
    loader.loadExperienceStatsFromDisk(
        folder.write("two.txt", "1\n{\n    health_spent: 7\n    spell_dice_uses: 3\n}\n2\n{\n    stamina_spent: 1\n}\n"));
    const HexExperienceStatTracker::ExperienceStats& second =
        world.getExperienceStatTracker()->getAllCreaturesStats().at(2);
    EXPECT_EQ(second.health_spent, 0);
    EXPECT_EQ(second.spell_dice.uses, 0);
    EXPECT_EQ(second.stamina_spent, 1);
}

} // namespace
