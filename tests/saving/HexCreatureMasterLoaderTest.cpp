/*
 * Checks how the links between a creature and its master are saved and loaded. Entries are built
 * from the manager's state, and section text goes through a temporary file back into that same
 * manager. A section is named by the slave's id and gives the master's id inside. The tests add
 * both creatures before they link them.
 */
#include "saving/HexCreatureMasterLoader.h"

#include "../FlatWorldFixture.h"
#include "../TemporaryFolder.h"
#include "SavingTestSupport.h"
#include "creatures/HexCreatureMasterManager.h"

#include <gtest/gtest.h>

namespace {

class HexCreatureMasterLoaderTest : public flat_world::FlatWorldTest {
protected:
    TemporaryFolder folder;
    HexCreatureMasterLoader loader{&world};

    void load(const std::string& text) {
        // Read back before the master-changed events run: the bare test
        // creatures have no brains for the manager to hand back.
        loader.loadCreatureMastersFromDisk(folder.write("creature_masters.txt", text));
    }
};

TEST_F(HexCreatureMasterLoaderTest, LinksRoundTripWithTheirCostsAndFormerBrain) {
    addCreature(5, HexCoord(2, 2, 1));
    addCreature(12, HexCoord(3, 2, 1));
    HexCreatureMasterManager* masters = world.getControlCreatureManager();
    masters->restoreEnslavement(5, 12, 3, {2, 0, 0, 0, -1}, 0);
    EXPECT_EQ(loader.createMasterEntry(12, 5), (HexFileLoader::Entries{{"master_id", "5"},
                                                                       {"original_brain_type_id", "3"},
                                                                       {"control_mana_costs", "2,0,0,0,-1"},
                                                                       {"control_icon", "invalid"}}));
    // Creature 99 has no link, yet its costs still come out as five zeros.
    EXPECT_EQ(loader.createMasterEntry(99, 0)[2], (HexFileLoader::Entry{"control_mana_costs", "0,0,0,0,0"}));

    addCreature(20, HexCoord(4, 2, 1));
    addCreature(21, HexCoord(5, 2, 1));
    addCreature(22, HexCoord(6, 2, 1));
    // Two costs are filled up with zeros to 4,4,0,0,0, while six are cut to the first five. An
    // icon name that is not known does not stop the load: creature 22 is still linked.
    load("21\n{\n    master_id: 20\n    original_brain_type_id: 4\n    control_mana_costs: 4,4\n}\n"
         "22\n{\n    master_id: 20\n    control_mana_costs: 1,2,3,4,5,6\n    control_icon: no_such_icon\n}\n");
    EXPECT_EQ(masters->getMaster(21), 20u);
    EXPECT_EQ(masters->getAllOriginalBrains().at(21), 4u);
    EXPECT_EQ(masters->getAllControlManaCosts().at(21), (HexCreatureMasterManager::ManaCosts{4, 4, 0, 0, 0}));
    EXPECT_EQ(masters->getAllControlManaCosts().at(22), (HexCreatureMasterManager::ManaCosts{1, 2, 3, 4, 5}));
    EXPECT_EQ(masters->getSlaves(20), (std::set<uint64_t>{21, 22}));
    // The empty field between the two commas reaches the number conversion, which fails rather
    // than reading a zero.
    EXPECT_EQ(errorText([&] { load("23\n{\n    master_id: 20\n    control_mana_costs: 1,,2\n}\n"); }), "stoi");
    EXPECT_EQ(errorText([&] { load("24\n{\n    master_id: x\n}\n"); }), "stoull");
}

} // namespace
