#include "graphics/CustomizedSpriteHandler.h"

#include "../creatures/WorldFixture.h"
#include "TestPaths.h"
#include "graphics/SpriteManager.h"
#include "network/RefusalSummary.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr auto BASE = HexCreature::BASE_PROPERTIES;
constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

const std::vector<Color> RED_GREEN = {{255, 0, 0, 255}, {0, 255, 0, 255}};
const std::vector<Color> GREEN_RED = {{0, 255, 0, 255}, {255, 0, 0, 255}};

class CustomizedSpriteHandlerTest : public WorldFixture {
protected:
    // A request recolours only an image of the sprite folder: the shipped
    // images give the small ids the cases use their ids.
    void SetUp() override {
        WorldFixture::SetUp();
        if (SpriteManager::getInstance()->getImageId("alpaca.png") == 0) {
            SpriteManager::getInstance()->loadImages(std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics");
        }
    }
    CustomizedSpriteHandler& handler() { return *world.getCustomizedSpriteHandler(); }

    static void requestGraphics(uint64_t creature, uint64_t base, const std::vector<Color>& colors) {
        EventHandler::addEvent(HexEvent::makeCustomizeCreatureGraphicsRequestEvent(creature, base, colors));
        drain();
    }
    static void requestExtra(uint64_t creature, uint64_t base, const std::vector<Color>& colors) {
        EventHandler::addEvent(HexEvent::makeCustomizeCreatureExtraGraphicsRequestEvent(creature, base, colors));
        drain();
    }
    static uint64_t graphics(const HexCreature* creature, HexCreature::Property property = HexCreature::GRAPHICS_ID) {
        EXPECT_EQ(creature->getProperty(property, BASE), creature->getProperty(property, EFFECTIVE));
        return static_cast<uint64_t>(creature->getProperty(property, EFFECTIVE));
    }
};

}  // namespace

TEST_F(CustomizedSpriteHandlerTest, OnePairOneIdAndOneDefinitionEvent) {
    ASSERT_NE(world.getCustomizedSpriteHandler(), nullptr);
    auto& definitions = collect(HexEvent::CUSTOM_GRAPHICS_DEFINITION_EVENT);
    HexCreature* first = addCreature(5001);
    HexCreature* second = addCreature(5002);

    requestGraphics(5001, 3, RED_GREEN);
    requestGraphics(5002, 3, RED_GREEN);
    uint64_t id = graphics(first);
    EXPECT_EQ(graphics(second), id);
    EXPECT_NE(id, 3u);
    ASSERT_EQ(definitions.size(), 1u);
    EXPECT_EQ(definitions[0]->getValue<uint64_t>(HexEvent::GRAPHICS_ID), id);
    EXPECT_EQ(definitions[0]->getValue<uint64_t>(HexEvent::BASE_GRAPHICS_ID), 3u);
    EXPECT_EQ(definitions[0]->getValue<std::vector<Color>>(HexEvent::COLOR_LIST), RED_GREEN);

    // Another order of the colours, or another base, is another sprite.
    HexCreature* third = addCreature(5003);
    requestGraphics(5002, 3, GREEN_RED);
    uint64_t swapped = graphics(second);
    requestGraphics(5003, 4, RED_GREEN);
    uint64_t otherBase = graphics(third);
    EXPECT_NE(swapped, id);
    EXPECT_NE(otherBase, id);
    EXPECT_NE(otherBase, swapped);
    EXPECT_EQ(definitions.size(), 3u);

    EXPECT_TRUE(handler().isCustomSprite(id));
    EXPECT_EQ(handler().resolveBaseSpriteId(id), 3u);
    EXPECT_EQ(handler().resolveBaseSpriteId(otherBase), 4u);
    EXPECT_EQ(handler().getCustomSpriteDefinition(swapped).colors, GREEN_RED);
    EXPECT_EQ(handler().getAllCustomSprites().size(), 3u);
}

TEST_F(CustomizedSpriteHandlerTest, EmptyColoursShowTheBaseAndExtraBaseZeroClears) {
    auto& definitions = collect(HexEvent::CUSTOM_GRAPHICS_DEFINITION_EVENT);
    HexCreature* creature = addCreature(5001);
    requestGraphics(5001, 7, {});
    EXPECT_EQ(graphics(creature), 7u);

    requestExtra(5001, 9, RED_GREEN);
    EXPECT_TRUE(handler().isCustomSprite(graphics(creature, HexCreature::EXTRA_GRAPHICS_ID)));
    requestExtra(5001, 0, RED_GREEN);
    EXPECT_EQ(graphics(creature, HexCreature::EXTRA_GRAPHICS_ID), 0u);
    EXPECT_EQ(definitions.size(), 1u);  // only the extra layer's sprite of base 9
}

TEST_F(CustomizedSpriteHandlerTest, NonCustomIdsResolveToThemselves) {
    EXPECT_FALSE(handler().isCustomSprite(12));
    EXPECT_EQ(handler().resolveBaseSpriteId(12), 12u);
    CustomizedSpriteHandler::CustomSpriteDefinition none = handler().getCustomSpriteDefinition(12);
    EXPECT_EQ(none.baseId, 0u);
    EXPECT_TRUE(none.colors.empty());
}

TEST_F(CustomizedSpriteHandlerTest, EveryDefinitionResolvesFromTheMomentItIsMadeAndAnIdKeepsItsFirst) {
    // Ids 1000, 1002, ... are custom (enough of them to outgrow any first
    // table), the odd ids between them are not; id 0 is an id like any other.
    std::vector<uint64_t> ids = {0};
    for (uint64_t id = 1000; id < 1400; id += 2) ids.push_back(id);
    const auto baseOf = [](uint64_t id) { return id % 7 + 1; };
    const std::size_t before = handler().getAllCustomSprites().size();
    for (std::size_t made = 0; made < ids.size(); ++made) {
        EXPECT_FALSE(handler().isCustomSprite(ids[made]));
        EXPECT_EQ(handler().resolveBaseSpriteId(ids[made]), ids[made]);
        handler().addCustomSpriteDefinition(ids[made], baseOf(ids[made]), RED_GREEN);
        EXPECT_EQ(handler().resolveBaseSpriteId(ids[made]), baseOf(ids[made]));
    }
    for (uint64_t id : ids) {
        EXPECT_TRUE(handler().isCustomSprite(id)) << id;
        EXPECT_EQ(handler().resolveBaseSpriteId(id), baseOf(id)) << id;
        EXPECT_EQ(handler().resolveBaseSpriteId(id + 1), id + 1) << id + 1;
    }
    // A second definition of an id changes nothing of what it resolves to.
    handler().addCustomSpriteDefinition(1000, 99, GREEN_RED);
    EXPECT_EQ(handler().resolveBaseSpriteId(1000), baseOf(1000));
    EXPECT_EQ(handler().getCustomSpriteDefinition(1000).colors, RED_GREEN);
    EXPECT_EQ(handler().getAllCustomSprites().size(), before + ids.size());
}

TEST_F(CustomizedSpriteHandlerTest, RefusedRequestsWriteNothingAndDefineNothing) {
    auto& definitions = collect(HexEvent::CUSTOM_GRAPHICS_DEFINITION_EVENT);
    HexCreature* invalid = addCreature(5001);
    // Both arrays: the server's statistics copy VALID from the base array.
    invalid->setProperty(HexCreature::VALID, 0, HexCreature::BASE_PROPERTIES);
    invalid->setProperty(HexCreature::VALID, 0, EFFECTIVE);
    HexCreature* valid = addCreature(5002);
    const HexCreature* placeholder = HexCreature::getInvalidCreature();
    int32_t placeholderGraphics = placeholder->getProperty(HexCreature::GRAPHICS_ID, EFFECTIVE);

    testing::internal::CaptureStdout();
    requestGraphics(4242, 3, RED_GREEN);                        // no such creature
    requestExtra(4242, 3, RED_GREEN);
    requestGraphics(5001, 3, RED_GREEN);                        // not valid
    // Too many colours: the event factories keep 64, but a peer's packet may
    // carry more, so the field is written by hand here.
    {
        std::array<uint8_t, 8 + 65 * 4> list{};
        uint64_t count = 65;
        std::memcpy(list.data(), &count, 8);
        auto event = std::make_unique<HexEvent>(HexEvent::CUSTOMIZE_CREATURE_GRAPHICS_REQUEST_EVENT);
        event->addValue<uint64_t>(HexEvent::CREATURE_ID, 5002);
        event->addValue<uint64_t>(HexEvent::BASE_GRAPHICS_ID, 3);
        event->addValue(HexEvent::COLOR_LIST, list);
        ASSERT_EQ(event->getValue<std::vector<Color>>(HexEvent::COLOR_LIST).size(), 65u);
        EventHandler::addEvent(std::move(event));
        drain();
    }
    std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(placeholder->getProperty(HexCreature::GRAPHICS_ID, EFFECTIVE), placeholderGraphics);
    EXPECT_EQ(placeholder->getProperty(HexCreature::EXTRA_GRAPHICS_ID, EFFECTIVE), 0);
    EXPECT_EQ(invalid->getProperty(HexCreature::GRAPHICS_ID, EFFECTIVE), 0);
    EXPECT_EQ(valid->getProperty(HexCreature::GRAPHICS_ID, EFFECTIVE), 0);
    EXPECT_TRUE(definitions.empty());
    EXPECT_TRUE(handler().getAllCustomSprites().empty());
    EXPECT_NE(output.find("Warning. CustomizedSpriteHandler:"), std::string::npos);

    EXPECT_FALSE(handler().acceptsRequest(5002, std::vector<Color>(65)));
    EXPECT_FALSE(handler().acceptsRequest(0, {}));
    EXPECT_TRUE(handler().acceptsRequest(5002, {}));
    // Exactly 64 colours are served.
    requestGraphics(5002, 3, std::vector<Color>(64, Color{1, 2, 3, 255}));
    EXPECT_TRUE(handler().isCustomSprite(static_cast<uint64_t>(valid->getProperty(HexCreature::GRAPHICS_ID, EFFECTIVE))));
}

TEST_F(CustomizedSpriteHandlerTest, DirectDefinitionsAreNotReusedAndTheNameLeadsToTheLatest) {
    auto& definitions = collect(HexEvent::CUSTOM_GRAPHICS_DEFINITION_EVENT);
    SpriteManager* sprites = SpriteManager::getInstance();
    uint64_t firstId = sprites->getUniqueGraphicsId();
    uint64_t secondId = sprites->getUniqueGraphicsId();
    handler().addCustomSpriteDefinition(firstId, 3, RED_GREEN);
    handler().addCustomSpriteDefinition(secondId, 3, RED_GREEN);
    drain();
    EXPECT_EQ(definitions.size(), 2u);
    EXPECT_EQ(sprites->getImageId(sprites->makeCustomizedSpriteName(3, RED_GREEN)), secondId);
    // The reuse table keeps the first id of the pair.
    EXPECT_EQ(handler().getCustomGraphicsId(3, RED_GREEN), firstId);
}

// A look request (the character creation's colours, any peer's packet) takes
// only an image of the sprite folder as its base: the invalid sprite, an id
// that no image has and a recoloured sprite are refused and define nothing.
TEST_F(CustomizedSpriteHandlerTest, OnlyAnImageOfTheSpriteFolderIsABaseToRecolour) {
    auto& definitions = collect(HexEvent::CUSTOM_GRAPHICS_DEFINITION_EVENT);
    HexCreature* creature = addCreature(5001);
    requestGraphics(5001, 3, RED_GREEN);
    const uint64_t look = graphics(creature);
    ASSERT_TRUE(handler().isCustomSprite(look));
    ASSERT_EQ(definitions.size(), 1u);

    SpriteManager* sprites = SpriteManager::getInstance();
    const std::vector<std::pair<std::string, uint64_t>> refused = {
        {"the invalid sprite", SpriteManager::INVALID_ID},
        {"the invalid sprite's image", sprites->getImageId(std::string(SpriteManager::INVALID_IMAGE_NAME))},
        {"2^64-1", UINT64_MAX},
        {"an id that no image has", sprites->getUniqueGraphicsId()},
        {"a recoloured sprite", look},
    };
    testing::internal::CaptureStdout();
    for (const auto& [label, base] : refused) {
        requestGraphics(5001, base, GREEN_RED);
        EXPECT_EQ(graphics(creature), look) << label;
        if (base != 0) {
            requestExtra(5001, base, GREEN_RED);
            EXPECT_EQ(graphics(creature, HexCreature::EXTRA_GRAPHICS_ID), 0u) << label;
        }
    }
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(definitions.size(), 1u);
    EXPECT_EQ(handler().getAllCustomSprites().size(), 1u);
    EXPECT_NE(output.find("the base is no sprite of the sprite folder"), std::string::npos) << output;
    EXPECT_TRUE(CustomizedSpriteHandler::isKnownBaseSprite(sprites->getImageId("alpaca.png")));
}

// A player that changes its look again and again (fresh colours many times
// a second) leaves its latest look defined, not one definition a request; a
// look that another creature asked for too, or still shows, stays.
TEST_F(CustomizedSpriteHandlerTest, ANewLookReplacesTheOldOneUnlessAnotherCreatureWearsIt) {
    HexCreature* changing = addCreature(5001);
    HexCreature* other = addCreature(5002);
    for (uint8_t red = 1; red <= 40; ++red) {
        requestGraphics(5001, 3, {{red, 0, 0, 255}});
        requestExtra(5001, 4, {{red, 0, 0, 255}});
    }
    EXPECT_EQ(handler().getAllCustomSprites().size(), 2u);
    EXPECT_EQ(handler().getCustomSpriteDefinition(graphics(changing)).colors, (std::vector<Color>{{40, 0, 0, 255}}));
    requestExtra(5001, 0, {});
    EXPECT_EQ(handler().getAllCustomSprites().size(), 1u) << "the extra layer taken off forgets its look";

    // Both ask for the same look: it stays while either wears it.
    requestGraphics(5002, 3, {{40, 0, 0, 255}});
    const uint64_t shared = graphics(other);
    EXPECT_EQ(shared, graphics(changing));
    requestGraphics(5001, 3, RED_GREEN);
    EXPECT_TRUE(handler().isCustomSprite(shared));
    // A look shown by another creature without its asking (a sprite override).
    const uint64_t lent = graphics(changing);
    other->setProperty(HexCreature::EXTRA_GRAPHICS_ID, static_cast<int32_t>(lent), EFFECTIVE);
    requestGraphics(5001, 3, GREEN_RED);
    EXPECT_TRUE(handler().isCustomSprite(lent));
    EXPECT_EQ(handler().getAllCustomSprites().size(), 3u);
    // A forgotten pair asked for again is defined anew.
    requestGraphics(5001, 3, {{7, 0, 0, 255}});
    requestGraphics(5001, 3, {{8, 0, 0, 255}});
    requestGraphics(5001, 3, {{7, 0, 0, 255}});
    EXPECT_EQ(handler().getCustomSpriteDefinition(graphics(changing)).colors, (std::vector<Color>{{7, 0, 0, 255}}));
}

// A peer decides how often its refused looks come: a thousand of them print
// the first few warnings as they always read, then one count when the window
// has passed, not a line each (10,010 lines in 10 s before).
TEST_F(CustomizedSpriteHandlerTest, AFloodOfRefusedRequestsPrintsAFewWarningsThenOneCount) {
    HexCreature* creature = addCreature(5001);
    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 500; ++i) {
        requestGraphics(5001, SpriteManager::INVALID_ID, RED_GREEN); // no base image
        requestGraphics(4242, 3, RED_GREEN);                         // no such creature
    }
    handler().flushRefusals(start + std::chrono::seconds(1));
    const std::string flood = testing::internal::GetCapturedStdout();
    EXPECT_EQ(graphics(creature), 0u);

    std::vector<std::string> lines;
    std::istringstream in(flood);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), RefusalSummary::LINES_PER_WINDOW) << flood;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string expected =
            i % 2 == 0 ? "Recolouring refused: the base is no sprite of the sprite folder. creature_id: 5001 "
                         "base_graphics_id: 0 "
                       : "Recolouring refused: unknown or invalid creature, or too many colours. creature_id: 4242 "
                         "colors: 2 ";
        EXPECT_EQ(lines[i].rfind("Warning. CustomizedSpriteHandler:", 0), 0u) << lines[i];
        EXPECT_EQ(lines[i].substr(lines[i].find(' ', 9) + 1), expected) << lines[i];
    }

    testing::internal::CaptureStdout();
    handler().flushRefusals(std::chrono::steady_clock::now() + RefusalSummary::WINDOW);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning. CustomizedSpriteHandler: 990 more recolouring requests were refused in the last 10 s.\n");
}
