#include "saving/HexExperienceStateTrackerLoader.h"

#include "../FlatWorldFixture.h"
#include "../TemporaryFolder.h"
#include "SavingTestSupport.h"

#include <gtest/gtest.h>

namespace {

class HexExperienceStateTrackerLoaderTest : public flat_world::FlatWorldTest {
protected:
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
                        "3002\n{\n    melee_dice_uses: 5\n    red_mana_spent: 1\n    red_mana_spent: 2\n}\n"));
    EXPECT_TRUE(tracker->getAllCreaturesStats().at(3001) == record);
    EXPECT_EQ(tracker->getAllCreaturesStats().at(3002).meele_dice.uses, 0);
    EXPECT_EQ(tracker->getAllCreaturesStats().at(3002).mana_spent[1], 2);
    EXPECT_EQ(errorText([&] { loader.loadExperienceStatsFromDisk(folder.write("bad.txt", "1\n{\n    health_spent: 99999999999\n}\n")); }),
              "stoi");
}

TEST_F(HexExperienceStateTrackerLoaderTest, APlayerWithoutRecordsStillGetsAFileAndNoValueCarriesOver) {
    // The player folder's load reads this file without looking for it first.
    const std::string path = folder.file("empty.txt");
    ASSERT_TRUE(loader.savePlayerExperienceStatsToDisk(path, {2401, 2402}));
    EXPECT_EQ(TemporaryFolder::read(path), "");
    loader.loadExperienceStatsFromDisk(path);
    EXPECT_TRUE(world.getExperienceStatTracker()->getAllCreaturesStats().empty());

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
