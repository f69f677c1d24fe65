// The look texts: creature, tile and item descriptions with the item's facts,
// composed from definitions of the test's own (and the shipped tiles), and the
// one green answer each request gets, addressed to the controlled creature.
#include "control/HexLookManager.h"

#include "FlatWorldFixture.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreatureLibrary.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "random/HexDiceRollManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace flat_world;
using E = HexEvent;

// Items are described from libraries that belong to the fixture, so types defined in one test do
// not reach another. The world supplies the rest: the dice rolls and the ability instances.
class HexLookManagerTest : public FlatWorldTest {
protected:
    // An item of the type with the type's values and the stack size.
    const HexItem& item(const std::string& name, int32_t stack, const HexFileLoader::Entries& entries) {
        const uint64_t typeId = items.defineItem(name, entries);
        // The rolls are held by the library, but the description is given the world, so they must
        // be registered there before a value such as 2d6 can be shown.
        for (const auto& [rollId, roll] : items.getItemDiceRolls()) {
            world.getDiceRollManager()->registerRoll(rollId, roll);
        }
        HexItem::Properties values = items.getItemTypeProperties(typeId);
        // Type and stack size are written after the type's own values are copied, so that they win
        // over whatever the type holds there.
        values[HexItem::TYPE] = static_cast<int32_t>(typeId);
        values[HexItem::CURRENT_STACK_SIZE] = stack;
        // Each item is allocated on its own, so the returned reference stays valid when the vector
        // grows and lasts as long as the fixture.
        made.push_back(std::make_unique<HexItem>(nextId++, values));
        return *made.back();
    }
    std::string look(const HexItem& thing) { return HexLookManager::describeItem(world, thing, items, abilities); }

    HexItemLibrary items;
    HexAbilityLibrary abilities;
    std::vector<std::unique_ptr<HexItem>> made;
    uint64_t nextId = 4001;
};

TEST_F(HexLookManagerTest, ACreatureIsItsDescriptionOrYouSeeAAndItsName) {
    HexCreatureLibrary creatures;
    creatures.loadCreatureEntry("wolf", {{"NAME", "wolf"}});
    creatures.loadCreatureEntry("owl", {{"NAME", "owl"}, {"DESCRIPTION", "A wise bird of the night."}});
    // Only the type is set, all other properties being zero, and neither creature is added to a
    // world: the text depends on the type and the library.
    HexCreature::Properties values{};
    values[HexCreature::TYPE] = static_cast<int32_t>(creatures.getCreatureId("wolf"));
    EXPECT_EQ(HexLookManager::describeCreature(HexCreature(9001, values), creatures), "You see a wolf");
    values[HexCreature::TYPE] = static_cast<int32_t>(creatures.getCreatureId("owl"));
    EXPECT_EQ(HexLookManager::describeCreature(HexCreature(9002, values), creatures), "A wise bird of the night.");
}

TEST_F(HexLookManagerTest, TheTopFaceDescribesWhatStandsDrawnButUnselectableAboveIt) {
    HexTileLibrary* tiles = HexTileLibrary::getInstance();
    const HexCoord grass(3, 3, 1);
    const std::string grassText = tiles->getTileDescription(tileId("grass"));
    // Grass must have a text of its own, or the comparisons below would be made against an empty
    // string.
    ASSERT_FALSE(grassText.empty());
    EXPECT_EQ(HexLookManager::describeTile(world, grass, HexFace::FACE_TOP, *tiles), grassText);

    // Air made drawn, not selectable and not opaque, as a plant is: the top
    // face now names the air above; a side face still the grass.
    const uint64_t air = tiles->getAirTileId();
    // Tile properties belong to the type and are shared by the whole process, so the row is saved
    // here and put back before the checks. Without that, later tests would see drawn air.
    const HexTile::PropertyRow saved = HexTile::getTypeProperties(air);
    HexTile::PropertyRow seeThrough = saved;
    seeThrough[HexTile::VISIBLE] = 1;
    seeThrough[HexTile::SELECTABLE] = 0;
    seeThrough[HexTile::OPAQUE] = 0;
    HexTile::setTypeProperties(air, seeThrough);
    const std::string top = HexLookManager::describeTile(world, grass, HexFace::FACE_TOP, *tiles);
    const std::string side = HexLookManager::describeTile(world, grass, HexFace::FACE_2, *tiles);
    // Selectable air can be looked at itself, so the top face of the grass names the grass again.
    // This shows that being drawn is not enough for the tile above to take over.
    seeThrough[HexTile::SELECTABLE] = 1;
    HexTile::setTypeProperties(air, seeThrough);
    const std::string selectable = HexLookManager::describeTile(world, grass, HexFace::FACE_TOP, *tiles);
    HexTile::setTypeProperties(air, saved);

    const std::string airText = tiles->getTileDescription(air);
    EXPECT_EQ(top, airText.empty() ? "You see " + tiles->getTileName(air) : airText);
    EXPECT_EQ(side, grassText);
    EXPECT_EQ(selectable, grassText);

    // A tile type without a description: "You see " and its name.
    EXPECT_EQ(HexLookManager::describeTile(world, HexCoord(-4, -4, 1), HexFace::FACE_2, *tiles),
              "You see " + tiles->getTileName(0));
}

TEST_F(HexLookManagerTest, AnItemIsCountedDescribedAndFollowedByItsFacts) {
    // The name is both the type's name and the word in the fallback text "You see a ...", so it
    // must be unique within the table.
    struct Case {
        const char* name;
        int32_t stack;
        HexFileLoader::Entries entries;
        std::string expected;
    };
    // The plural description applies to stacks above 1, and the count goes in after "You see ": 5
    // coins give "You see 5 coins." A text that opens otherwise, such as that of the shells, gets
    // no count. Attack is left out at 0 and range at 1, while weight is shown even at 0 but not
    // for an unmovable item. 2d6 is shown by its average, 2 * 3.5 = 7, followed by the dice.
    const Case cases[] = {
        {"pebble", 1, {{"WEIGHT", "2"}}, "You see a pebble\nWeight: 2st"},
        {"pebbles", 3, {{"WEIGHT", "0"}}, "You see 3 pebbles\nWeight: 0st"},
        {"coin", 5, {{"DESCRIPTION", "You see a coin."}, {"PLURAL_DESCRIPTION", "You see coins."}},
         "You see 5 coins.\nWeight: 0st"},
        {"bead", 4, {{"DESCRIPTION", "You see a bead."}}, "You see 4 a bead.\nWeight: 0st"},
        {"shell", 4, {{"PLURAL_DESCRIPTION", "Shells of the shore."}}, "Shells of the shore.\nWeight: 0st"},
        {"single_shell", 1, {{"PLURAL_DESCRIPTION", "Shells of the shore."}}, "You see a single_shell\nWeight: 0st"},
        {"blunt", 1, {{"ATTACK_DAMAGE", "0"}}, "You see a blunt\nWeight: 0st"},
        {"sharp", 1, {{"ATTACK_DAMAGE", "3"}}, "You see a sharp\nAttack: 3\nWeight: 0st"},
        {"sword", 1, {{"ATTACK_DAMAGE", "2d6"}, {"SLOT_TYPE", "TWO_HANDS_SLOT"}, {"WEIGHT", "9"}},
         "You see a sword\nAttack: 7 (2d6)\nWeight: 9st\nIt requires two hands to wield"},
        {"bow", 1, {{"ATTACK_RANGE", "6"}}, "You see a bow\nRange: 6\nWeight: 0st"},
        {"stone", 1, {{"ATTACK_RANGE", "1"}}, "You see a stone\nWeight: 0st"},
        {"altar", 1, {{"SLOT_TYPE", "UNMOVABLE"}, {"WEIGHT", "500"}}, "You see a altar"},
        {"ruby_ring", 1, {{"BLOCKED_RED_MANA", "2"}}, "You see a ruby_ring\nWeight: 0st\nIt consumes 2 red mana to wield"},
        {"crown", 1, {{"BLOCKED_HEALTH", "1"}, {"BLOCKED_STAMINA", "3"}, {"BLOCKED_BLACK_MANA", "4"}},
         "You see a crown\nWeight: 0st\nIt consumes 1 health to wield\nIt consumes 3 stamina to wield"
         "\nIt consumes 4 black mana to wield"},
    };
    for (const Case& c : cases) {
        // The items are made one after another in the same library, so each case also runs with
        // the types of the earlier ones defined.
        EXPECT_EQ(look(item(c.name, c.stack, c.entries)), c.expected) << c.name;
    }
}

TEST_F(HexLookManagerTest, AnItemsAbilitiesWithADescriptionFollowItsText) {
    const uint64_t glowing = abilities.defineAbility("glow", {{"TYPE", "CONTROL_CREATURE"}, {"DESCRIPTION", "It glows."}});
    const uint64_t plain = abilities.defineAbility("plain", {{"TYPE", "CONTROL_CREATURE"}});
    // Id 0 would mean that the ability was not defined, and the rest of the test would then prove
    // nothing.
    ASSERT_NE(glowing, 0u);
    std::vector<uint64_t> instances;
    // An item stores ids of ability instances, not of types, so each instance must be added to the
    // world to be found. The one without a description comes first, to show that it adds no text
    // and no blank line.
    for (uint64_t typeId : {plain, glowing}) {
        std::unique_ptr<HexAbility> ability = abilities.makeAbility(&world, typeId, 0);
        // The id is read before the move, because the pointer is empty afterwards.
        instances.push_back(ability->getId());
        world.addAbility(std::move(ability));
    }
    // The helper returns a const reference, but the item itself was created non-const, so casting
    // the const away to set its abilities is allowed.
    HexItem& lamp = const_cast<HexItem&>(item("lamp", 1, {}));
    lamp.setAllAbilities(instances);
    // The ability's line stands between the item's own text and its facts.
    EXPECT_EQ(look(lamp), "You see a lamp\nIt glows.\nWeight: 0st");
}

TEST_F(HexLookManagerTest, EachRequestIsAnsweredOnceInGreenToTheControlledCreature) {
    // The recorder must exist before the drain, since it collects the answers while they are
    // dispatched.
    EventRecorder answers({E::INFO_MESSAGE_EVENT});
    EventHandler::addEvent(E::makeLookAtTileRequestEvent(HexCoord(3, 3, 1), HexFace::FACE_TOP));
    EventHandler::addEvent(E::makeLookAtCreatureRequestEvent(424242));
    EventHandler::addEvent(E::makeLookAtItemRequestEvent(434343));
    drain();
    const std::vector<Recorded> seen = answers.take();
    // One answer for each request, in the order of the requests, which is why the indices below
    // can stand for tile, creature and item.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].event->getValue<std::string>(E::TEXT),
              HexTileLibrary::getInstance()->getTileDescription(tileId("grass")));
    for (const Recorded& answer : seen) {
        // This field is the addressee, not the creature looked at: it is 0 even for the request
        // about creature 424242.
        EXPECT_EQ(answer.event->getValue<uint64_t>(E::CREATURE_ID), 0u) << "no creature is controlled";
        EXPECT_EQ(answer.event->getValue<uint8_t>(E::COLOR_R), 40);
        EXPECT_EQ(answer.event->getValue<uint8_t>(E::COLOR_G), 185);
        EXPECT_EQ(answer.event->getValue<uint8_t>(E::COLOR_B), 40);
    }
    // Unknown ids are described through the world's placeholders.
    EXPECT_FALSE(seen[1].event->getValue<std::string>(E::TEXT).empty());
    EXPECT_FALSE(seen[2].event->getValue<std::string>(E::TEXT).empty());
}

} // namespace
