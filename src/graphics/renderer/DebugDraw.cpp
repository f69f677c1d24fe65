/*
 * Draws the hex world, its creatures, items and effects with fixed-function OpenGL, then the
 * interface on top, and works out which cell lies under the pointer. Each frame reads the clock
 * and the controlled creature, sets the camera and lights, asks the visibility calculator for an
 * ordered draw list and walks it. The depth test is off, so the order of that list decides what
 * covers what. The matrices that drew the world also give the view borders and the mouse pick, and
 * a copy is kept so that pointer moves between frames pick against the picture on the screen.
 * Event handlers only change camera, selection, target and pointer state, which the next frame or
 * pick reads. With no controlled creature a title background is drawn in place of the world.
 */
#include "graphics/renderer/DebugDraw.h"

#include "HexStringLibrary.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "control/HexCreatureControlManager.h"
#include "control/HexExploredMap.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/DebugDrawFlags.h"
#include "graphics/DebugSpriteDrawer.h"
#include "graphics/SpriteManager.h"
#include "graphics/SpriteSheets.h"
#include "graphics/effects/HexVisualEffect.h"
#include "graphics/effects/HexVisualEffectManager.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/renderer/DrawRules.h"
#include "graphics/renderer/GlEffectPainter.h"
#include "graphics/renderer/WallConnectivity.h"
#include "graphics/sprites/TileMask.h"
#include "graphics/text/DebugTextDrawer.h"
#include "graphics/view/HexCast.h"
#include "graphics/view/HexDrawInterpolator.h"
#include "graphics/view/PointerPick.h"
#include "graphics/window/WindowHandler.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "pathfinding/HexGlobalPathFinder.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileLibrary.h"

#include <GL/glew.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <stdexcept>

using HexDrawVisibilityCalculator::DrawInfo;

namespace {

// One level up. Added to a cell it asks what lies on top of it; subtracted, it gives the anchor
// one level below, where upright sprites and wall images are placed.
const HexCoord UP(0, 0, 1);

// The sprite ids of the fixed images, looked up once by file name.
uint64_t fixedSprite(const char* name) { return SpriteManager::getInstance()->getImageId(name); }

// The callers that take sprite ids from tile, item or creature data test the result for null and
// draw nothing from a missing sheet.
DebugSpriteDrawer* sheetOf(uint64_t spriteId) { return SpriteSheets::getInstance()->getSprite(spriteId); }

// The size follows from the height of one frame, found from the image height and the row count, so
// a sheet with more animation rows is not drawn larger for it.
double spriteSizeOf(const DebugSpriteDrawer& sheet) {
    return DrawRules::spriteSize(DrawRules::frameHeight(sheet.getImgHeight(), sheet.getNumRows()));
}

HexDraw::vec3d pointOf(const HexCoord& cell) {
    const std::array<float, 3> p = cell.toXYZ();
    return {p[0], p[1], p[2]};
}

// Brings any integer into 0 to 5. The remainder in C++ keeps the sign, so -1 % 6 is -1; adding 6
// gives 5 and the second remainder leaves it at 5, while 7 becomes 1 + 6 = 7 and then 1.
int wrapDirection(int32_t value) { return ((value % 6) + 6) % 6; }

} // namespace

// The framebuffer is taken to be as large as the window until the first resize callback tells the
// two sizes apart.
DebugDraw::DebugDraw(int argc, char** argv, int width, int height, WindowHandler* window)
    : windowWidth(width), windowHeight(height), framebufferWidth(width), framebufferHeight(height) {
    // Every handler captures this, so the subscriptions are kept in a member that the destructor
    // empties.
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::ROTATE_CAMERA_EVENT, [this](HexEvent* event) { processCameraEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::SET_CAMERA_MODE_EVENT, [this](HexEvent* event) { processSetCameraModeEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::SET_DRAW_HEIGHT_OVERRIDE_EVENT, [this](HexEvent* event) { processSetDrawHeightOverrideEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_SELECTED_EVENT, [this](HexEvent* event) { processCreatureSelectedEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TARGET_SET_EVENT, [this](HexEvent* event) { processTargetSetEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MOUSE_MOVE_EVENT, [this](HexEvent* event) { processMouseMoveEvent(event); }, subscriptionLabel()));
    // Without a window no resize callback is registered, and the sizes change only through direct
    // calls of resizeWindow.
    if (window != nullptr) {
        window->registerResizeCallback([this](int w, int h, int fw, int fh) { resizeWindow(w, h, fw, fh); });
    }
    debugInterface = std::make_unique<DebugInterface>(argc, argv, nullptr);
    debugInterface->setSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(width),
                            static_cast<uint32_t>(height));
    // Builds the camera's derived values from its starting angle, so the first frame can be drawn
    // before a camera event has arrived.
    updateCamera();
    initializeTiles();
}

DebugDraw::~DebugDraw() {
    // Its picks go with the picture they were made on.
    PointerPick::clear();
    // The handlers use members such as pickFrame and camera, so they are dropped here in the body,
    // while those members still exist.
    subscriptions.clear();
    debugInterface.reset();
}

// Null is accepted: draw then shows the title background and pickUnderPointer returns at once.
void DebugDraw::setWorld(HexWorld* newWorld) {
    world = newWorld;
    // The saved matrices belong to a picture of the old world. Until the next frame is drawn, a
    // mouse move must not use them to pick cells in the new one.
    pickFrame.valid = false;
    PointerPick::clear();
    debugInterface->setWorld(newWorld);
}

void DebugDraw::resizeWindow(int newWindowWidth, int newWindowHeight, int newFramebufferWidth,
                             int newFramebufferHeight) {
    // Mouse positions and the aspect ratio use the window size, the GL viewport uses the
    // framebuffer size. Both are stored only; set2dMode applies them at the start of the next
    // frame.
    windowWidth = newWindowWidth;
    windowHeight = newWindowHeight;
    framebufferWidth = newFramebufferWidth;
    framebufferHeight = newFramebufferHeight;
    debugInterface->setSize(static_cast<uint32_t>(newWindowWidth), static_cast<uint32_t>(newWindowHeight),
                            static_cast<uint32_t>(newFramebufferWidth), static_cast<uint32_t>(newFramebufferHeight));
}

// Prepares the three tiles that are drawn without being in the terrain: dirt and ocean for
// undefined cells, and the marker for path finder waypoints. Doing it once saves the library
// lookups during the draw walk.
void DebugDraw::initializeTiles() {
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    oceanTile.setType(tiles->getOceanTileId());
    dirtTile.setType(tiles->getDirtTileId());
    markerTile.setType(tiles->getTileId("yellow_marker"));
}

// ---------------------------------------------------------------- the frame

void DebugDraw::draw(const HexVisualEffectManager* effects) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // The stencil is cleared too: every tile mask stamp expects zeros around it.
    glClearStencil(0);
    // glClear obeys the colour and depth write masks, so each tile mask stamp of the last frame
    // must have switched them back on, or old pixels would stay.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    spriteBatch.resetCounts();
    set2dMode();
    glLoadIdentity();
    glPushMatrix();
    // A missing world or control manager counts as id 0, the same as having no controlled
    // creature, and leads to the title background.
    HexCreatureControlManager* control = world != nullptr ? world->getCreatureControlManager() : nullptr;
    const uint64_t controlled = control != nullptr ? control->getControlledCreatureId() : 0;
    if (controlled == 0) {
        drawTitleBackground();
        // A title frame has no world matrices, so mouse moves pick nothing until a world frame has
        // been drawn.
        pickFrame.valid = false;
    } else {
        const TickHandler* clock = TickHandler::getInstance();
        // The clock is read once per frame. Camera, lights, creatures and animations all use these
        // two values, so a followed creature and the camera on it are interpolated to the same
        // moment.
        tick = clock->getTick();
        fractionalTick = clock->getFractionalTick();
        controlledCreatureId = controlled;
        const HexCreature* creature = world->getCreature(controlled);
        HexTerrain* terrain = world->getTerrain();
        // Needs tick, fractionalTick and controlledCreatureId from above. It must also come before
        // setLights, because OpenGL transforms a light position by the modelview matrix in force
        // when the position is set.
        setWorldDrawCamera();
        setLights();
        // Emptied here, filled by drawCreature during the walk and sent as an event at the end of
        // the frame.
        visibleCreatures.clear();
        const HexCoord creatureCell = creature->getPos();
        // An override level from the event is combined with the creature's own level; otherwise
        // the height is worked out from the terrain around the creature and the view direction.
        drawHeight = drawHeightOverride ? DrawRules::overrideDrawHeight(drawHeightOverrideLevels, creatureCell.z)
                                        : DrawRules::getMaxDrawHeight(terrain, creatureCell, camera.viewDirection);
        drawCentre = creatureCell;
        // The free camera looks away from the creature, so the visible tiles and the view borders
        // are centred on the cell at the camera's position instead.
        if (cameraMode == FREE_CAMERA) {
            drawCentre = HexCoord::fromXYZ(
                {static_cast<float>(cameraPos[0]), static_cast<float>(cameraPos[1]), static_cast<float>(cameraPos[2])});
        }
        // The list comes back in painting order, and drawTerrain keeps to it: a later entry paints
        // over an earlier one.
        const std::vector<DrawInfo> list = HexDrawVisibilityCalculator::calculateVisibleTiles(
            terrain, world, effects, drawCentre, drawHeight, camera.viewDirection, selectedCreatureId, targetId);
        if (debug_draw_order) {
            printDrawOrder(list, creature);
        }
        // Only the view that follows the creature counts as exploring; looking around with the
        // free camera leaves the explored map as it is.
        if (cameraMode == FOLLOW_CAMERA && world->getExploredMap() != nullptr) {
            HexDrawVisibilityCalculator::markDrawnTilesExplored(list, *world->getExploredMap());
        }
        drawTerrain(terrain, effects, drawHeight, list);
        // This and calculateViewBorders read the current modelview matrix, so they must run before
        // the glPopMatrix below takes the world camera away.
        calculateMouseWorldPos(drawHeight);
        calculateViewBorders(drawCentre);
        sendVisibleCreaturesEvent();
    }
    glPopMatrix();
    debugInterface->draw();
}

// Resets the projection and the GL state that the drawing code relies on. It leaves the modelview
// stack selected, which the matrix calls after it in draw need.
void DebugDraw::set2dMode() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The width always spans 33.6 units and the height follows the window's shape, so a unit is
    // equally long both ways: 1600 by 900 gives h = 900 * 16.8 / 1600 = 9.45. A width of zero
    // would divide by zero and gets a square view.
    const double h = windowWidth > 0 ? windowHeight * 16.8 / windowWidth : 16.8;
    glOrtho(-16.8, 16.8, -h, h, -2000.0, 2000.0);
    glViewport(0, 0, framebufferWidth, framebufferHeight);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LINE_SMOOTH);
    glDisable(GL_DEPTH_TEST);
    // Drops fragments with an alpha of 0.1 or less, so the see-through parts of a sprite write
    // nothing.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.1f);
    glEnable(GL_LIGHTING);
    // With lighting on, glColor would have no effect by itself; colour material makes it set the
    // ambient and diffuse material, which the life bar's colours depend on.
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    // Normals are brought back to unit length after the matrices have scaled them, so lighting
    // does not change with the size of what is drawn.
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
}

// Replaces the whole camera by one built from its angle, so that the vectors and the view
// direction cannot disagree with the angle. Call it after each change of camera.angle.
void DebugDraw::updateCamera() { camera = IsoCamera::fromAngle(camera.angle); }

// Moves to a world point as the picture shows it: toIsoXYZ turns height into a shift within the
// plane, so the z part of the translation stays 0.
void DebugDraw::translateIso(float x, float y, float z) const {
    const HexDraw::vec2d at = camera.toIsoXYZ({x, y, z});
    glTranslated(at.x, at.y, 0.0);
}

// Rotates the world by the camera angle and then moves the point looked at to the origin. Drawing
// code that wants an upright image undoes the rotation with -camera.angle.
void DebugDraw::setWorldDrawCamera() {
    glRotatef(camera.angle, 0.0f, 0.0f, 1.0f);
    if (cameraMode == FOLLOW_CAMERA) {
        const HexCreature* creature = world->getCreature(controlledCreatureId);
        // The position between ticks is used, not the cell, so the view glides along with a
        // walking creature instead of jumping from cell to cell.
        const WorldPoint p = HexDrawInterpolator::calculateCreatureInterpPos(world->getTerrain(), creature,
                                                                             creature->getPos(), tick, fractionalTick);
        translateIso(-static_cast<float>(p.x), -static_cast<float>(p.y), -static_cast<float>(p.z));
    } else if (cameraMode == FREE_CAMERA) {
        // The free camera's position is used directly as plane coordinates, without toIsoXYZ. Its
        // z moves the world only along the line of sight, which an orthographic view does not
        // show; in draw it still selects the centre level.
        glTranslatef(-static_cast<float>(cameraPos[0]), -static_cast<float>(cameraPos[1]),
                     -static_cast<float>(cameraPos[2]));
    }
}

// Must run under the world camera, since both light positions are given in world coordinates and
// OpenGL transforms them as they are set.
void DebugDraw::setLights() {
    const HexCreature* creature = world->getCreature(controlledCreatureId);
    const WorldPoint p = HexDrawInterpolator::calculateCreatureInterpPos(world->getTerrain(), creature,
                                                                         creature->getPos(), tick, fractionalTick);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float grey[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    const float overCreature[4] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z) + 1.0f,
                                   1.0f};
    // A w of 1 makes this a lamp at a place, one unit above the creature. Its diffuse and ambient
    // parts are black, so it adds highlights only and leaves the base brightness to the other
    // light.
    glEnable(GL_LIGHT1);
    glLightfv(GL_LIGHT1, GL_POSITION, overCreature);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, black);
    glLightfv(GL_LIGHT1, GL_SPECULAR, white);
    glLightfv(GL_LIGHT1, GL_AMBIENT, black);
    float m[16];
    // OpenGL stores matrices column by column, so elements 2, 6 and 10 are the third row. With a
    // camera that only turns about z and translates, they are (0, 0, 1).
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // Along the eye's axis in model coordinates: every upright sprite faces it.
    const float eyeAxis[4] = {m[2], m[6], m[10], 0.0f};
    // A w of 0 makes this light a direction, so it shines equally on all tiles however far they
    // are from the creature.
    glEnable(GL_LIGHT3);
    glLightfv(GL_LIGHT3, GL_POSITION, eyeAxis);
    glLightfv(GL_LIGHT3, GL_DIFFUSE, grey);
    glLightfv(GL_LIGHT3, GL_SPECULAR, white);
    glLightfv(GL_LIGHT3, GL_AMBIENT, black);
}

// Copies whatever matrices are current, so the caller must still be inside the world camera for
// the result to match the picture.
void DebugDraw::readMatrices(std::array<double, 16>& modelView, std::array<double, 16>& projection,
                             std::array<int, 4>& viewport) const {
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView.data());
    glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
    glGetIntegerv(GL_VIEWPORT, viewport.data());
}

namespace {

// Window units to framebuffer pixels (the same on every display the window
// opens on today, but a high-density framebuffer would differ).
float toPixels(double value, int windowSize, int framebufferSize) {
    // A window size of zero, as a minimised window may report, would divide by zero, so the value
    // passes through unscaled. Otherwise 400 in an 800 wide window with a 1600 wide framebuffer
    // becomes 400 * 1600 / 800 = 800.
    if (windowSize <= 0) return static_cast<float>(value);
    return static_cast<float>(value * framebufferSize / windowSize);
}

} // namespace

// Casts a line of sight through each window corner, meets it with the level of the centre cell and
// maps the point back to the ground. The event thus carries the visible area at that one level.
void DebugDraw::calculateViewBorders(const HexCoord& centre) {
    std::array<double, 16> modelView{};
    std::array<double, 16> projection{};
    std::array<int, 4> viewport{};
    readMatrices(modelView, projection, viewport);
    // The corners go around the window in order, so the four points of the event form a closed
    // outline without crossing sides.
    const std::array<std::array<int, 2>, 4> corners = {
        {{0, 0}, {windowWidth, 0}, {windowWidth, windowHeight}, {0, windowHeight}}};
    HexEvent::ScreenBorders borders{};
    HexCast cast;
    for (size_t i = 0; i < corners.size(); ++i) {
        cast.setWindowPos(toPixels(corners[i][0], windowWidth, framebufferWidth),
                          toPixels(corners[i][1], windowHeight, framebufferHeight), modelView, projection, viewport);
        const WorldPoint at = cast.findCastAtHeight(centre.z);
        const auto z = static_cast<float>(at.z);
        const HexDraw::vec2d ground = camera.fromIsoXYZ({at.x, at.y}, z);
        borders[i] = {static_cast<float>(ground.x), static_cast<float>(ground.y), z};
    }
    EventHandler::addEvent(HexEvent::makeScreenWorldPosEvent(borders));
}

// Runs once for each world frame, also when no creature was drawn, so the receivers learn that the
// view has become empty.
void DebugDraw::sendVisibleCreaturesEvent() {
    EventHandler::addEvent(
        HexEvent::makeVisibleCreaturesEvent(std::vector<uint64_t>(visibleCreatures.begin(), visibleCreatures.end())));
}

void DebugDraw::printDrawOrder(const std::vector<DrawInfo>& list, const HexCreature* creature) {
    // The list is printed only while the controlled creature is moving; otherwise the debug flag
    // would fill the output on each frame.
    if (creature->getProperty(HexCreature::MOVE_STATE, HexCreature::EFFECTIVE_PROPERTIES) != 1) {
        return;
    }
    char line[256];
    const HexCoord pos = creature->getPos();
    const HexCoord start = creature->getStartPos();
    const HexCoord target = creature->getTargetPos();
    std::snprintf(line, sizeof line, "    moving creature %lu pos=(%d,%d,%d) start=(%d,%d,%d) target=(%d,%d,%d)\n",
                  static_cast<unsigned long>(creature->getId()), pos.q, pos.r, pos.z, start.q, start.r, start.z,
                  target.q, target.r, target.z);
    std::string text = line;
    HexTerrain* terrain = world->getTerrain();
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    for (size_t i = 0; i < list.size(); ++i) {
        const DrawInfo& info = list[i];
        std::string label;
        std::string name;
        switch (info.kind) {
        case HexDrawVisibilityCalculator::SPRITE:
            label = "SPRITE";
            name = tiles->getTileName(terrain->getTile(info.source).getTypeId());
            break;
        case HexDrawVisibilityCalculator::OVERLAY:
        case HexDrawVisibilityCalculator::OV_BACK:
            label = info.kind == HexDrawVisibilityCalculator::OVERLAY ? "OVERLAY" : "OV_BACK";
            name = tiles->getTileName(
                terrain->getTile(HexDrawVisibilityCalculator::overlayTilePos(info)).getOverlayTypeId());
            break;
        case HexDrawVisibilityCalculator::BACK:
            label = "BACK";
            name = tiles->getTileName(terrain->getTile(info.source).getTypeId());
            break;
        case HexDrawVisibilityCalculator::ITEM:
            label = "ITEM";
            name = HexItemLibrary::getInstance()->getItemName(
                static_cast<uint64_t>(world->getItem(info.itemId)->getProperty(HexItem::TYPE)));
            break;
        case HexDrawVisibilityCalculator::CREATURE:
            label = "CREATURE";
            name = HexStringLibrary::getInstance()->getString(
                static_cast<uint64_t>(world->getCreature(info.creatureId)
                                          ->getProperty(HexCreature::NAME, HexCreature::EFFECTIVE_PROPERTIES)));
            break;
        // Kinds without a label, plain tiles among them, are skipped. The number printed is still
        // the index in the full list, so gaps show where such entries lie.
        default: continue;
        }
        std::snprintf(line, sizeof line, "    %4u %-8s %-20s cell=(%d,%d,%d) source=(%d,%d,%d) mask=%d\n",
                      static_cast<unsigned>(i), label.c_str(), name.c_str(), info.cell.q, info.cell.r, info.cell.z,
                      info.source.q, info.source.r, info.source.z, info.mask);
        text += line;
    }
    // The text is passed as an argument and not as the format, so a percent sign in a creature or
    // item name is printed as it is. One call at the end keeps the lines of a frame together.
    std::printf("--- draw order, tick %ld, camera %d ---\n%s", static_cast<long>(tick),
                static_cast<int>(camera.viewDirection), text.c_str());
    std::fflush(stdout);
}

// ---------------------------------------------------------------- tiles

void DebugDraw::drawTerrain(HexTerrain* terrain, const HexVisualEffectManager* effects, int height,
                            const std::vector<DrawInfo>& list) {
    // Saves the texture and enable state, which the glPopAttrib at the end restores for the
    // interface drawn afterwards.
    glPushAttrib(GL_TEXTURE_BIT | GL_ENABLE_BIT);
    glEnable(GL_TEXTURE_2D);
    DebugSpriteDrawer::setKeepTextureEnabled(true);
    // The sprites go into the batch until the walk ends, however it ends.
    struct BatchScope {
        explicit BatchScope(SpriteBatch& batch) { DebugSpriteDrawer::setBatch(&batch); }
        ~BatchScope() { DebugSpriteDrawer::setBatch(nullptr); }
        BatchScope(const BatchScope&) = delete;
        BatchScope& operator=(const BatchScope&) = delete;
    };
    // An optional lets the scope be left out for IMMEDIATE drawing and be ended by hand before the
    // gathered sprites are drawn, while an exception in the walk still detaches the batch.
    std::optional<BatchScope> batchScope;
    spriteBatch.setGathering(drawPath == SpriteDrawPath::TWIN);
    if (drawPath != SpriteDrawPath::IMMEDIATE) batchScope.emplace(spriteBatch);
    HexGlobalPathFinder* pathFinder = world->getGlobalPathFinder();
    for (const DrawInfo& info : list) {
        // Each entry starts from the plain world camera. The cases leave with break so that the
        // glPopMatrix after the switch runs; a return or continue in a case would leave the matrix
        // stack one level too deep.
        glPushMatrix();
        switch (info.kind) {
        case HexDrawVisibilityCalculator::TILE:
        case HexDrawVisibilityCalculator::SPRITE: {
            const HexTile tile = terrain->getTile(info.source);
            // With the debug flag set, a cell that has waypoint links shows the marker tile
            // instead of its own, and the break leaves the whole switch.
            if (debug_global_waypoints && pathFinder != nullptr) {
                // The view holds the path finder's read lock until the end of this block.
                const HexGlobalPathFinder::WaypointView waypoints = pathFinder->getWaypoints();
                if (waypoints.links.contains(info.source)) {
                    drawTile(markerTile.getTile(), info.source, height);
                    break;
                }
            }
            // Undefined cells are filled in by level: dirt up to LAST_DIRT_LEVEL, ocean above that
            // up to LAST_SOLID_LEVEL, and nothing higher up, where an undefined cell is open air.
            if (!DrawRules::isDefined(tile)) {
                if (info.source.z <= DrawRules::LAST_DIRT_LEVEL) {
                    drawTile(dirtTile.getTile(), info.source, height);
                } else if (info.source.z <= DrawRules::LAST_SOLID_LEVEL) {
                    drawTile(oceanTile.getTile(), info.source, height);
                }
            } else if (tile.getProperty(HexTile::DRAW_TYPE) == HexTile::SPRITE) {
                drawSpriteTile(tile, static_cast<uint64_t>(tile.getProperty(HexTile::GRAPHICS)), info.cell, info.source,
                               info.mask);
                // A mask other than 0 means that this entry shows only the piece of the sprite
                // inside one cell. The highlight belongs to the unmasked entry, so that it is not
                // repeated for each piece.
                if (tile.getProperty(HexTile::VISIBLE) == 1 && info.mask == 0) {
                    drawMouseHighlight(info.source);
                }
            } else {
                drawTile(tile, info.source, height);
            }
            break;
        }
        case HexDrawVisibilityCalculator::OVERLAY:
        case HexDrawVisibilityCalculator::OV_BACK: {
            // The overlay's type is stored in the cell that overlayTilePos gives, which need not
            // be the entry's source, so both the type and the drawing position use that cell.
            const HexCoord overlayCell = HexDrawVisibilityCalculator::overlayTilePos(info);
            const uint64_t overlayType = terrain->getTile(overlayCell).getOverlayTypeId();
            // Type 0 means that there is no overlay. The list and the terrain are read at
            // different moments, so the type is looked up again here.
            if (overlayType == 0) break;
            const HexTile::PropertyRow& row = HexTile::getTypeProperties(overlayType);
            const auto sprite = static_cast<uint64_t>(
                row[info.kind == HexDrawVisibilityCalculator::OVERLAY ? HexTile::GRAPHICS : HexTile::BACK_GRAPHICS]);
            if (sprite != 0) {
                drawTileSprite(sprite, 0, info.cell, overlayCell, info.mask);
            }
            break;
        }
        // Draws the rear image of a tile as an entry of its own, so that things standing in the
        // cell can be painted between back and front. It uses the same wall and roof routines with
        // the other sprite id, and no mouse highlight.
        case HexDrawVisibilityCalculator::BACK: {
            const HexTile tile = terrain->getTile(info.source);
            const auto sprite = static_cast<uint64_t>(tile.getProperty(HexTile::BACK_GRAPHICS));
            switch (tile.getProperty(HexTile::DRAW_TYPE)) {
            case HexTile::WALL:
            case HexTile::DOOR:
            case HexTile::FRAME: drawWallTile(tile, sprite, info.source); break;
            case HexTile::ROOF: drawRoofTile(tile, sprite, info.source); break;
            case HexTile::SPRITE: drawSpriteTile(tile, sprite, info.source, info.source, 0); break;
            default: break;
            }
            break;
        }
        case HexDrawVisibilityCalculator::ITEM:
            drawItem(world->getItem(info.itemId), info.cell, info.source, info.mask);
            break;
        case HexDrawVisibilityCalculator::CREATURE:
            drawCreature(world->getCreature(info.creatureId), info.cell, info.source, info.mask);
            break;
        case HexDrawVisibilityCalculator::EFFECT:
            drawEffects(effects, info.cell, info.source, info.mask, height);
            break;
        default: break;
        }
        glPopMatrix();
    }
    // Detaches the batch before drawGathered runs, so the walk is closed by then. The texture
    // state that the sprites need is still in force, since it is restored only below.
    batchScope.reset();
    if (drawPath == SpriteDrawPath::TWIN) spriteBatch.drawGathered();
    DebugSpriteDrawer::setKeepTextureEnabled(false);
    glPopAttrib();
}

// Picks the routine by the tile's draw type. An invisible tile returns before the highlight too,
// so pointing at it marks nothing.
void DebugDraw::drawTile(const HexTile& tile, const HexCoord& cell, int height) {
    if (tile.getProperty(HexTile::VISIBLE) != 1) {
        return;
    }
    const auto graphics = static_cast<uint64_t>(tile.getProperty(HexTile::GRAPHICS));
    switch (tile.getProperty(HexTile::DRAW_TYPE)) {
    case HexTile::FULL: drawFullTile(tile, cell, height); break;
    case HexTile::WALL:
    case HexTile::DOOR:
    case HexTile::FRAME: drawWallTile(tile, graphics, cell); break;
    case HexTile::SPRITE: drawSpriteTile(tile, graphics, cell, cell, 0); break;
    case HexTile::ROOF: drawRoofTile(tile, graphics, cell); break;
    default: break;
    }
    // The highlight follows its own tile directly, so tiles later in the list can still cover it.
    drawMouseHighlight(cell);
}

void DebugDraw::drawFullTile(const HexTile& tile, const HexCoord& cell, int height) {
    glPushMatrix();
    const HexDraw::vec2d at = camera.toIsoXYZ(pointOf(cell));
    glTranslated(at.x, at.y, 0.0);
    // Neighbouring q columns use alternate images. The absolute value comes first because -3 % 2
    // is -1, which would become a huge unsigned column; abs(-3) % 2 gives 1.
    drawHexagon(static_cast<uint64_t>(tile.getProperty(HexTile::GRAPHICS)), static_cast<unsigned>(std::abs(cell.q) % 2),
                cell);
    drawTileBorders(tile, cell, height);
    glPopMatrix();
}

// Draws at the current origin, so the caller must have moved to the cell already; the cell passed
// in serves only to test what lies above it.
void DebugDraw::drawHexagon(uint64_t spriteId, unsigned column, const HexCoord& cell) {
    static const uint64_t shade = fixedSprite("tile_shade.png");
    DebugSpriteDrawer* sheet = sheetOf(spriteId);
    if (sheet == nullptr) return;
    glPushMatrix();
    glRotatef(-camera.angle, 0.0f, 0.0f, 1.0f);
    glPushMatrix();
    // The image in row 1 is set lower on the screen and drawn first, so the row 0 image covers it
    // where they overlap.
    glTranslatef(0.0f, -0.85714287f, 0.0f);
    sheet->draw2d(column, 1, DrawRules::TILE_SIZE);
    glPopMatrix();
    sheet->draw2d(column, 0, DrawRules::TILE_SIZE);
    // A tile with something on top of it gets the shade image laid over it.
    if (DrawRules::isCovered(world->getTerrain(), cell + UP)) {
        sheetOf(shade)->draw2d(0, 0, DrawRules::TILE_SIZE);
    }
    glPopMatrix();
}

void DebugDraw::drawTileBorders(const HexTile& tile, const HexCoord& cell, int height) {
    static const uint64_t borders = fixedSprite("tile_borders.png");
    HexTerrain* terrain = world->getTerrain();
    const bool aboveCovered = DrawRules::isCovered(terrain, cell + UP);
    // Edges are drawn on opaque tiles that are open above, and on the topmost drawn level, where
    // the view is cut off: with a height of 10 that is level 9, whatever lies above it.
    if (!((tile.getProperty(HexTile::OPAQUE) == 1 && !aboveCovered) || cell.z == height - 1)) {
        return;
    }
    DebugSpriteDrawer* sheet = sheetOf(borders);
    for (int i = 0; i < 6; ++i) {
        const HexCoord n =
            cell + HexCoord(HexCoord2d::HexCoord2dFromDirection(static_cast<HexCoord2d::HexDirection>(i)));
        // An edge is left out where the surface goes on. On open flat ground the neighbour is
        // covered and the cell above it is not, so no line appears; a missing neighbour or one
        // that rises a level higher gets a line. On a tile that is covered above, only the
        // neighbour itself counts.
        if (DrawRules::isCovered(terrain, n) && (aboveCovered || !DrawRules::isCovered(terrain, n + UP))) {
            continue;
        }
        glPushMatrix();
        glRotatef(-camera.angle, 0.0f, 0.0f, 1.0f);
        // frameColumn turns the world direction into the column for the present camera angle,
        // since the rotation has been undone and the image stays fixed to the screen.
        sheet->draw2d(static_cast<unsigned>(camera.frameColumn(i)), 0, DrawRules::TILE_SIZE);
        glPopMatrix();
    }
}

// Called for each tile drawn but acts only on the picked cell. That pick is from the last mouse
// move or the end of the last frame, because this frame's pick is made after the terrain.
void DebugDraw::drawMouseHighlight(const HexCoord& cell) {
    static const uint64_t highlight = fixedSprite("tile_highlight.png");
    static const uint64_t faces = fixedSprite("face_selections.png");
    if (cell != mouseCell) {
        return;
    }
    if (mouseFace == HexFace::FACE_TOP) {
        glPushMatrix();
        const HexDraw::vec2d at = camera.toIsoXYZ(pointOf(cell));
        glTranslated(at.x, at.y, 0.0);
        glRotatef(-camera.angle, 0.0f, 0.0f, 1.0f);
        // Under this orthographic view a move along z does not shift the image; the cell's height
        // is already part of the translation above.
        glTranslatef(0.0f, 0.0f, 0.8660254f);
        sheetOf(highlight)->draw2d(0, 0, DrawRules::TILE_SIZE);
        glPopMatrix();
        return;
    }
    // Faces without an entry in the direction table are not side faces and get no highlight.
    const auto found = HexFace::FACE_TO_DIRECTION.find(mouseFace);
    if (found == HexFace::FACE_TO_DIRECTION.end()) {
        return;
    }
    glPushMatrix();
    const HexDraw::vec2d at = camera.toIsoXYZ(pointOf(cell - UP));
    glTranslated(at.x, at.y, 0.0);
    glRotatef(-camera.angle, 0.0f, 0.0f, 1.0f);
    glTranslatef(0.0f, 0.0f, 1.7320508f);
    sheetOf(faces)->draw2d(static_cast<unsigned>(camera.frameColumn(found->second)), 0, DrawRules::TILE_SIZE);
    glPopMatrix();
}

// Cell is where the mask lies and source is where the sprite stands. They differ when a sprite
// reaches over several cells and is drawn once for each of them.
void DebugDraw::drawSpriteTile(const HexTile& tile, uint64_t spriteId, const HexCoord& cell, const HexCoord& source,
                               int32_t maskType) {
    int facing = 0;
    if (tile.getProperty(HexTile::ITEM_TILE) == 1) {
        // An item tile shows the item lying on the tile below it, turned its way.
        const HexColumn::ItemList& items = world->getTerrain()->getTile(source - UP).getItems();
        if (!items.empty()) {
            // The last item in the list decides. The half turn of 3 matches drawItem, so an
            // orientation of 1 gives facing 4 in both places; wrapDirection below takes care of
            // negative values.
            facing = (world->getItem(items.back())->getProperty(HexItem::ORIENTATION) + 3) % 6;
        }
    }
    drawTileSprite(spriteId, wrapDirection(facing), cell, source, maskType);
}

void DebugDraw::drawTileSprite(uint64_t spriteId, int facing, const HexCoord& cell, const HexCoord& source,
                               int32_t maskType) {
    DebugSpriteDrawer* sheet = sheetOf(spriteId);
    // Returns before beginTileMask, so a missing sheet cannot leave a mask switched on.
    if (sheet == nullptr) return;
    beginTileMask(cell, maskType);
    glPushMatrix();
    const HexDraw::vec2d at = camera.toIsoXYZ(pointOf(source - UP));
    glTranslated(at.x, at.y, 0.0);
    glRotatef(-camera.angle, 0.0f, 0.0f, 1.0f);
    glPushMatrix();
    const double size = spriteSizeOf(*sheet);
    glTranslatef(0.0f, sheet->getBottomTileOffset(static_cast<float>(size)), 0.0f);
    // The row comes from the tick alone, so all tiles with the same number of rows animate in
    // step.
    sheet->draw2d(static_cast<unsigned>(camera.frameColumn(facing)),
                  DrawRules::getItemAnimationStep(sheet->getNumRows(), tick), size);
    glPopMatrix();
    glPopMatrix();
    endTileMask(cell, maskType);
}

namespace {

// Writes the tile mask's shape into the stencil buffer as the value given,
// without touching colour or depth.
void stampTileMask(DebugSpriteDrawer* mask, const IsoCamera& camera, const HexCoord& cell, int value) {
    // The stencil test must be enabled when this is called: OpenGL skips stencil writes while it
    // is off. It replaces the stencil function and operation, which the caller has to set again
    // before drawing under the mask.
    const GLboolean alphaTest = glIsEnabled(GL_ALPHA_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glStencilFunc(GL_ALWAYS, value, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glPushMatrix();
    const HexDraw::vec2d at = camera.toIsoXYZ(pointOf(cell));
    glTranslated(at.x, at.y, 0.0);
    glRotatef(-camera.angle, 0.0f, 0.0f, 1.0f);
    mask->drawAsTileMaskStamp();
    glPopMatrix();
    // The stamp leaves the alpha test off; the world draws with it on.
    if (alphaTest == GL_TRUE) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.1f);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
}

} // namespace

// Limits the drawing that follows to the shape of one cell, until endTileMask is called with the
// same cell and type. Type 0, or a type without a mask image, leaves drawing unlimited, and both
// methods test this alike so that they stay a pair.
void DebugDraw::beginTileMask(const HexCoord& cell, int32_t maskType) {
    DebugSpriteDrawer* mask = maskType == 0 ? nullptr : TileMask::get(static_cast<TileMask::MaskType>(maskType));
    if (mask == nullptr) {
        return;
    }
    // Sprites already in the batch belong to the time before the mask and must be drawn first, or
    // the stencil test would clip them.
    const SpriteBatch::Pause pause(DebugSpriteDrawer::getBatch());
    glEnable(GL_STENCIL_TEST);
    stampTileMask(mask, camera, cell, 1);
    // Only pixels stamped with 1 pass from here on. Nothing drawn changes the stencil, so several
    // sheets, such as a creature and its extra graphics, can be drawn under one stamp.
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void DebugDraw::endTileMask(const HexCoord& cell, int32_t maskType) {
    DebugSpriteDrawer* mask = maskType == 0 ? nullptr : TileMask::get(static_cast<TileMask::MaskType>(maskType));
    if (mask == nullptr) {
        return;
    }
    // What was drawn under the mask is drawn before the mask goes.
    const SpriteBatch::Pause pause(DebugSpriteDrawer::getBatch());
    // Stamping the same shape with 0 undoes the mask without clearing the whole stencil buffer for
    // each masked sprite. The stencil test goes off only after that, since the stamp needs it.
    stampTileMask(mask, camera, cell, 0);
    glDisable(GL_STENCIL_TEST);
}

void DebugDraw::drawTitleBackground() {
    static const uint64_t background = fixedSprite("title_background.png");
    DebugSpriteDrawer* sheet = sheetOf(background);
    debugInterface->set2dMode();
    if (sheet == nullptr) return;
    glPushMatrix();
    // The scale grows with the window so that the pattern always fills the same share of the
    // width: 1500 gives a factor of 100.
    const auto w = static_cast<float>(windowWidth * 0.06666666666666667);
    glScalef(w, w, 1.0f);
    // Lays 12 columns of 12 hexagons, with j from -6 to 5, and switches between two images from
    // column to column.
    for (int i = 0; i < 12; ++i) {
        for (int j = -6; j < 6; ++j) {
            glPushMatrix();
            const std::array<float, 2> xy = HexCoord2d(i, j).toXY();
            glTranslatef(xy[0], xy[1], 0.0f);
            sheet->draw2dHexagon(static_cast<unsigned>(i % 2), 0);
            glPopMatrix();
        }
    }
    glPopMatrix();
}

// ---------------------------------------------------------------- walls and roofs

void DebugDraw::drawWallTile(const HexTile& tile, uint64_t spriteId, const HexCoord& cell) {
    // The frame and the connections depend on the neighbouring tiles and on how many steps the
    // camera has turned, so they are worked out anew for each drawing instead of being stored with
    // the tile.
    const WallConnectivity::Masks masks =
        WallConnectivity::computeWallMasks(world->getTerrain(), tile, cell, IsoCamera::turnsOf(camera.angle));
    drawWallImage(spriteId, cell, masks.frame, masks.connections);
}

void DebugDraw::drawRoofTile(const HexTile& tile, uint64_t spriteId, const HexCoord& cell) {
    const WallConnectivity::Masks masks =
        WallConnectivity::computeStackedRoofMasks(world->getTerrain(), tile, cell, IsoCamera::turnsOf(camera.angle));
    drawWallImage(spriteId, cell, masks.frame, masks.connections);
}

// Draws the wall or roof image first and its outline over it with the same frame and size, so that
// the lines fall on the edges of the image.
void DebugDraw::drawWallImage(uint64_t spriteId, const HexCoord& cell, uint32_t frame, uint32_t connections) {
    DebugSpriteDrawer* sheet = sheetOf(spriteId);
    if (sheet == nullptr) return;
    const double size = spriteSizeOf(*sheet);
    glPushMatrix();
    const HexDraw::vec2d at = camera.toIsoXYZ(pointOf(cell - UP));
    glTranslated(at.x, at.y, 0.0);
    glRotatef(-camera.angle, 0.0f, 0.0f, 1.0f);
    glTranslatef(0.0f, sheet->getBottomTileOffset(static_cast<float>(size)), 0.0f);
    // The sheet has eight frames in a row: frame 13 lies in column 13 % 8 = 5 and row 13 / 8 = 1.
    sheet->draw2d(frame % 8, frame / 8, size);
    DebugSpriteDrawer* outline = sheetOf(SpriteManager::getInstance()->getImageOutline(spriteId));
    if (outline != nullptr) {
        // The exception is caught here so that the glPopMatrix below still runs and the rest of
        // the draw list is drawn.
        try {
            outline->drawWall(frame % 8, frame / 8, size, connections);
        } catch (const std::runtime_error& error) {
            // The sheet's file changed under the running game: the wall is
            // drawn with its plain outline, and the fault is told once.
            if (reportedWallFailures.emplace(outline->getImagePath(), connections & 0xFFu).second) {
                // emplace reports true only for a new pair of image path and the low eight bits of
                // the connections, so a fault that returns each frame is printed once per pair.
                std::cout << "Error. " << error.what() << "\n" << std::flush;
            }
        }
    }
    glPopMatrix();
}

// ---------------------------------------------------------------- creatures, items, effects

void DebugDraw::drawCreature(const HexCreature* creature, const HexCoord& cell, const HexCoord& source,
                             int32_t maskType) {
    static const uint64_t selectMark = fixedSprite("select_highlight.png");
    static const uint64_t targetMark = fixedSprite("target_highlight.png");
    const auto property = [creature](HexCreature::Property p) {
        return creature->getProperty(p, HexCreature::EFFECTIVE_PROPERTIES);
    };
    // The position is interpolated from the source cell of this entry, so a walking creature is
    // drawn between cells while the mask stays on the entry's own cell.
    const WorldPoint p =
        HexDrawInterpolator::calculateCreatureInterpPos(world->getTerrain(), creature, source, tick, fractionalTick);
    const int column = camera.frameColumn(property(HexCreature::ORIENTATION));
    beginTileMask(cell, maskType);
    glPushMatrix();
    translateIso(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));

    const uint64_t id = creature->getId();
    uint64_t mark = 0;
    // The target mark wins when a creature is both target and selection. Id 0 stands for none and
    // must not match the unset ids.
    if (id != 0 && id == targetId) {
        mark = targetMark;
    } else if (id != 0 && id == selectedCreatureId) {
        mark = selectMark;
    }
    // The mark is drawn before the body, so the creature stands on top of it.
    if (mark != 0) {
        glPushMatrix();
        glRotatef(-camera.angle, 0.0f, 0.0f, 1.0f);
        glTranslatef(0.0f, 0.0f, 0.8660254f);
        sheetOf(mark)->draw2d(0, 0, DrawRules::TILE_SIZE);
        glPopMatrix();
    }

    // A creature without a sheet still gets its mark, life bar and name; size and offset are 0
    // then.
    DebugSpriteDrawer* sheet = sheetOf(static_cast<uint64_t>(property(HexCreature::GRAPHICS_ID)));
    const double size = sheet != nullptr ? spriteSizeOf(*sheet) : 0.0;
    const int32_t nameHeight = property(HexCreature::NAME_HEIGHT);
    const uint32_t row = DrawRules::getCreatureAnimationStep(*creature, tick);
    glPushMatrix();
    glRotatef(-camera.angle, 0.0f, 0.0f, 1.0f);
    const float offset = sheet != nullptr ? sheet->getBottomTileOffset(static_cast<float>(size)) : 0.0f;
    glPushMatrix();
    glTranslatef(0.0f, offset, 0.0f);
    if (sheet != nullptr) {
        sheet->draw2d(static_cast<unsigned>(column), row, size);
    }
    // The extra image takes its column, row and size from the body, so its sheet must have the
    // same layout to lie exactly over it.
    const auto extra = static_cast<uint64_t>(property(HexCreature::EXTRA_GRAPHICS_ID));
    if (extra != 0) {
        if (DebugSpriteDrawer* extraSheet = sheetOf(extra)) {
            extraSheet->draw2d(static_cast<unsigned>(column), row, size);
        }
    }
    glPopMatrix();
    // Life bar and name are left to the entry without a mask. Under a mask they would be cut off
    // at the cell's edge and drawn again for each piece.
    if (maskType == 0) {
        // The name height is in thousandths of the sprite size: 800 with a size of 2.0 lifts the
        // name by 1.6.
        const auto lift =
            static_cast<float>(static_cast<double>(static_cast<float>(nameHeight) * static_cast<float>(size)) * 0.001);
        glPushMatrix();
        glTranslatef(0.0f, lift - offset - 0.4f, lift);
        drawLifeBar(
            DrawRules::lifeBarFraction(property(HexCreature::CURRENT_HEALTH), property(HexCreature::MAX_HEALTH)));
        glPopMatrix();
        glPushMatrix();
        glTranslatef(0.0f, lift - offset, lift);
        const std::string name =
            HexStringLibrary::getInstance()->getString(static_cast<uint64_t>(property(HexCreature::NAME)));
        // Text does not go through the sprite batch, so the sprites waiting there are drawn first
        // and the name comes out above them.
        const SpriteBatch::Pause pause(DebugSpriteDrawer::getBatch());
        DebugTextDrawer::drawOutlinedText(name, {0.0f, 0.0f, 0.0f}, 0.0f, {0.0f, 0.5f, 0.0f});
        glPopMatrix();
    }
    glPopMatrix();
    glPopMatrix();
    endTileMask(cell, maskType);
    // A creature drawn in several masked pieces is inserted several times but kept once.
    visibleCreatures.insert(id);
}

// Expects a fraction from 0 to 1, as it does no clamping itself; a larger one would run out of the
// dark frame.
void DebugDraw::drawLifeBar(float fraction) {
    const SpriteBatch::Pause pause(DebugSpriteDrawer::getBatch());
    // The current colour is saved as well, because the green set below would otherwise tint the
    // sprites drawn next.
    glPushAttrib(GL_TEXTURE_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glPushMatrix();
    glBegin(GL_QUADS);
    glNormal3f(0.0f, 0.0f, 1.0f);
    glColor3f(0.0f, 0.0f, 0.0f);
    glVertex3f(-0.55f, -0.08f, 0.0f);
    glVertex3f(-0.55f, 0.08f, 0.0f);
    glVertex3f(0.55f, 0.08f, 0.0f);
    glVertex3f(0.55f, -0.08f, 0.0f);
    glColor3f(0.0f, 0.5f, 0.0f);
    glVertex3f(-0.5f, -0.03f, 0.1f);
    glVertex3f(-0.5f, 0.03f, 0.1f);
    // The green part starts at -0.5 and ends at fraction - 0.5: a quarter of the health ends at
    // -0.25, one quarter along the bar.
    glVertex3f(fraction - 0.5f, 0.03f, 0.1f);
    glVertex3f(fraction - 0.5f, -0.03f, 0.1f);
    glEnd();
    glPopMatrix();
    glPopAttrib();
}

void DebugDraw::drawItem(const HexItem* item, const HexCoord& cell, const HexCoord& source, int32_t maskType) {
    DebugSpriteDrawer* sheet = sheetOf(static_cast<uint64_t>(item->getProperty(HexItem::GRAPHICS)));
    if (sheet == nullptr) return;
    const int fh = DrawRules::frameHeight(sheet->getImgHeight(), sheet->getNumRows());
    const double size = DrawRules::spriteSize(fh);
    const uint32_t row = DrawRules::getItemAnimationStep(sheet->getNumRows(), tick);
    // Decides between the two ways to draw an item: a directional one stands upright and shows its
    // facing by the sheet column, a flat one lies on the ground in column 0 and is turned itself.
    const bool directional =
        HexItemLibrary::getInstance()->isItemDirectional(static_cast<uint64_t>(item->getProperty(HexItem::TYPE)));
    const int orientation = wrapDirection(item->getProperty(HexItem::ORIENTATION));
    beginTileMask(cell, maskType);
    glPushMatrix();
    const HexDraw::vec2d at = camera.toIsoXYZ(pointOf(source));
    glTranslated(at.x, at.y, 0.0);
    unsigned column = 0;
    if (directional) {
        glRotatef(-camera.angle, 0.0f, 0.0f, 1.0f);
        glTranslatef(0.0f, sheet->getBottomTileOffset(static_cast<float>(size)), 0.0f);
        column = static_cast<unsigned>(camera.frameColumn((orientation + 3) % 6));
    } else {
        // A flat item turns with the world.
        glRotatef(static_cast<float>(((orientation + 4) % 6) * 60), 0.0f, 0.0f, 1.0f);
        // With an odd frame height the centre falls in the middle of a pixel row. The shift is
        // half a row of the art: a 25 row frame moves down by a fiftieth of its size.
        if (fh % 2 != 0) {
            glTranslatef(0.0f, static_cast<float>(-0.5 * size / fh), 0.0f);
        }
    }
    sheet->draw2d(column, row, size);
    glPopMatrix();
    endTileMask(cell, maskType);
}

void DebugDraw::drawEffects(const HexVisualEffectManager* effects, const HexCoord& cell, const HexCoord& source,
                            int32_t maskType, int height) {
    if (effects == nullptr || DrawRules::isEffectHidden(world->getTerrain(), source, camera.viewDirection, height)) {
        return;
    }
    // The local list holds shared pointers, so each effect stays alive while it is being drawn.
    const HexVisualEffectManager::EffectList list = effects->getEffects(source);
    if (list.empty()) {
        return;
    }
    // Effects draw more than sprites: they draw straight to OpenGL, in order.
    const SpriteBatch::Pause pause(DebugSpriteDrawer::getBatch());
    beginTileMask(cell, maskType);
    glPushMatrix();
    // The only move made here is along the line of sight, so the effects have to place themselves
    // at their cell through the painter.
    glTranslatef(0.0f, 0.0f, 5.196152f);
    GlEffectPainter painter(*this);
    for (const std::shared_ptr<HexVisualEffect>& effect : list) {
        effect->draw(painter, height);
    }
    glPopMatrix();
    endTileMask(cell, maskType);
}

// ---------------------------------------------------------------- the mouse

void DebugDraw::calculateMouseWorldPos(int height) {
    // Keeps all that a pick needs from this frame. A camera event may change camera before the
    // next frame, but a pick must match the picture that is still shown.
    pickFrame.height = height;
    pickFrame.camera = camera;
    readMatrices(pickFrame.modelView, pickFrame.projection, pickFrame.viewport);
    pickFrame.valid = true;
    pickUnderPointer();
}

// Follows the line of sight under the pointer from the draw height down to level 0 and takes the
// first selectable tile. It runs after each world frame and on each mouse move.
void DebugDraw::pickUnderPointer() {
    if (!pickFrame.valid || world == nullptr || world->getTerrain() == nullptr) {
        return;
    }
    const int height = pickFrame.height;
    HexCast cast;
    if (!cast.setWindowPos(toPixels(mouseX, windowWidth, framebufferWidth),
                           toPixels(mouseY, windowHeight, framebufferHeight), pickFrame.modelView, pickFrame.projection,
                           pickFrame.viewport)) {
        return;
    }
    // The walk starts at the draw height, so tiles above the cut, which are not drawn, cannot be
    // picked.
    const WorldPoint top = cast.findCastAtHeight(height);
    const WorldPoint bottom = cast.findCastAtHeight(0);
    // A thousandth of the whole way, so the loop's 1000 steps end at the bottom point whatever the
    // draw height; a lower height gives finer steps.
    const WorldPoint step{(bottom.x - top.x) * 0.001, (bottom.y - top.y) * 0.001, (bottom.z - top.z) * 0.001};
    // The line of sight is one screen point at every height: remove the
    // height shift, then map the plane back to the ground.
    const IsoCamera& drawn = pickFrame.camera;
    const auto toGround = [&drawn](const WorldPoint& point) {
        const auto z = static_cast<float>(point.z);
        const HexDraw::vec2d flat{point.x - drawn.heightVector.x * z * IsoCamera::THIRD,
                                  point.y - drawn.heightVector.y * z * IsoCamera::THIRD};
        return drawn.fromIsoXY(flat);
    };
    HexTerrain* terrain = world->getTerrain();
    bool hit = false;
    WorldPoint current = top;
    for (int i = 0; i < 1000; ++i) {
        // The last point before the tile is kept, because the face is found from where the line
        // between the two points enters it.
        const WorldPoint previous = current;
        current = current + step;
        const HexDraw::vec2d ground = toGround(current);
        const std::array<float, 3> w = {static_cast<float>(ground.x), static_cast<float>(ground.y),
                                        static_cast<float>(current.z)};
        mouseCell = HexCoord::fromXYZ(w);
        if (terrain->getTile(mouseCell).getProperty(HexTile::SELECTABLE) != 0) {
            hit = true;
            mouseWorldPos = w;
            const HexDraw::vec2d before = toGround(previous);
            mouseFace =
                DrawRules::getMouseTileFace(DrawRules::getTileIntersection({ground.x, ground.y, current.z},
                                                                           {before.x, before.y, previous.z}, mouseCell),
                                            mouseCell);
            break;
        }
    }
    // A side face with a selectable neighbour behind it stands for that
    // neighbour's top: the player points at the ground beside a ledge.
    const auto side = HexFace::FACE_TO_DIRECTION.find(mouseFace);
    if (side != HexFace::FACE_TO_DIRECTION.end()) {
        const HexCoord n = mouseCell + HexCoord(HexCoord2d::HexCoord2dFromDirection(side->second));
        const HexTile neighbour = terrain->getTile(n);
        if (neighbour.getProperty(HexTile::VISIBLE) == 1 && neighbour.getProperty(HexTile::SELECTABLE) == 1) {
            const std::array<float, 3> from = mouseCell.toXYZ();
            const std::array<float, 3> to = n.toXYZ();
            mouseFace = HexFace::FACE_TOP;
            // The point moves by the same distance as the cell, so it keeps its place relative to
            // the cell centre.
            for (size_t k = 0; k < 3; ++k) mouseWorldPos[k] += to[k] - from[k];
            mouseCell = n;
        }
    }
    // Only a real hit is passed on: to PointerPick for code that asks directly, and as an event
    // for subscribers. Otherwise the last published pick stays.
    if (hit) {
        PointerPick::set(mouseCell, mouseFace, mouseWorldPos);
        EventHandler::addEvent(HexEvent::makeMouseWorldMoveEvent(mouseCell, mouseFace, mouseWorldPos));
    }
}

// ---------------------------------------------------------------- events

void DebugDraw::processCameraEvent(HexEvent* event) {
    // The angle arrives in whole degrees, the unit glRotatef expects. The derived values must be
    // rebuilt at once, since drawing uses both.
    camera.angle = static_cast<float>(event->getValue<int32_t>(HexEvent::ANGLE));
    updateCamera();
}

void DebugDraw::processSetCameraModeEvent(HexEvent* event) {
    // The position is stored for every mode but used only by the free camera.
    cameraMode = event->getValue<int32_t>(HexEvent::CAMERA_MODE);
    const auto position = event->getValue<std::array<float, 3>>(HexEvent::CAMERA_POS);
    cameraPos = {position[0], position[1], position[2]};
}

void DebugDraw::processSetDrawHeightOverrideEvent(HexEvent* event) {
    // When VALID is false the next frame goes back to the height worked out from the terrain, and
    // the stored number of levels is ignored.
    drawHeightOverride = event->getValue<bool>(HexEvent::VALID);
    drawHeightOverrideLevels = event->getValue<int32_t>(HexEvent::AMOUNT);
}

void DebugDraw::processCreatureSelectedEvent(HexEvent* event) {
    selectedCreatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
}

void DebugDraw::processTargetSetEvent(HexEvent* event) {
    // Target events of other creatures are ignored. The id compared is the one stored by the last
    // world frame.
    if (event->getValue<uint64_t>(HexEvent::CREATURE_ID) == controlledCreatureId) {
        targetId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    }
}

void DebugDraw::processMouseMoveEvent(HexEvent* event) {
    // Kept in window units; pickUnderPointer scales them to framebuffer pixels with the sizes in
    // force at the time of the pick.
    mouseX = event->getValue<int32_t>(HexEvent::POS_X);
    mouseY = event->getValue<int32_t>(HexEvent::POS_Y);
    // The picture on the screen is the last frame: the cell under the
    // pointer is known now, before a click that came with this move is read.
    pickUnderPointer();
}
