// The definition keys of the tile, item, push, look, craft, book, ruler and
// decay kinds: what each kind starts from, what its keys read into, which
// names are resolved when, and the errors that stop loading.
#include "../TemporaryFolder.h"
#include "../items/ShippedLootAndCrafting.h"
#include "abilities/CraftAbility.h"
#include "abilities/CreatureIllusionAbility.h"
#include "abilities/DecayAbility.h"
#include "abilities/DecayOnTerrainAbility.h"
#include "abilities/DestroyItemAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "abilities/HexTransformTileAbility.h"
#include "abilities/LootItemsAbility.h"
#include "abilities/LootTilesAbility.h"
#include "abilities/OpenRulerAbility.h"
#include "abilities/PushCreatureAbility.h"
#include "abilities/ReadBookAbility.h"
#include "abilities/RopePullAbility.h"
#include "abilities/SpriteOverrideAbility.h"
#include "HexStringLibrary.h"
#include "graphics/SpriteManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using A = HexAbility;

// A library holding the definitions of the text; error holds what loading raised.
struct Loaded {
    // The three members are built before this body runs, so the folder is ready for the text.
    // Catching the exception keeps a failed load as plain data. A test must therefore check error
    // before it trusts the library, because nothing else signals the failure.
    explicit Loaded(const std::string& text) {
        // The shipped data goes in first, since names such as tile lists and visual effects are
        // looked up while the definitions are being read and would otherwise come out as 0.
        shipped::loadLootAndCrafting();
        folder.write("a.txt", text);
        try {
            library.loadAbilities(folder.path().string());
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    // Looks the name up and makes a fresh instance with no world and instance id 0. The check is
    // EXPECT and not ASSERT because ASSERT returns void and cannot be used in a function with a
    // result. With an unknown name the failure is noted and the making still goes on with type 0.
    std::unique_ptr<HexAbility> make(const std::string& name) {
        const uint64_t id = library.getAbilityId(name);
        EXPECT_NE(id, 0u) << name;
        return library.makeAbility(nullptr, id, 0);
    }
    TemporaryFolder folder;
    HexAbilityLibrary library;
    std::string error;
};

// Builds one definition block, so entry("it", "    TYPE: DECAY\n") becomes the name, an opening
// brace, the key line and a closing brace, each on its own line. The body has to end with a line
// break, or the closing brace would land on the last key's line.
std::string entry(const std::string& name, const std::string& body) { return name + "\n{\n" + body + "}\n"; }

// Each row is loaded with TYPE as its only key, so whatever the instance reports comes from the
// kind itself. Cooldown is 200 for five of the kinds and 0 for the others, and only the push and
// the illusion start in ALL_GROUPS.
TEST(HandiworkDefinitionsTest, EachKindStartsFromItsOwnDefaults) {
    struct Case {
        std::string type;
        A::TargetType target;
        A::DelayGroup group;
        uint32_t cooldown;
        bool fromInventory;
    };
    const Case cases[] = {
        {"DECAY", A::TARGET_NONE, A::NO_GROUP, 0, true},
        {"DECAY_ON_TERRAIN", A::TARGET_NONE, A::NO_GROUP, 0, true},
        {"CRAFT", A::TARGET_CRAFT, A::NO_GROUP, 0, true},
        {"READ_BOOK", A::TARGET_READ, A::NO_GROUP, 0, false},
        {"OPEN_RULER", A::TARGET_SELF, A::NO_GROUP, 0, true},
        {"DESTROY_ITEM", A::TARGET_ITEM, A::NO_GROUP, 0, true},
        {"LOOT_TILES", A::TARGET_GROUND, A::NO_GROUP, 200, true},
        {"LOOT_ITEMS", A::TARGET_ITEM, A::NO_GROUP, 200, true},
        {"TRANSFORM_TILES", A::TARGET_GROUND, A::NO_GROUP, 200, true},
        {"ROPE_PULL", A::TARGET_GROUND, A::NO_GROUP, 0, true},
        {"PUSH_CREATURE", A::TARGET_CREATURE, A::ALL_GROUPS, 200, false},
        {"CREATURE_ILLUSION", A::TARGET_CREATURE, A::ALL_GROUPS, 200, false},
        {"SPRITE_OVERRIDE", A::TARGET_NONE, A::NO_GROUP, 0, false},
    };
    for (const Case& c : cases) {
        // A new library for each row keeps one row's definitions away from the next and lets every
        // row reuse the name "it".
        Loaded loaded(entry("it", "    TYPE: " + c.type + "\n"));
        ASSERT_EQ(loaded.error, "") << c.type;
        std::unique_ptr<HexAbility> made = loaded.make("it");
        EXPECT_EQ(made->getTargetType(), c.target) << c.type;
        EXPECT_EQ(made->getDelayGroup(), c.group) << c.type;
        EXPECT_EQ(made->getCooldown(), c.cooldown) << c.type;
        EXPECT_EQ(made->isUsableFromInventory(), c.fromInventory) << c.type;
        EXPECT_EQ(made->getPreferredTargetList(), 0u) << c.type;

        // None of them names its target type.
        Loaded typed(entry("it", "    TYPE: " + c.type + "\n    TARGET_TYPE: TARGET_SELF\n"));
        // The message has two layers: the loader's prefix naming the failed block, then the key
        // reader's own text naming the ability and the key. Both are compared exactly, so a change
        // of wording in either layer fails all thirteen rows.
        EXPECT_EQ(typed.error, "Failed to parse ability it. ability \"it\": unknown property \"TARGET_TYPE\"")
            << c.type;
    }

    // The book and the ruler keep their target type and group whatever DELAY_GROUP says.
    Loaded grouped(entry("book", "    TYPE: READ_BOOK\n    DELAY_GROUP: ALL_GROUPS\n    USABLE_FROM_INVENTORY: 1\n") +
                   entry("ruler", "    TYPE: OPEN_RULER\n    DELAY_GROUP: POTION_GROUP\n"));
    // DELAY_GROUP is accepted here without an error even though its value has no effect, unlike
    // TARGET_TYPE, which is refused. USABLE_FROM_INVENTORY does count: it turns the book's default
    // of false into true.
    ASSERT_EQ(grouped.error, "");
    auto book = grouped.make("book");
    EXPECT_EQ(book->getDelayGroup(), A::NO_GROUP);
    EXPECT_TRUE(book->isUsableFromInventory());
    EXPECT_EQ(grouped.make("ruler")->getDelayGroup(), A::NO_GROUP);
}

// An item name is only stored while loading and looked up when an instance is made. That is why
// the block naming no_such_item loads without an error and shows its failed lookup later, as type
// id 0.
TEST(HandiworkDefinitionsTest, DecayKeysResolveTheItemWhenAnInstanceIsMade) {
    Loaded loaded(entry("bare", "    TYPE: DECAY\n") +
                  entry("rot", "    TYPE: DECAY\n    DECAY_TO:  skeleton_corpse \n    DECAY_TIME: 30\n") +
                  entry("dry", "    TYPE: DECAY_ON_TERRAIN\n    DECAY_TO: no_such_item\n    DECAY_TIME: 7x\n"));
    // The odd values all load: the blanks around skeleton_corpse are dropped, and 7x is read up to
    // its first non-digit, giving 7.
    ASSERT_EQ(loaded.error, "");
    auto bare = loaded.make("bare");
    auto& bareDecay = dynamic_cast<DecayAbility&>(*bare);
    EXPECT_EQ(bareDecay.getDecayToTypeId(), 0u);
    // Without keys the decay has target 0 and a time of 100.
    EXPECT_EQ(bareDecay.getDecayTime(), 100u);
    auto rot = loaded.make("rot");
    EXPECT_EQ(dynamic_cast<DecayAbility&>(*rot).getDecayToTypeId(), item_world::itemType("skeleton_corpse"));
    EXPECT_EQ(dynamic_cast<DecayAbility&>(*rot).getDecayTime(), 30u);
    auto dry = loaded.make("dry");
    EXPECT_EQ(dynamic_cast<DecayOnTerrainAbility&>(*dry).getDecayToTypeId(), 0u);
    EXPECT_EQ(dynamic_cast<DecayOnTerrainAbility&>(*dry).getDecayTime(), 7u);
    // A passive kind answers ABILITY_PASSIVE from its target check. It can be asked on an instance
    // without a world, as here.
    EXPECT_EQ(dry->checkTargetConditions(1, HexCoord(), HexFace::FACE_TOP, 0), A::ABILITY_PASSIVE);

    // "soon" has no leading digit, so the conversion throws, where 7x above still gave a number.
    // The text after the prefix is the bare name of the conversion function, with no mention of
    // the key.
    Loaded bad(entry("it", "    TYPE: DECAY\n    DECAY_TIME: soon\n"));
    EXPECT_EQ(bad.error, "Failed to parse ability it. stoi");
}

// Covers two views of the same CRAFT_LIST key: the instance resolves it to a list id, while the
// library's map keeps the text as it was written.
TEST(HandiworkDefinitionsTest, CraftKeysAndTheCraftListMap) {
    Loaded loaded(entry("bench", "    TYPE: CRAFT\n    CRAFT_LIST: woodworking\n    PREREQUISITE_ABILITY: zz_skill\n"
                                 "    CRAFT_FROM_INVENTORY: 1\n") +
                  entry("field", "    TYPE: CRAFT\n    CRAFT_LIST: no_such_list\n    PREREQUISITE_ABILITY: nothing\n"
                                 "    CRAFT_FROM_INVENTORY: 2\n") +
                  entry("plain", "    TYPE: CRAFT\n") + entry("zz_skill", "    TYPE: OPEN_RULER\n"));
    ASSERT_EQ(loaded.error, "");
    auto bench = loaded.make("bench");
    const auto& benchCraft = dynamic_cast<CraftAbility&>(*bench);
    EXPECT_EQ(benchCraft.getCraftingListId(), HexCraftingListLibrary::getInstance()->getCraftingListId("woodworking"));
    // Guards the comparison above, which would also hold if both lookups had failed and returned
    // 0.
    EXPECT_NE(benchCraft.getCraftingListId(), 0u);
    // Named in a later block, found because it is resolved at creation.
    EXPECT_EQ(benchCraft.getPrerequisiteTypeId(), loaded.library.getAbilityId("zz_skill"));
    EXPECT_TRUE(benchCraft.canCraftFromInventory());
    auto field = loaded.make("field");
    const auto& fieldCraft = dynamic_cast<CraftAbility&>(*field);
    // Unknown list and prerequisite names end as 0 in the instance and raise nothing, neither at
    // loading nor at creation.
    EXPECT_EQ(fieldCraft.getCraftingListId(), 0u);
    EXPECT_EQ(fieldCraft.getPrerequisiteTypeId(), 0u);
    // The value 2 reads as false although it is a valid number: the flag is a comparison with 1,
    // not a test for non-zero.
    EXPECT_FALSE(fieldCraft.canCraftFromInventory());

    // The map has one row per CRAFT block. A name that resolves to nothing is kept as text, a
    // block without the key gets an empty text, and zz_skill is absent because it is of another
    // kind.
    const std::map<uint64_t, std::string> expected = {{loaded.library.getAbilityId("bench"), "woodworking"},
                                                      {loaded.library.getAbilityId("field"), "no_such_list"},
                                                      {loaded.library.getAbilityId("plain"), ""}};
    EXPECT_EQ(loaded.library.getAbilityToCraftListMap(), expected);

    // The list line comes before the line that fails, so the list may enter the map only once the
    // whole block has been read. Recording it as soon as its key is seen would leave a row for a
    // block that failed.
    Loaded bad(entry("it", "    TYPE: CRAFT\n    CRAFT_LIST: cooking\n    CRAFT_FROM_INVENTORY: yes\n"));
    EXPECT_EQ(bad.error, "Failed to parse ability it. stoi");
    EXPECT_TRUE(bad.library.getAbilityToCraftListMap().empty()) << "a failed entry records no list";
}

// Loads ten kinds of block in one go, then examines them one by one through the getters of their
// concrete classes.
TEST(HandiworkDefinitionsTest, PagesTilesLootTypesAndLooksAreReadWhileLoading) {
    // The tile ids below are taken before the library is built, so the shipped data must already
    // be present here, ahead of the load that the constructor does itself.
    shipped::loadLootAndCrafting();
    const uint64_t grass = flat_world::tileId("grass");
    const uint64_t dirt = flat_world::tileId("dirt");
    const uint64_t stone = flat_world::tileId("stone");
    Loaded loaded(
        entry("book", "    TYPE: READ_BOOK\n    PAGE:   First page.  \n    PAGE: Second page.\n    PAGE: Third.\n") +
        entry("empty_book", "    TYPE: READ_BOOK\n") +
        entry("till", "    TYPE: TRANSFORM_TILES\n    TRANSFORM: grass, dirt\n    TRANSFORM: grass, stone,\n"
                      "    TRANSFORM: dirt , grass\n    TRANSFORM: no_tile, dirt\n") +
        entry("pick", "    TYPE: LOOT_TILES\n    TILES: ripe_harvest\n") +
        entry("break", "    TYPE: LOOT_ITEMS\n    LOOT_TYPE: break\n") +
        entry("smash", "    TYPE: DESTROY_ITEM\n    MAX_RANGE: 3\n    EFFECT: dust_puff\n") +
        entry("shove", "    TYPE: PUSH_CREATURE\n    EFFECT: dust_puff\n") +
        entry("mask", "    TYPE: SPRITE_OVERRIDE\n    GRAPHICS: skeleton.png\n    EXTRA_GRAPHICS: no_such.png\n"
                      "    STATUS_ICON: level_icon.png\n    STATUS_DESCRIPTION:  Bony.  \n") +
        entry("mimic", "    TYPE: CREATURE_ILLUSION\n    MAX_RANGE: 4\n    DURATION: 50\n    STATUS_ICON: level_icon.png\n"
                       "    VARIABLE_MANA_COST_FACTOR: 0.5\n") +
        entry("mimic_free", "    TYPE: CREATURE_ILLUSION\n    VARIABLE_MANA_COST_FACTOR: -1\n") +
        entry("pull", "    TYPE: ROPE_PULL\n"));
    ASSERT_EQ(loaded.error, "");

    auto book = loaded.make("book");
    // Repeated PAGE lines add up in file order instead of replacing one another. Blanks at the
    // ends of a page are dropped and its punctuation stays.
    EXPECT_EQ(dynamic_cast<ReadBookAbility&>(*book).getPages(),
              (std::vector<std::string>{"First page.", "Second page.", "Third."}));
    EXPECT_TRUE(dynamic_cast<ReadBookAbility&>(*loaded.make("empty_book")).getPages().empty());

    // Four TRANSFORM lines leave three pairs: grass to dirt is replaced by grass to stone, dirt to
    // grass stands, and no_tile to dirt is filed under key 0. Blanks on either side of a comma do
    // not count as part of a name.
    auto till = loaded.make("till");
    // A trailing comma adds no piece; the later line for grass wins; an unknown name reads as 0.
    EXPECT_EQ(dynamic_cast<HexTransformTileAbility&>(*till).getTransforms(),
              (HexTransformTileAbility::TransformMap{{0, dirt}, {grass, stone}, {dirt, grass}}));

    auto pick = loaded.make("pick");
    const uint64_t crops = HexTileListLibrary::getInstance()->getTileListId("ripe_harvest");
    // Stops the test if the shipped list is not found, since two failed lookups would compare
    // equal as 0.
    ASSERT_NE(crops, 0u);
    EXPECT_EQ(dynamic_cast<LootTilesAbility&>(*pick).getTileListId(), crops);
    // TILES fills two values at once: the list that the ability loots from and the preferred
    // target list that the base class reports.
    EXPECT_EQ(pick->getPreferredTargetList(), crops);

    auto breaker = loaded.make("break");
    // The loot type is kept as a string id. Adding the same text again has to give the id handed
    // out during loading, or this comparison fails.
    EXPECT_EQ(dynamic_cast<LootItemsAbility&>(*breaker).getLootTypeId(),
              HexStringLibrary::getInstance()->addString("break"));
    // A loot type is not a list of targets, so the preferred list stays 0 here, in contrast to the
    // tile kind above.
    EXPECT_EQ(breaker->getPreferredTargetList(), 0u);

    const uint64_t puff = HexVisualEffectLibrary::getInstance()->getVisualEffectId("dust_puff");
    ASSERT_NE(puff, 0u);
    auto smash = loaded.make("smash");
    EXPECT_EQ(dynamic_cast<DestroyItemAbility&>(*smash).getRange(), 3);
    EXPECT_EQ(dynamic_cast<DestroyItemAbility&>(*smash).getEffectId(), puff);
    // The temporary instance lives until the end of this full expression, so the reference from
    // the cast is still valid when the getter runs. Keeping that reference for a later line would
    // leave it dangling.
    EXPECT_EQ(dynamic_cast<PushCreatureAbility&>(*loaded.make("shove")).getEffectId(), puff);
    EXPECT_NE(dynamic_cast<RopePullAbility*>(loaded.make("pull").get()), nullptr);

    auto mask = loaded.make("mask");
    // The word override is reserved only after a member function's declarator, so it is a legal
    // variable name here.
    const auto& override = dynamic_cast<SpriteOverrideAbility&>(*mask);
    EXPECT_EQ(override.getGraphicsId(), SpriteManager::getInstance()->getImageId("skeleton.png"));
    // An image name that is not found gives id 0 and does not stop loading.
    EXPECT_EQ(override.getExtraGraphicsId(), 0u);
    EXPECT_EQ(override.getStatusDescription(), "Bony.");
    EXPECT_EQ(mask->checkTargetConditions(1, HexCoord(), HexFace::FACE_TOP, 0), A::ABILITY_PASSIVE);

    // The factor decides: 0.5 gives a variable cost, while -1 does not. The push kind, whose block
    // lacks the key, has none either.
    EXPECT_TRUE(loaded.library.hasVariableManaCost(loaded.library.getAbilityId("mimic")));
    EXPECT_FALSE(loaded.library.hasVariableManaCost(loaded.library.getAbilityId("mimic_free")));
    EXPECT_FALSE(loaded.library.hasVariableManaCost(loaded.library.getAbilityId("shove")));

    // TRANSFORM needs exactly two pieces. These values give one, three and three: the empty piece
    // between two commas is counted, although a comma at the very end adds none, as the line for
    // grass and stone above shows.
    for (const char* value : {"grass", "grass, dirt, stone", "grass,, dirt"}) {
        Loaded bad(entry("it", std::string("    TYPE: TRANSFORM_TILES\n    TRANSFORM: ") + value + "\n"));
        EXPECT_EQ(bad.error, "Failed to parse ability it. ability \"it\": Error. Wrong number of parameters for TRANSFORM.")
            << value;
    }
}

} // namespace
