/*
 * Checks how creatures are written as sections of text and made again under their saved ids. One
 * direction calls createCreatureEntry and looks at single lines, the other loads hand-written
 * sections and queries the world. The world must already hold the abilities a section names, so
 * the tests add them before loading. Property arrays have 88 values, which is why the texts are
 * built from runs of zeros with single values changed.
 */
#include "saving/HexCreatureLoader.h"
#include "behavior/jobs/HexJobManager.h"

#include "../FlatWorldFixture.h"
#include "../TemporaryFolder.h"
#include "SavingTestSupport.h"
#include "abilities/HexAbility.h"

#include <gtest/gtest.h>

namespace {

using flat_world::EFFECTIVE;
constexpr auto BASE = HexCreature::BASE_PROPERTIES;

// Builds a property list in which no value is set: zeros(3) gives "0,0,0". A count below 1 still
// gives one "0".
std::string zeros(int count) {
    std::string text = "0";
    for (int i = 1; i < count; ++i) text += ",0";
    return text;
}

class HexCreatureLoaderTest : public flat_world::FlatWorldTest {
protected:
    TemporaryFolder folder;
    HexCreatureLoader loader{&world};

    // The drain lets queued changes take effect before a test looks at the creatures. It is not
    // reached when the loader throws.
    void load(const std::string& text) {
        loader.loadCreaturesFromDisk(folder.write("creatures.txt", text));
        drain();
    }
    // The id is chosen by the caller, so that a section of text can name the ability.
    void addAbility(uint64_t id) {
        world.addAbility(std::make_unique<HexAbility>(&world, 0, HexAbility::TARGET_SELF, HexAbility::NO_GROUP, 0, id));
    }
    // Returns the first value under the key. Keys such as "ability" may repeat, so lists are
    // gathered separately. The marker "(missing)" tells an absent line from an empty value.
    std::string value(const HexFileLoader::Entries& entries, const std::string& key) {
        for (const auto& [k, v] : entries)
            if (k == key) return v;
        return "(missing)";
    }
};

TEST_F(HexCreatureLoaderTest, SectionsKeepTheArraysWithoutTheMoveStateAndTheAbilitiesInListOrder) {
    HexCreature* creature = addCreature(2401, HexCoord(3, 4, 1));
    creature->setProperty(HexCreature::MOVE_STATE, 2, EFFECTIVE);
    // Set in both arrays, as the test then checks the written base array and the creature's own
    // base value.
    creature->setProperty(HexCreature::MOVE_STATE, 2, BASE);
    HexCreature::Properties base = creature->getAllProperties(BASE);
    // Index 87 is the last of the 88 values, and a negative number there shows that the sign and
    // the end of the array are both written.
    base[87] = -5;
    creature->setAllProperties(base, BASE);
    // Ability 4 starts as a base ability and is then removed, 7 is an ordinary one and 9 a base
    // one. What remains is 7 and 9, and each gets a single line whose key tells which kind it is.
    for (uint64_t id : {7, 9, 4}) addAbility(id);
    creature->addBaseAbility(4);
    creature->addAbility(7);
    creature->addBaseAbility(9);
    // 4 left the current list; it is no longer written.
    creature->removeAbility(4);
    const HexFileLoader::Entries entries = loader.createCreatureEntry(creature);
    const std::vector<std::string> written = HexFileLoader::splitString(value(entries, "base"), ',');
    ASSERT_EQ(written.size(), 88u);
    EXPECT_EQ(written[HexCreature::MOVE_STATE], "0");
    EXPECT_EQ(written[87], "-5");
    EXPECT_EQ(creature->getProperty(HexCreature::MOVE_STATE, BASE), 2) << "the creature itself is not changed";
    EXPECT_EQ(value(entries, "pos"), "3,4,1");
    EXPECT_EQ(value(entries, "base_corpse"), "invalid");
    EXPECT_EQ(value(entries, "graphics"), "(missing)") << "no sprite, no line";
    HexFileLoader::Entries abilityLines;
    for (const auto& entry : entries)
        if (entry.first == "ability" || entry.first == "base_ability") abilityLines.push_back(entry);
    EXPECT_EQ(abilityLines, (HexFileLoader::Entries{{"ability", "7"}, {"base_ability", "9"}}));
    EXPECT_EQ(entries.size(), 25u + 2u) << "29 lines less the four sprite lines, and the two abilities";
}

TEST_F(HexCreatureLoaderTest, LoadingRecreatesUnderTheSavedIdsAndKeepsOnlyAbilitiesTheWorldHolds) {
    // Abilities 7 and 9 exist and 8 does not, so the section below can show that an unknown
    // "ability" line is dropped without stopping the load.
    addAbility(7);
    addAbility(9);
    std::string active = zeros(88);
    active[0] = '1'; // VALID
    // Creature 10 has its first active value set and is placed. Creature 9 has none set, so its
    // saved position 5,5,1 is not used.
    load("10\n{\n    base: " + zeros(87) + ",-5\n    active: " + active + "\n    pos: 2,3,1\n    ability: 7\n"
         "    ability: 8\n    base_ability: 9\n    main_creature: True\n}\n"
         "9\n{\n    base: " + zeros(88) + "\n    active: " + zeros(88) + "\n    pos: 5,5,1\n    main_creature: true\n}\n");
    HexCreature* ten = world.getCreature(10);
    EXPECT_EQ(ten->getProperty(HexCreature::Property(87), BASE), -5);
    EXPECT_EQ(ten->getPos(), HexCoord(2, 3, 1));
    // A base ability is put into the current list as well, so 9 appears in both lists though the
    // section names it once.
    EXPECT_EQ(ten->getAbilities(), (std::vector<uint64_t>{7, 9}));
    EXPECT_EQ(ten->getBaseAbilities(), (std::vector<uint64_t>{9}));
    EXPECT_EQ(world.getMainCreatures().count(10), 0u) << "only exactly \"true\" marks a main creature";
    // A creature that is not valid is registered but not placed.
    EXPECT_EQ(world.getCreature(9)->getId(), 9u);
    EXPECT_EQ(world.getCreature(9)->getPos(), HexCoord(0, 0, 0));
    EXPECT_EQ(world.getMainCreatures().count(9), 1u);
}

TEST_F(HexCreatureLoaderTest, MalformedValuesStopTheLoadAndEarlierCreaturesStay) {
    struct Case {
        std::string section;
        std::string message;
    };
    // The keys every creature has, then the line a case is about.
    const std::string keys = "    base: " + zeros(88) + "\n    active: " + zeros(88) + "\n    pos: 1,1,1\n";
    // The line under test follows a full set of valid keys, so it repeats "base" or "pos" in some
    // cases and the later, damaged line must still be noticed.
    const auto creature = [&keys](const std::string& name, const std::string& line) {
        return name + "\n{\n" + keys + line + "}\n";
    };
    // The first case has 87 values instead of 88. 4294967296 is 2 to the power of 32, one past
    // what 32 bits hold. An unknown "ability" is merely dropped, but an unknown "base_ability"
    // stops the load.
    for (const Case& c : {Case{creature("3001", "    base: " + zeros(87) + "\n"),
                               "Error: invalid creature properties: " + zeros(87) + "."},
                          Case{creature("3002", "    active: " + zeros(87) + ",4294967296\n"), "stoul"},
                          Case{creature("3003", "    active: " + zeros(87) + ",x\n"), "stoul"},
                          Case{creature("3004", "    job: x\n"), "stoull"},
                          Case{creature("x3005", ""), "stoull"},
                          Case{creature("3006", "    pos: 1,2\n"), "Error: invalid coord: 1,2."},
                          // A creature off the world, or whose own ability is not there.
                          Case{creature("3007", "    pos: 16,1,1\n"), "Error: position outside the world: 16,1,1."},
                          Case{creature("3008", "    pos: 1,1,-1\n"), "Error: position outside the world: 1,1,-1."},
                          Case{creature("3009", "    base_ability: 424242\n"), "Error: no ability 424242."},
                          Case{creature("-3010", ""), "Error: negative id: -3010."},
                          // Without the keys every creature has, or with a name no one gave.
                          Case{"3011\n{\n    pos: 1,1,1\n}\n", "Error: key \"base\" is missing."},
                          Case{"3012\n{\n}\n", "Error. " + folder.file("creatures.txt") +
                                                      ": section \"3012\" holds no keys; the file is damaged."},
                          Case{creature("3013", "    name: a/b\n"), "Error: invalid creature name."}}) {
        // Every text also holds the valid creature 3000. The cases share one world, so once made
        // it must survive the later failures too.
        EXPECT_EQ(errorText([&] { load(creature("3000", "") + c.section); }), c.message) << c.section;
        EXPECT_NE(world.getCreature(3000), HexCreature::getInvalidCreature());
    }
    // A creature whose property list is too short must not be registered in part.
    EXPECT_EQ(world.getCreature(3001), HexCreature::getInvalidCreature());
}

TEST_F(HexCreatureLoaderTest, AJobIsWrittenWhenHeldAndRestoredWithItsAnnouncement) {
    HexCreature* worker = addCreature(2451, HexCoord(3, 4, 1));
    HexCreature* idler = addCreature(2452, HexCoord(3, 5, 1));
    world.getJobManager()->setCreatureJob(worker->getId(), 3);
    // Delivers the events of this assignment now, so the recorder below counts announcements made
    // by the load alone.
    drain();
    EXPECT_EQ(value(loader.createCreatureEntry(worker), "job"), "3");
    // A creature without a job gets no line at all, instead of a line with job 0.
    EXPECT_EQ(value(loader.createCreatureEntry(idler), "job"), "(missing)");

    flat_world::EventRecorder recorder({HexEvent::JOB_ASSIGNED_EVENT});
    const std::string keys = "    base: " + zeros(88) + "\n    active: " + zeros(88) + "\n    pos: 1,1,1\n";
    // Both creatures are given a job line, but 0 stands for no job: creature 77 is announced and
    // 78 is not.
    load("77\n{\n" + keys + "    job: 5\n}\n78\n{\n" + keys + "    job: 0\n}\n");
    EXPECT_EQ(world.getJobManager()->getCreatureJob(77), 5u);
    EXPECT_EQ(world.getJobManager()->getCreatureJob(78), 0u);
    const std::vector<flat_world::Recorded> announced = recorder.take();
    // Ends the test on a wrong count, because the next line reads the first element.
    ASSERT_EQ(announced.size(), 1u) << "job 0 is not restored";
    EXPECT_EQ(announced[0].event->getValue<uint64_t>(HexEvent::CREATURE_ID), 77u);
}

} // namespace
