/*
 * Checks how a creature is built from its type definition: property values, start ticks, inventory
 * and stomach, and the recolouring of its sprites. The fixture writes six small types to a
 * temporary folder and loads them into a library of its own, while palettes, images and string
 * lists go once into process-wide libraries. A test makes a creature by type name and reads the
 * result from the world. Recolouring is asked for through events, so those tests collect the
 * events first, then make the creature and drain the queue.
 */
#include "TestPaths.h"
#include "creatures/HexCreatureLibrary.h"

#include "HexStringListLibrary.h"
#include "TemporaryFolder.h"
#include "WorldFixture.h"
#include "graphics/CustomizedSpriteHandler.h"
#include "graphics/PaletteLibrary.h"
#include "graphics/SpriteManager.h"
#include "HexIdMaker.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using P = HexCreature::Property;
// Creatures hold two property arrays, and the tests name the one they read.
constexpr auto BASE = HexCreature::BASE_PROPERTIES;
constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// The shipped palette sets and two string lists of sprite alternatives (one
// of them empty), loaded once into the process-wide libraries.
void loadSharedDefinitions() {
    // A static local is initialised once per process, so the work in the lambda is done for the
    // first test and skipped for later ones. The returned value exists just to give the static
    // something to hold.
    static const bool loaded = [] {
        // Another test may have loaded the shipped palettes already.
        if (PaletteLibrary::getInstance()->getPaletteSetId("human") == 0) {
            PaletteLibrary::getInstance()->loadPalettes(std::string(QUILLMARSH_SOURCE_DIR) + "/data/palettes");
        }
        SpriteManager::getInstance()->loadImages(std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics");
        TemporaryFolder folder;
        // "alpaca.png" lists the second layers of the alpaca sprite; the
        // skeleton's list of second layers is empty.
        std::string path = folder.write("lists.txt",
                                        "make_test_no_looks\n{\n}\nmake_test_looks\n{\n    a.png\n    b.png\n}\n"
                                        "make_test_alpaca\n{\n    alpaca.png\n}\nalpaca.png\n{\n    goblin.png\n}\n"
                                        "skeleton.png\n{\n}\n");
        // The list file is read while its temporary folder is still in scope.
        HexStringListLibrary::getInstance()->loadStringListFile(path);
        return true;
    }();
    (void)loaded;
}

// GoogleTest builds a new fixture object for each test, so the creature library starts empty every
// time, unlike the shared definitions.
class HexCreatureLibraryMakeTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The sprites, palettes and lists that the creature types below refer to by name must be
        // there before creatures are made from them.
        loadSharedDefinitions();
        TemporaryFolder folder;
        // The types differ in what they leave out: "bare" has no slots, "plain_looks" no palette
        // set, "bony" no alternatives, and "painted" names an alternatives list that is empty.
        folder.write("c.txt",
                     "bare\n{\n    MAX_HEALTH: 12\n}\n"
                     "handy\n{\n    SLOT: HAND_SLOT\n    SLOT: HAND_SLOT\n}\n"
                     "painted\n{\n    GRAPHICS: goblin.png\n    PALETTE_SET: goblin\n    GRAPHICS_ALTERNATIVES: make_test_no_looks\n}\n"
                     "plain_looks\n{\n    GRAPHICS_ALTERNATIVES: make_test_looks\n}\n"
                     "two_layers\n{\n    GRAPHICS: human.png\n    PALETTE_SET: alpaca\n"
                     "    GRAPHICS_ALTERNATIVES: make_test_alpaca\n}\n"
                     "bony\n{\n    GRAPHICS: skeleton.png\n    PALETTE_SET: skeleton\n}\n");
        testing::internal::CaptureStdout();
        library.loadCreatures(folder.path().string());
        // Loading reports problems on standard output, so an empty capture means the definitions
        // were accepted.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }

    uint64_t make(const std::string& type) {
        // GoogleTest allows one capture of standard output at a time, so this must not be called
        // while a test has its own capture open.
        testing::internal::CaptureStdout();
        uint64_t id = library.makeCreature(&world, library.getCreatureId(type));
        output = testing::internal::GetCapturedStdout();
        return id;
    }
    // Follows the container id stored in the creature's effective properties, for the inventory
    // and the stomach alike.
    HexContainer* container(uint64_t creatureId, P property) {
        auto id = static_cast<uint64_t>(world.getCreature(creatureId)->getProperty(property, EFFECTIVE));
        return world.getContainerManager()->getContainer(id);
    }

    HexCreatureLibrary library;
    std::string output;
};

}  // namespace

TEST_F(HexCreatureLibraryMakeTest, CreatureTakesTheTypeValuesAnchorsAndContainers) {
    // The tick is set before the creature is made, since health and nutrition are stamped with the
    // current one. The red mana tick stays at 0.
    TickHandler::getInstance()->setTick(345);
    // Restarts the id counters, so that the container ids checked below do not depend on the tests
    // run before.
    HexIdMaker::getInstance()->clearClassIds();
    uint64_t id = make("bare");
    ASSERT_TRUE(world.isCreature(id));
    HexCreature* creature = world.getCreature(id);
    EXPECT_EQ(creature->getProperty(P::MAX_HEALTH, BASE), 12);
    EXPECT_EQ(creature->getProperty(P::TYPE, EFFECTIVE), static_cast<int32_t>(library.getCreatureId("bare")));
    EXPECT_EQ(creature->getProperty(P::VALID, EFFECTIVE), 1);
    EXPECT_EQ(creature->getProperty(P::HEALTH_TICK, EFFECTIVE), 345);
    EXPECT_EQ(creature->getProperty(P::NUTRITION_TICK, EFFECTIVE), 345);
    EXPECT_EQ(creature->getProperty(P::RED_MANA_TICK, EFFECTIVE), 0);

    HexContainer* inventory = container(id, P::INVENTORY_ID);
    // A type without SLOT lines gets a default body of ten slots, with the head first and the feet
    // last.
    ASSERT_EQ(inventory->getNumSlots(), 10);
    EXPECT_EQ(inventory->getSlotType(0), HexContainer::HEAD_SLOT);
    EXPECT_EQ(inventory->getSlotType(4), HexContainer::HAND_SLOT);
    EXPECT_EQ(inventory->getSlotType(9), HexContainer::FEET_SLOT);
    EXPECT_EQ(inventory->getCreatureOwner(), id);
    // Both arrays must name the same inventory.
    EXPECT_EQ(creature->getProperty(P::INVENTORY_ID, BASE), creature->getProperty(P::INVENTORY_ID, EFFECTIVE));
    HexContainer* stomach = container(id, P::STOMACH_ID);
    EXPECT_EQ(stomach->getNumSlots(), 7);
    EXPECT_EQ(stomach->getSlotType(6), HexContainer::GENERIC_SLOT);
    // Containers are numbered by their own counter, apart from creature ids.
    EXPECT_EQ(inventory->getId(), 1000u);
    // The inventory is made first and the stomach second, which fixes the order of the two ids.
    EXPECT_EQ(stomach->getId(), 1001u);

    // SLOT lines replace the default body instead of adding to it: two lines give two slots.
    HexContainer* hands = container(make("handy"), P::INVENTORY_ID);
    ASSERT_EQ(hands->getNumSlots(), 2);
    EXPECT_EQ(hands->getSlotType(1), HexContainer::HAND_SLOT);
}

TEST_F(HexCreatureLibraryMakeTest, UndefinedTypeGivesAnInvalidCreatureWithoutContainers) {
    testing::internal::CaptureStdout();
    // The library is called directly because 999 has no type name to look up and the printed error
    // is needed here.
    uint64_t id = library.makeCreature(&world, 999);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("HexCreatureLibrary:makeCreature:780"), std::string::npos) << printed;
    EXPECT_NE(printed.find("creature_type_id: 999"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Error. Invalid creature_type_id requested to be created"), std::string::npos);
    ASSERT_EQ(world.getAllCreatures().count(id), 1u);  // registered, though not valid
    // isCreature looks at validity, not just at presence: the creature is in the world's list but
    // its VALID property is 0.
    EXPECT_FALSE(world.isCreature(id));
    EXPECT_EQ(world.getCreature(id)->getProperty(P::VALID, EFFECTIVE), 0);
    EXPECT_EQ(world.getCreature(id)->getProperty(P::ALIVE, EFFECTIVE), 0);
    // An id of 0 means that no inventory was made.
    EXPECT_EQ(world.getCreature(id)->getProperty(P::INVENTORY_ID, EFFECTIVE), 0);
}

TEST_F(HexCreatureLibraryMakeTest, PalettedTypeIsRecolouredAndEmptyAlternativesAreSkipped) {
    // Collecting has to start before the creature is made. The reference stays bound to the
    // growing list, so later counts include earlier requests.
    auto& requests = collect(HexEvent::CUSTOMIZE_CREATURE_GRAPHICS_REQUEST_EVENT);
    uint64_t id = make("painted");  // its alternatives list is empty: no throw
    drain();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]->getValue<uint64_t>(HexEvent::CREATURE_ID), id);
    // Its own sprite: a request recolours only an image of the sprite folder.
    EXPECT_EQ(requests[0]->getValue<uint64_t>(HexEvent::BASE_GRAPHICS_ID),
              SpriteManager::getInstance()->getImageId("goblin.png"));
    std::vector<Color> colors = requests[0]->getValue<std::vector<Color>>(HexEvent::COLOR_LIST);
    EXPECT_FALSE(colors.empty());
    auto graphics = static_cast<uint64_t>(world.getCreature(id)->getProperty(P::GRAPHICS_ID, EFFECTIVE));
    // The creature shows a custom sprite id of its own rather than that of goblin.png, which
    // serves as the base of the recolouring.
    EXPECT_TRUE(world.getCustomizedSpriteHandler()->isCustomSprite(graphics));

    // Alternatives without a palette set ask for no recolouring.
    make("plain_looks");
    drain();
    // Still the one request from "painted".
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(HexCreatureLibraryMakeTest, AlternativeSpriteAndItsSecondLayerAreRecolouredTogether) {
    SpriteManager* sprites = SpriteManager::getInstance();
    auto& requests = collect(HexEvent::CUSTOMIZE_CREATURE_GRAPHICS_REQUEST_EVENT);
    auto& extras = collect(HexEvent::CUSTOMIZE_CREATURE_EXTRA_GRAPHICS_REQUEST_EVENT);
    // The alternatives list has a single entry, so the choice is certain: alpaca.png takes the
    // place of human.png. The list named after alpaca.png then supplies goblin.png as the second
    // layer.
    uint64_t id = make("two_layers");
    drain();
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_EQ(extras.size(), 1u);
    EXPECT_EQ(requests[0]->getValue<uint64_t>(HexEvent::BASE_GRAPHICS_ID), sprites->getImageId("alpaca.png"));
    EXPECT_EQ(extras[0]->getValue<uint64_t>(HexEvent::BASE_GRAPHICS_ID), sprites->getImageId("goblin.png"));
    // Both layers get the same colours, or the parts of one creature would not match.
    EXPECT_EQ(extras[0]->getValue<std::vector<Color>>(HexEvent::COLOR_LIST),
              requests[0]->getValue<std::vector<Color>>(HexEvent::COLOR_LIST));
    const CustomizedSpriteHandler* handler = world.getCustomizedSpriteHandler();
    const HexCreature* creature = world.getCreature(id);
    // The properties hold custom sprite ids, which the handler traces back to the images they were
    // made from.
    EXPECT_EQ(handler->resolveBaseSpriteId(static_cast<uint64_t>(creature->getProperty(P::GRAPHICS_ID, EFFECTIVE))),
              sprites->getImageId("alpaca.png"));
    EXPECT_EQ(handler->resolveBaseSpriteId(
                  static_cast<uint64_t>(creature->getProperty(P::EXTRA_GRAPHICS_ID, EFFECTIVE))),
              sprites->getImageId("goblin.png"));

    // An empty list of second layers is skipped.
    make("bony");
    drain();
    // "bony" has a palette set, so its main sprite adds a second request, while the count of
    // second layers stays at 1.
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_EQ(extras.size(), 1u);
}
