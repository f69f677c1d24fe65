// Frames of a small fixed world drawn by the renderer under a display and
// read back: flat grass at level 5, a room of two-high walls with a door and
// a roof around the controlled creature, an apple on the ground, a running
// text effect, seen from camera angle 0 (the view direction points up the
// screen). The checks are regions and colours that the projection fixes, so
// they hold on the software renderer: tiles where their cells project, walls
// joined by their masks, the roof cut away at the automatic draw height and
// shown with the height set by hand, the creature and its life bar above its
// cell, and the cell found under a pointer position. With RENDER_TEST_DUMP
// set to a path prefix, every frame read back is also written as a PNG there.
#include "HexStringLibrary.h"
#include "HexWorld.h"
#include "TestPaths.h"
#include "TickHandler.h"
#include "client/HexInputLibrary.h"
#include "client/HexInterfaceHandler.h"
#include "control/HexCreatureControlManager.h"
#include "control/HexExploredMap.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/DebugSpriteDrawer.h"
#include "graphics/GlTestContext.h"
#include "graphics/PngLoader.h"
#include "graphics/SpriteManager.h"
#include "graphics/SpriteSheets.h"
#include "graphics/effects/HexVisualEffectManager.h"
#include "graphics/effects/TextVisualEffect.h"
#include "graphics/renderer/DebugDraw.h"
#include "graphics/renderer/DrawRules.h"
#include "graphics/text/DebugTextDrawer.h"
#include "items/HexItem.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr int WIDTH = 1200;
constexpr int HEIGHT = 675;
constexpr double PIXELS_PER_UNIT = 600.0 / 16.8; // the world's orthographic half width is 16.8 units
constexpr double SQUEEZE = 0.989743318610787;

// Made-up tile types drawn with shipped sheets.
constexpr uint8_t GRASS = 200;
constexpr uint8_t WALL = 201;
constexpr uint8_t OTHER_WALL = 202; // the same picture, another kind: not joined to WALL
constexpr uint8_t DOOR = 203;
constexpr uint8_t ROOF = 204;

const HexCoord CENTRE(16, 16, 5); // the grass tile the creature stands on
constexpr uint64_t CREATURE = 100;
constexpr uint64_t APPLE = 300;

HexCoord step(int direction, int times = 1) {
    return HexCoord(HexCoord2d::HexCoord2dFromDirection(static_cast<HexCoord2d::HexDirection>(direction)) * times);
}

bool isGreenish(const GlTestContext::Rgba& p) { return p[1] > p[0] + 30 && p[1] > p[2] + 30; }
bool isReddish(const GlTestContext::Rgba& p) { return p[0] > p[1] + 50 && p[0] > p[2] + 50; }
bool isMagenta(const GlTestContext::Rgba& p) { return p[0] > 150 && p[2] > 150 && p[1] < 100; }
// The colour of the wall outline sheets, (20, 16, 20); the wall's own edge
// under it is a lighter brown.
bool isOutline(const GlTestContext::Rgba& p) {
    return std::abs(p[0] - 20) <= 6 && std::abs(p[1] - 16) <= 6 && std::abs(p[2] - 20) <= 6;
}

class DebugDrawRenderTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        context = std::make_unique<GlTestContext>(WIDTH, HEIGHT);
        if (!context->skipReason().empty()) return;
        DebugTextDrawer::initializeFromFile(std::string(QUILLMARSH_SOURCE_DIR) + "/data/fonts/" +
                                            DebugTextDrawer::FONT_FILE);
        std::string program = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
        char* argv[] = {program.data(), nullptr};
        SpriteManager::getInstance()->initialize(1, argv);
        SpriteSheets::getInstance()->initializeGraphics();
    }
    static void TearDownTestSuite() { context.reset(); }

    void SetUp() override {
        if (!context->skipReason().empty()) GTEST_SKIP() << context->skipReason();
        SpriteManager* sprites = SpriteManager::getInstance();
        DebugSpriteDrawer* grass = SpriteSheets::getInstance()->getSprite(sprites->getImageId("grass.png"));
        if (grass == nullptr || glIsTexture(grass->getTextureId()) != GL_TRUE) {
            GTEST_SKIP() << "the sprite sheets were loaded in another test's context; run this suite on its own";
        }
        savedTypes = HexTile::type_properties;
        define(GRASS, HexTile::FULL, 1, "grass.png");
        define(WALL, HexTile::WALL, 1, "wall.png");
        define(OTHER_WALL, HexTile::WALL, 1, "wall.png");
        define(DOOR, HexTile::DOOR, 0, "door_closed.png");
        define(ROOF, HexTile::FULL, 1, "roof_red_tile.png");

        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->setTick(1000);
        ASSERT_TRUE(world.initializeWithoutEvents(GENERATED_TERRAIN));
        terrain = world.getTerrain();
        for (int q = 0; q < 32; ++q)
            for (int r = 0; r < 32; ++r) terrain->getColumn(HexCoord2d(q, r)).setTileTypes(0, 6, GRASS);
        // The room: a ring of walls two levels high, a door facing the
        // viewer, a roof over all of it two levels above the floor.
        for (const HexCoord& cell : HexCoord::generateAreaCoords(2, CENTRE)) {
            if (cell.getDistance2d(CENTRE) == 2) {
                put(cell + HexCoord(0, 0, 1), WALL);
                put(cell + HexCoord(0, 0, 2), WALL);
            }
            put(cell + HexCoord(0, 0, 3), ROOF);
        }
        put(CENTRE + step(5, 2) + HexCoord(0, 0, 1), DOOR);

        auto creature = std::make_unique<HexCreature>(CREATURE);
        HexCreature::Properties values = creature->getAllProperties(HexCreature::EFFECTIVE_PROPERTIES);
        values[HexCreature::GRAPHICS_ID] = static_cast<int32_t>(sprites->getImageId("human.png"));
        values[HexCreature::NAME] = static_cast<int32_t>(HexStringLibrary::getInstance()->addString("Tester"));
        values[HexCreature::NAME_HEIGHT] = 1000;
        values[HexCreature::MAX_HEALTH] = 10;
        values[HexCreature::CURRENT_HEALTH] = 10;
        values[HexCreature::VALID] = 1;
        values[HexCreature::ALIVE] = 1;
        creature->setAllProperties(values, HexCreature::EFFECTIVE_PROPERTIES);
        world.addCreature(std::move(creature));
        world.getCreature(CREATURE)->setPos(CENTRE);
        terrain->addCreatureToTile(CREATURE, CENTRE);

        auto apple = std::make_unique<HexItem>(APPLE);
        apple->setProperty(HexItem::GRAPHICS, static_cast<int32_t>(sprites->getImageId("apple.png")));
        world.addItem(std::move(apple));
        terrain->addItemToTile(appleCell(), APPLE, -1);

        effects.emplace(&world);
        effects->addEffect(HexVisualEffectManager::CellFactory([](HexCoord cell) {
                               const std::array<float, 3> p = cell.toXYZ();
                               return std::make_shared<TextVisualEffect>(WorldPoint{p[0], p[1], p[2] + 1.0}, "MMMM",
                                                                         VisualEffectPainter::Colour{1, 0, 1}, 500);
                           }),
                           effectCell());

        renderer = std::make_unique<DebugDraw>(0, nullptr, WIDTH, HEIGHT, nullptr);
        renderer->setWorld(&world);
        EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, CREATURE));
        testing::internal::CaptureStdout();
        EventHandler::getInstance()->processEvents();
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(world.getCreatureControlManager()->getControlledCreatureId(), CREATURE);
    }

    void TearDown() override {
        renderer.reset();
        effects.reset();
        EventHandler::getInstance()->reset();
        if (savedTypes) HexTile::type_properties = *savedTypes;
    }

    static HexCoord appleCell() { return CENTRE + step(5, 4); }  // on the grass in front of the door
    static HexCoord effectCell() { return CENTRE + step(3, 4); } // to the left, outside the room and the windows

    void define(uint8_t id, int32_t drawType, int32_t opaque, const std::string& image) {
        HexTile::PropertyRow& row = HexTile::type_properties[id];
        row = {};
        row[HexTile::GRAPHICS] = static_cast<int32_t>(SpriteManager::getInstance()->getImageId(image));
        row[HexTile::TYPE_ID] = id;
        row[HexTile::VALID] = 1;
        row[HexTile::DRAW_TYPE] = drawType;
        row[HexTile::VISIBLE] = 1;
        row[HexTile::SELECTABLE] = 1;
        row[HexTile::OPAQUE] = opaque;
    }
    void put(const HexCoord& cell, uint8_t type) { terrain->getColumn(HexCoord2d(cell)).setTileType(cell.z, type); }

    // Draws a frame, posts what it found, and reads the pixels back.
    void drawFrame() {
        EventHandler::getInstance()->processEvents();
        renderer->draw(&*effects);
        glFinish();
        pixels = context->pixels();
        if (const char* dump = std::getenv("RENDER_TEST_DUMP")) {
            PngLoader::Image image(HEIGHT, std::vector<Color>(WIDTH));
            for (int y = 0; y < HEIGHT; ++y)
                for (int x = 0; x < WIDTH; ++x) {
                    const auto& c = pixels[static_cast<size_t>(y) * WIDTH + x];
                    image[HEIGHT - 1 - y][x] = Color{c[0], c[1], c[2], 255};
                }
            PngLoader::writePng(std::string(dump) + std::to_string(frames++) + ".png", image);
        }
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    GlTestContext::Rgba at(double x, double y) const {
        const int px = static_cast<int>(std::lround(x));
        const int py = static_cast<int>(std::lround(y));
        if (px < 0 || py < 0 || px >= WIDTH || py >= HEIGHT) return {};
        return pixels[static_cast<size_t>(py) * WIDTH + static_cast<size_t>(px)];
    }
    // Pixels of the box that differ from an earlier frame.
    int changed(const std::vector<GlTestContext::Rgba>& before, double cx, double cy, int radius) const {
        int found = 0;
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const int px = static_cast<int>(std::lround(cx)) + dx;
                const int py = static_cast<int>(std::lround(cy)) + dy;
                if (px < 0 || py < 0 || px >= WIDTH || py >= HEIGHT) continue;
                const size_t i = static_cast<size_t>(py) * WIDTH + static_cast<size_t>(px);
                if (pixels[i] != before[i]) ++found;
            }
        return found;
    }
    int count(double cx, double cy, int radius, const std::function<bool(const GlTestContext::Rgba&)>& test) const {
        int found = 0;
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                if (test(at(cx + dx, cy + dy))) ++found;
        return found;
    }

    // Window pixel (y upwards) of a world point at camera angle 0, with the
    // camera on the creature standing still at CENTRE.
    static std::array<double, 2> project(double x, double y, double z) {
        const std::array<float, 3> c = CENTRE.toXYZ();
        const double sx = x - c[0];
        const double sy = SQUEEZE * (y - c[1]) + (z - c[2]) * SQUEEZE * std::sqrt(3.0) / 3.0;
        return {WIDTH / 2.0 + sx * PIXELS_PER_UNIT, HEIGHT / 2.0 + sy * PIXELS_PER_UNIT};
    }
    static std::array<double, 2> projectCell(const HexCoord& cell) {
        const std::array<float, 3> p = cell.toXYZ();
        return project(p[0], p[1], p[2]);
    }

    static std::unique_ptr<GlTestContext> context;
    std::optional<std::array<HexTile::PropertyRow, HexTile::NUM_TYPES>> savedTypes;
    HexWorld world{32, false, "", 0, nullptr};
    HexTerrain* terrain = nullptr;
    std::optional<HexVisualEffectManager> effects;
    std::unique_ptr<DebugDraw> renderer;
    std::vector<GlTestContext::Rgba> pixels;
    int frames = 0;
};

std::unique_ptr<GlTestContext> DebugDrawRenderTest::context;

TEST_F(DebugDrawRenderTest, GroundTilesTheItemAndTheEffectLieWhereTheirCellsProject) {
    drawFrame();
    EXPECT_EQ(renderer->getDrawCentre(), CENTRE);
    // The top face of a grass cell is drawn around its cell's point (z = 5 is the grass top).
    for (const HexCoord& ground : {CENTRE + step(3, 6), CENTRE + step(4, 7), CENTRE + step(0, 5) + step(5, 2)}) {
        const auto p = projectCell(ground);
        EXPECT_GT(count(p[0], p[1], 8, isGreenish), 200) << "grass at " << ground;
    }
    // The apple lies flat on its cell: red among the grass.
    const auto apple = projectCell(appleCell());
    EXPECT_GT(count(apple[0], apple[1], 12, isReddish), 20);
    const auto beside = projectCell(appleCell() + step(1, 2));
    EXPECT_EQ(count(beside[0], beside[1], 12, isReddish), 0) << "no apple two cells away";
    // The magenta text stands a level above its cell's top.
    const std::array<float, 3> e = effectCell().toXYZ();
    const auto text = project(e[0], e[1], e[2] + 1.0);
    EXPECT_GT(count(text[0], text[1], 25, isMagenta), 15);
    EXPECT_EQ(count(text[0], text[1] - 90, 25, isMagenta), 0);
}

TEST_F(DebugDrawRenderTest, TheRoofIsCutAtTheAutomaticDrawHeightAndShownWhenTheHeightIsSetByHand) {
    drawFrame();
    // The roof over the two-high walls limits the view to level 8.
    EXPECT_EQ(renderer->getDrawHeight(), 8);
    const auto floor = projectCell(CENTRE + step(1));
    EXPECT_GT(count(floor[0], floor[1], 6, isGreenish), 80) << "the room's floor is seen through the cut roof";
    const auto roofTop = projectCell(CENTRE + step(1) + HexCoord(0, 0, 3));
    EXPECT_EQ(count(roofTop[0], roofTop[1], 6, isReddish), 0);

    EventHandler::addEvent(HexEvent::makeSetDrawHeightOverrideEvent(true, 100));
    drawFrame();
    EXPECT_EQ(renderer->getDrawHeight(), 63);
    EXPECT_GT(count(roofTop[0], roofTop[1], 6, isReddish), 80) << "the red roof covers the room";

    EventHandler::addEvent(HexEvent::makeSetDrawHeightOverrideEvent(false, 100));
    drawFrame();
    EXPECT_EQ(renderer->getDrawHeight(), 8);
}

TEST_F(DebugDrawRenderTest, TheCreatureStandsOnItsCellWithItsLifeBarAndNameAbove) {
    DebugSpriteDrawer* human =
        SpriteSheets::getInstance()->getSprite(SpriteManager::getInstance()->getImageId("human.png"));
    const double size = DrawRules::spriteSize(DrawRules::frameHeight(human->getImgHeight(), human->getNumRows()));
    const double offset = human->getBottomTileOffset(static_cast<float>(size));
    const double lift = 1000 * size * 0.001;
    const auto creature = projectCell(CENTRE);
    // The bar's fill row, at a quarter of the bar's width right of its middle.
    const double barY = creature[1] + (lift - offset - 0.4) * PIXELS_PER_UNIT;
    const double rightQuarter = creature[0] + 0.25 * PIXELS_PER_UNIT;
    const double leftQuarter = creature[0] - 0.25 * PIXELS_PER_UNIT;

    drawFrame();
    EXPECT_EQ(renderer->getVisibleCreatures(), std::set<uint64_t>{CREATURE});
    const std::vector<GlTestContext::Rgba> withCreature = pixels;
    // Off its tile, nothing of it is drawn: the figure stood just above its
    // cell's point, and nowhere else.
    terrain->removeCreatureFromTile(CREATURE, CENTRE);
    drawFrame();
    EXPECT_TRUE(renderer->getVisibleCreatures().empty());
    EXPECT_GT(changed(withCreature, creature[0], creature[1] + 0.5 * PIXELS_PER_UNIT, 12), 150);
    EXPECT_EQ(changed(withCreature, creature[0] + 4 * PIXELS_PER_UNIT, creature[1], 12), 0);
    terrain->addCreatureToTile(CREATURE, CENTRE);
    drawFrame();
    const auto full = at(rightQuarter, barY);
    EXPECT_TRUE(full[1] > 100 && full[0] < 30 && full[2] < 30) << "the fill at full health";

    world.getCreature(CREATURE)->setProperty(HexCreature::CURRENT_HEALTH, 5, HexCreature::EFFECTIVE_PROPERTIES);
    drawFrame();
    const auto half = at(rightQuarter, barY);
    EXPECT_TRUE(half[0] < 20 && half[1] < 20 && half[2] < 20) << "black background right of half health";
    const auto left = at(leftQuarter, barY);
    EXPECT_TRUE(left[1] > 100 && left[0] < 30) << "the fill still covers the left half";
    // The name in green above the bar.
    EXPECT_GT(count(creature[0], barY + 0.4 * PIXELS_PER_UNIT, 20,
                    [](const GlTestContext::Rgba& p) { return p[1] > 100 && p[0] < 40 && p[2] < 40; }),
              10);
}

TEST_F(DebugDrawRenderTest, WallsOfOneKindAreJoinedByTheirMasks) {
    // The wall cells on the right side of the ring (screen directions right).
    const HexCoord a = CENTRE + step(1, 2) + HexCoord(0, 0, 1);
    const HexCoord b = a + step(3); // the next wall of the ring, up and left on the screen
    const std::array<float, 3> pa = a.toXYZ();
    const std::array<float, 3> pb = b.toXYZ();
    // Where the top faces of the upper walls meet.
    const auto middle = project((pa[0] + pb[0]) / 2, (pa[1] + pb[1]) / 2, pa[2] + 1.0);
    drawFrame();
    const int joined = count(middle[0], middle[1], 20, isOutline);
    // The same picture as another kind: the outline keeps its edges towards b.
    put(b, OTHER_WALL);
    put(b + HexCoord(0, 0, 1), OTHER_WALL);
    drawFrame();
    const int apart = count(middle[0], middle[1], 20, isOutline);
    EXPECT_GT(apart, joined + 20) << "joined " << joined << ", apart " << apart;
}

TEST_F(DebugDrawRenderTest, ThePointerFindsTheCellUnderItAndTheFrameAnnouncesWhatItSaw) {
    std::vector<std::shared_ptr<HexEvent>> posted;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    for (auto type :
         {HexEvent::MOUSE_WORLD_MOVE_EVENT, HexEvent::SCREEN_WORLD_POS_EVENT, HexEvent::VISIBLE_CREATURES_EVENT}) {
        subscriptions.push_back(EventHandler::subscribeToEvent(
            type, [&posted](HexEvent* event) { posted.push_back(std::make_shared<HexEvent>(*event)); },
            subscriptionLabel()));
    }
    const HexCoord target = appleCell() + step(1); // a grass tile in front of the room
    const auto p = projectCell(target);
    EventHandler::addEvent(
        HexEvent::makeMouseMoveEvent(static_cast<int32_t>(std::lround(p[0])), static_cast<int32_t>(std::lround(p[1]))));
    drawFrame();
    const std::vector<GlTestContext::Rgba> before = pixels;
    EXPECT_EQ(renderer->getMouseCell(), target);
    EXPECT_EQ(renderer->getMouseFace(), HexFace::FACE_TOP);
    EventHandler::getInstance()->processEvents();
    int mouseEvents = 0;
    for (const auto& event : posted) {
        if (event->getType() == HexEvent::MOUSE_WORLD_MOVE_EVENT) {
            ++mouseEvents;
            EXPECT_EQ(event->getValue<HexCoord>(HexEvent::POS), target);
        } else if (event->getType() == HexEvent::VISIBLE_CREATURES_EVENT) {
            EXPECT_EQ(event->getValue<std::vector<uint64_t>>(HexEvent::CREATURE_LIST), std::vector<uint64_t>{CREATURE});
        } else {
            // The window's corners at the creature's level lie around it.
            const auto borders = event->getValue<HexEvent::ScreenBorders>(HexEvent::SCREEN_BORDERS);
            const std::array<float, 3> c = CENTRE.toXYZ();
            EXPECT_LT(borders[0][0], c[0]);
            EXPECT_LT(borders[0][1], c[1]);
            EXPECT_GT(borders[2][0], c[0]);
            EXPECT_GT(borders[2][1], c[1]);
        }
    }
    EXPECT_EQ(mouseEvents, 1);
    EXPECT_EQ(posted.size(), 3u);
    // The next frame highlights the pointed cell, and only it.
    drawFrame();
    EXPECT_GT(changed(before, p[0], p[1], 10), 100);
    EXPECT_EQ(changed(before, p[0] + 3 * PIXELS_PER_UNIT, p[1], 10), 0);
}

TEST_F(DebugDrawRenderTest, TheCellPickedIsTheOneDrawnUnderThePointerAtItsHeight) {
    constexpr uint8_t TREE = 205;
    define(TREE, HexTile::SPRITE, 0, "tree.png");
    // A tower's floor two levels over the grass, to the left and behind (the
    // room's roof sets the draw height at level 8: the floor at 7 is drawn).
    const HexCoord tower = CENTRE + step(3, 5);
    for (int level = 1; level <= 2; ++level) put(tower + HexCoord(0, 0, level), GRASS);
    // A tree on the grass in front and to the right: its tile stands on the grass.
    const HexCoord tree = CENTRE + step(5, 4) + step(0, 2) + HexCoord(0, 0, 1);
    const auto air = static_cast<uint8_t>(terrain->getTile(tree).getTypeId());
    put(tree, TREE);

    const auto pick = [this](std::array<double, 2> p) {
        EXPECT_GE(p[0], 0);
        EXPECT_LT(p[0], WIDTH);
        EXPECT_GE(p[1], 0);
        EXPECT_LT(p[1], HEIGHT);
        EventHandler::addEvent(HexEvent::makeMouseMoveEvent(static_cast<int32_t>(std::lround(p[0])),
                                                            static_cast<int32_t>(std::lround(p[1]))));
        drawFrame();
        return renderer->getMouseCell();
    };
    const double level = SQUEEZE * std::sqrt(3.0) / 3.0 * PIXELS_PER_UNIT; // one level up the screen, in pixels

    // The ground in front of the room, the tower's upper floor and the ground
    // in front of the tower.
    EXPECT_EQ(pick(projectCell(appleCell() + step(0))), appleCell() + step(0)) << "the ground";
    EXPECT_EQ(pick(projectCell(tower + HexCoord(0, 0, 2))), tower + HexCoord(0, 0, 2)) << "the tower's floor";
    EXPECT_EQ(pick(projectCell(tower + step(5))), tower + step(5)) << "the ground before the tower";
    // Inside the room, whose roof the draw height cuts away: its floor.
    EXPECT_EQ(pick(projectCell(CENTRE + step(2))), CENTRE + step(2)) << "the floor under the cut roof";
    // The tree's drawn figure, well above its foot: the tree, not the ground behind it.
    const std::array<double, 2> foot = projectCell(tree - HexCoord(0, 0, 1));
    const std::array<double, 2> crown{foot[0], foot[1] + 1.5 * level};
    const std::vector<GlTestContext::Rgba> withTree = pixels;
    put(tree, air);
    drawFrame();
    ASSERT_GT(changed(withTree, crown[0], crown[1], 2), 0) << "the tree is drawn at that point";
    put(tree, TREE);
    EXPECT_EQ(pick(crown), tree) << "the tree's crown";
    EXPECT_EQ(renderer->getMouseFace(), HexFace::FACE_TOP);
}

// A figure stands up into the space of the cell above the one it stands on.
// Where that cell holds something a creature walks through (flowers, a
// cobweb, a young crop), the pointer over the figure meets that tile's top
// first; the creature is still the one it picks, as the player sees it.
TEST_F(DebugDrawRenderTest, ACreatureOrAnItemAmongFlowersIsPickedThroughThem) {
    constexpr uint8_t FLOWERS = 206;
    define(FLOWERS, HexTile::SPRITE, 0, "flowers.png");
    HexTile::type_properties[FLOWERS][HexTile::PASSABLE_CREATURES] = 1;
    HexInterfaceHandler handler(&world);
    const auto pointAt = [this](const HexCoord& cell) {
        const auto p = projectCell(cell);
        EventHandler::addEvent(HexEvent::makeMouseMoveEvent(static_cast<int32_t>(std::lround(p[0])),
                                                            static_cast<int32_t>(std::lround(p[1]))));
        drawFrame();
        EventHandler::getInstance()->processEvents();
    };
    const HexCoord body = CENTRE + HexCoord(0, 0, 1); // the figure's middle, a level over its feet
    const HexCoord away = appleCell() + step(1);      // bare ground in front of the room
    for (const bool flowers : {false, true}) {
        SCOPED_TRACE(flowers ? "among flowers" : "on bare ground");
        if (flowers) put(body, FLOWERS);
        pointAt(away);
        ASSERT_EQ(handler.getSelectedCreatureId(), 0u);
        pointAt(body);
        if (flowers) {
            EXPECT_EQ(renderer->getMouseCell(), body) << "the pointer meets the flowers' top";
        }
        EXPECT_EQ(handler.getSelectedCreatureId(), CREATURE);
    }
    // An item lying among flowers is picked through them too.
    const HexCoord apple = appleCell() + HexCoord(0, 0, 1);
    put(apple, FLOWERS);
    pointAt(away);
    ASSERT_EQ(handler.getSelectedItemId(), 0u);
    pointAt(apple);
    EXPECT_EQ(renderer->getMouseCell(), apple) << "the pointer meets the flowers' top";
    EXPECT_EQ(handler.getSelectedItemId(), APPLE) << "the apple among the flowers";
    // Over a tile that no creature stands in, the figure is hidden: the block
    // of ground on that cell is what the pointer picks, not a creature below it.
    put(body, GRASS);
    pointAt(away);
    pointAt(body);
    EXPECT_EQ(handler.getSelectedCreatureId(), 0u);
}

// A click that comes in one batch with the pointer's move, before a frame
// is drawn, falls on the cell drawn under the pointer where it was pressed,
// not on the cell of the pointer's previous place: at every height drawn.
TEST_F(DebugDrawRenderTest, AClickWithThePointersMoveFallsOnTheCellDrawnUnderItBeforeTheNextFrame) {
    const HexCoord tower = CENTRE + step(3, 5);
    for (int level = 1; level <= 2; ++level) put(tower + HexCoord(0, 0, level), GRASS);
    HexInterfaceHandler handler(&world);
    std::vector<HexCoord> walks;
    const auto walkSubscription = EventHandler::subscribeToEvent(
        HexEvent::CREATURE_PATH_MOVE_REQUEST,
        [&walks](HexEvent* event) { walks.push_back(event->getValue<HexCoord>(HexEvent::POS)); },
        "DebugDrawRenderTest:walk");
    const auto moveTo = [](std::array<double, 2> p) {
        EventHandler::addEvent(HexEvent::makeMouseMoveEvent(static_cast<int32_t>(std::lround(p[0])),
                                                            static_cast<int32_t>(std::lround(p[1]))));
    };
    const HexCoord start = appleCell() + step(1);
    moveTo(projectCell(start));
    drawFrame();
    ASSERT_EQ(renderer->getMouseCell(), start);

    const struct {
        HexCoord cell;
        const char* what;
    } cases[] = {{appleCell() + step(0), "the ground"},
                 {tower + HexCoord(0, 0, 2), "the tower's floor"},
                 {CENTRE + step(2), "the floor under the cut roof"},
                 {tower + step(5), "the ground before the tower"}};
    for (const auto& c : cases) {
        walks.clear();
        moveTo(projectCell(c.cell));
        EventHandler::addEvent(
            HexEvent::makeInputActionEvent(HexInputLibrary::PATH_MOVE, HexInputLibrary::KEY_PRESS, 0));
        EventHandler::addEvent(
            HexEvent::makeInputActionEvent(HexInputLibrary::PATH_MOVE, HexInputLibrary::KEY_RELEASE, 0));
        EventHandler::getInstance()->processEvents();
        ASSERT_EQ(walks.size(), 1u) << c.what;
        EXPECT_EQ(walks[0], c.cell) << c.what;
    }
}

TEST_F(DebugDrawRenderTest, WithoutAControlledCreatureTheTitleBackgroundIsDrawnAndNothingIsAnnounced) {
    std::vector<HexEvent::EventType> posted;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    for (auto type :
         {HexEvent::MOUSE_WORLD_MOVE_EVENT, HexEvent::SCREEN_WORLD_POS_EVENT, HexEvent::VISIBLE_CREATURES_EVENT}) {
        subscriptions.push_back(EventHandler::subscribeToEvent(
            type, [&posted](HexEvent* event) { posted.push_back(event->getType()); }, subscriptionLabel()));
    }
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, 0));
    testing::internal::CaptureStdout();
    drawFrame();
    EventHandler::getInstance()->processEvents();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(posted.empty());
    int lit = 0;
    for (const auto& p : pixels) lit += (p[0] + p[1] + p[2] > 30) ? 1 : 0;
    EXPECT_GT(lit, WIDTH * HEIGHT / 2) << "the tiled background fills the window";
}

TEST_F(DebugDrawRenderTest, TheFollowCameraMarksWhatItDrawsExploredTheFreeCameraDoesNot) {
    const HexCoord far(4, 4, 5); // out of the view around the creature
    EventHandler::addEvent(HexEvent::makeSetCameraModeEvent(DebugDraw::FREE_CAMERA, far.toXYZ()));
    drawFrame();
    EXPECT_EQ(renderer->getDrawCentre(), far);
    EXPECT_FALSE(world.getExploredMap()->isExplored(far));
    EXPECT_FALSE(world.getExploredMap()->isExplored(CENTRE + step(1, 4)));

    EventHandler::addEvent(HexEvent::makeSetCameraModeEvent(DebugDraw::FOLLOW_CAMERA, {0, 0, 0}));
    drawFrame();
    EXPECT_EQ(renderer->getDrawCentre(), CENTRE);
    EXPECT_TRUE(world.getExploredMap()->isExplored(CENTRE + step(1, 4)));
    EXPECT_FALSE(world.getExploredMap()->isExplored(far));
}

TEST_F(DebugDrawRenderTest, OnlyTheControlledCreaturesTargetIsKeptAndMarked) {
    const auto creature = projectCell(CENTRE);
    drawFrame();
    const std::vector<GlTestContext::Rgba> unmarked = pixels;
    EventHandler::addEvent(HexEvent::makeTargetSetEvent(CREATURE + 1, CREATURE));
    drawFrame();
    EXPECT_EQ(renderer->getTargetId(), 0u) << "another creature's target";
    EventHandler::addEvent(HexEvent::makeTargetSetEvent(CREATURE, CREATURE));
    drawFrame();
    EXPECT_EQ(renderer->getTargetId(), CREATURE);
    // The target mark lies under the creature on its cell.
    EXPECT_GT(changed(unmarked, creature[0], creature[1], 30), 50);
    EXPECT_EQ(changed(unmarked, creature[0] + 5 * PIXELS_PER_UNIT, creature[1], 20), 0);
}

TEST_F(DebugDrawRenderTest, TheFrameDrawnInRunsOfOneSheetIsTheImmediateFramePixelForPixel) {
    // The target mark and a pointer over a wall add sheets between the others.
    EventHandler::addEvent(HexEvent::makeTargetSetEvent(CREATURE, CREATURE));
    const auto wall = projectCell(CENTRE + step(2, 2) + HexCoord(0, 0, 1));
    EventHandler::addEvent(HexEvent::makeMouseMoveEvent(static_cast<int32_t>(wall[0]), static_cast<int32_t>(wall[1])));
    renderer->setDrawPath(SpriteDrawPath::IMMEDIATE);
    drawFrame();
    drawFrame(); // the pointer's cell is found on the first frame, highlighted on the second
    const std::vector<GlTestContext::Rgba> immediate = pixels;
    EXPECT_EQ(renderer->getSpriteBatchCounts().quads, 0u);

    renderer->setDrawPath(SpriteDrawPath::BATCHED);
    drawFrame();
    int differing = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] != immediate[i]) ++differing;
    EXPECT_EQ(differing, 0);
    const SpriteBatch::Counts& counts = renderer->getSpriteBatchCounts();
    EXPECT_EQ(counts.binds, counts.draws);
    EXPECT_GT(counts.quads, 2 * counts.draws) << "runs of one sheet share their draw";
    // Every sprite went through the batch and nothing was left waiting.
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(DebugSpriteDrawer::getBatch(), nullptr);
}

} // namespace
