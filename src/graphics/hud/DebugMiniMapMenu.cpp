/*
 * Draws a hexagonal map of the columns around one creature and turns pointer and key input over it
 * into view changes and events. The handlers mostly store state such as the pointer, camera angle,
 * pan, height offset and zoom, and the next drawing pass works from it. That pass chooses a look
 * for each column, collects markers on the way, finds the tile and marker under the pointer, and
 * fills a texture that is then pasted onto the hexagon. Picking undoes the transform used for
 * drawing, so the two must change together. Button places depend on the window area and camera
 * angle, so they are recomputed before hit tests and before drawing.
 */
#include "graphics/hud/DebugMiniMapMenu.h"

#include "HexWorld.h"
#include "client/HexInputLibrary.h"
#include "control/HexCreatureControlManager.h"
#include "control/HexExploredMap.h"
#include "control/HexMinimapMarkerManager.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"
#include "graphics/DebugSpriteDrawer.h"
#include "graphics/SpriteSheets.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/text/DebugTextDrawer.h"
#include "graphics/view/HexDrawInterpolator.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileLibrary.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double DEG_TO_RAD = std::numbers::pi / 180.0;
// The raw view height up to which the land outside the terrain is dirt.
constexpr int32_t DIRT_VIEW_HEIGHT = 28;
// Columns outside the terrain are seen at most this high.
constexpr int32_t OUT_OF_WORLD_HEIGHT = 31;

const HexTile::PropertyRow& rowOf(uint64_t typeRow) { return HexTile::getTypeProperties(typeRow); }

} // namespace

// Both the drawing of markers and their hit test go through this, so the box that is tested has
// the proportions of the sprite on screen. Without a marker manager the type is used unchanged.
uint64_t DebugMiniMapMenu::rotatedMarker(uint64_t markerType) const {
    const HexMinimapMarkerManager* markers = world->getMinimapMarkerManager();
    return markers != nullptr ? markers->getRotatedMarker(markerType, cameraAngle) : markerType;
}

DebugMiniMapMenu::DebugMiniMapMenu(HexWorld* world, DebugInterface* interface, uint64_t creatureId)
    : DebugMovableMenu(world, interface, true, false), creatureId(creatureId) {
    // The buttons must exist before the handlers are subscribed: a mouse move places and tests
    // them through controlButtons without checking for missing entries.
    createControlButtons();
    // Wraps a member function in a callback that captures this. The subscription is kept in the
    // menu, so callback and menu have tied lifetimes.
    const auto subscribe = [this](HexEvent::EventType type, void (DebugMiniMapMenu::*handler)(HexEvent*)) {
        subscriptions.push_back(EventHandler::subscribeToEvent(
            type, [this, handler](HexEvent* event) { (this->*handler)(event); }, subscriptionLabel()));
    };
    subscribe(HexEvent::CREATURE_CONTROL_EVENT, &DebugMiniMapMenu::processCreatureControlEvent);
    subscribe(HexEvent::SCREEN_WORLD_POS_EVENT, &DebugMiniMapMenu::processScreenWorldPosEvent);
    subscribe(HexEvent::ROTATE_CAMERA_EVENT, &DebugMiniMapMenu::processCameraAngleEvent);
    subscribe(HexEvent::MOUSE_MOVE_EVENT, &DebugMiniMapMenu::processMouseMoveEvent);
    subscribe(HexEvent::INPUT_ACTION_EVENT, &DebugMiniMapMenu::processInputActionEvent);
}

DebugMiniMapMenu::~DebugMiniMapMenu() {
    // The callbacks capture this, so the subscriptions are dropped before the rest of the menu is
    // taken down.
    subscriptions.clear();
    releaseFramebuffer();
}

std::string DebugMiniMapMenu::getDescription() {
    return "Shows a minimap of the surrounding area.\nUse the arrows to scroll the map, the corner buttons to zoom and "
           "to change the view height.";
}

void DebugMiniMapMenu::setBorders(int32_t newMinX, int32_t newMaxX, int32_t newMinY, int32_t newMaxY) {
    DebugMovableMenu::setBorders(newMinX, newMaxX, newMinY, newMaxY);
}

void DebugMiniMapMenu::setBorders(HexDraw::vec2d newCenter, HexDraw::vec2d newSize) {
    DebugMovableMenu::setBorders(newCenter, newSize);
}

// ---- View quantities.

int32_t DebugMiniMapMenu::getBaseCount() const {
    // A third of the longer side, converted from pixels to world units and rounded down. For a 200
    // px window at scale 2 this is 33, which gives a view radius of 36; at scale 6 it is 11, with
    // a radius of 14.
    return static_cast<int32_t>(std::max(size.x, size.y) * (1.0 / 3.0) / getMapScale());
}

int32_t DebugMiniMapMenu::getPanStep() const {
    // The step follows the zoom, so a click moves the picture by a similar distance on screen at
    // each scale: a base of 33 gives 12 columns, a base of 11 gives 4. It never falls below 1, so
    // an arrow still moves the map when very few columns fit.
    const int32_t base = getBaseCount();
    return base <= 2 ? 1 : (base + 3) / 3;
}

int32_t DebugMiniMapMenu::getViewHeight(int32_t z) const {
    // The walk down a column starts one level above the creature. With z = 10 and no offset the
    // result is 11; with an offset of -20 the sum is -9 and the result is 0.
    return std::clamp(z + heightOffset + 1, 0, MAX_VIEW_HEIGHT);
}

// ---- Controls.

void DebugMiniMapMenu::createControlButtons() {
    // The direction value doubles as the Control key, so the directions must keep the values 0 to
    // 5 of PAN_0 to PAN_5. executeControl casts the same way back.
    for (HexCoord2d::HexDirection direction : HexCoord2d::DIRECTIONS) {
        auto button = std::make_unique<DebugButton>();
        button->setShape(DebugButton::RECTANGLE);
        button->setSize({18, 18});
        button->setDrawFunction([this, direction](DebugButton* b) { drawPanButton(b, direction); });
        controlButtons[static_cast<Control>(direction)] = std::move(button);
    }
    const auto add = [this](Control control, DebugButton::ShapeType shape, HexDraw::vec2d buttonSize,
                            DebugButton::DrawFunction draw) {
        auto button = std::make_unique<DebugButton>();
        button->setShape(shape);
        button->setSize(buttonSize);
        button->setDrawFunction(std::move(draw));
        controlButtons[control] = std::move(button);
    };
    add(HEIGHT_UP, DebugButton::RECTANGLE, {20, 20}, [this](DebugButton* b) { drawHeightButton(b, true); });
    add(HEIGHT_DOWN, DebugButton::RECTANGLE, {20, 20}, [this](DebugButton* b) { drawHeightButton(b, false); });
    add(ZOOM_IN, DebugButton::RECTANGLE, {20, 20}, [this](DebugButton* b) { drawLabelButton(b, "+"); });
    add(ZOOM_OUT, DebugButton::RECTANGLE, {20, 20}, [this](DebugButton* b) { drawLabelButton(b, "-"); });
    add(RECENTER, DebugButton::CIRCLE, {8, 8}, [this](DebugButton* b) { drawRecenterButton(b); });
}

// Returns radians. The direction's step is measured as an angle in world space, then the camera
// angle is added, because the picture is turned by that same angle. An arrow therefore points to
// where its pan leads: a step along +x at camera angle 60 appears at 60 degrees.
double DebugMiniMapMenu::getControlScreenAngle(HexCoord2d::HexDirection direction) const {
    const auto step = HexCoord2d::HexCoord2dFromDirection(direction).toXY();
    return cameraAngle * DEG_TO_RAD + std::atan2(step[1], step[0]);
}

// Places are fractions of the half sizes, so they follow a resized window. With 200 x 200 the
// arrows lie on a circle of radius 84 px around the centre, and "+" sits 90 px left of it and 72
// px above it.
void DebugMiniMapMenu::placeControlButtons() {
    const double halfW = size.x / 2;
    const double halfH = size.y / 2;
    for (HexCoord2d::HexDirection direction : HexCoord2d::DIRECTIONS) {
        const double t = getControlScreenAngle(direction);
        controlButtons[static_cast<Control>(direction)]->setPos(
            {center.x + 0.84 * halfW * std::cos(t), center.y + 0.84 * halfH * std::sin(t)});
    }
    controlButtons[ZOOM_IN]->setPos({center.x - 0.9 * halfW, center.y + 0.72 * halfH});
    controlButtons[ZOOM_OUT]->setPos({center.x - 0.9 * halfW, center.y + 0.48 * halfH});
    controlButtons[HEIGHT_UP]->setPos({center.x - 0.9 * halfW, center.y - 0.48 * halfH});
    controlButtons[HEIGHT_DOWN]->setPos({center.x - 0.9 * halfW, center.y - 0.72 * halfH});
    controlButtons[RECENTER]->setPos(center);
}

// Works in two passes. The first lets the buttons test the pointer themselves and remembers the
// nearest active hit; the second overwrites all their selected flags, so at most one stays lit
// where buttons overlap. On equal distances the lower Control value wins, because the map is
// walked in key order and the comparison is strict.
void DebugMiniMapMenu::updateControlButtonsSelection() {
    placeControlButtons();
    std::optional<Control> kept;
    double keptDistance = 0;
    for (auto& [control, button] : controlButtons) {
        button->setMousePos(mousePos);
        // While the view is centred the recentre button is not drawn, so it must not take the
        // highlight or block a path move in the middle of the map.
        if (!button->isSelected() || !isControlActive(control)) continue;
        const HexDraw::vec2d d = button->getPos() - mousePos;
        const double distance = std::sqrt(d.x * d.x + d.y * d.y);
        if (!kept || distance < keptDistance) {
            kept = control;
            keptDistance = distance;
        }
    }
    for (auto& [control, button] : controlButtons) button->setSelected(kept && *kept == control);
    controlHighlighted = kept.has_value();
}

std::optional<DebugMiniMapMenu::Control> DebugMiniMapMenu::findSelectedControl() const {
    for (const auto& [control, button] : controlButtons) {
        // The activity test is repeated here because the view can be reset after the last mouse
        // move, which leaves the recentre button selected although it is no longer active.
        if (button->isSelected() && isControlActive(control)) return control;
    }
    return std::nullopt;
}

void DebugMiniMapMenu::executeControl(Control control) {
    if (control >= PAN_0 && control <= PAN_5) {
        panMap(static_cast<HexCoord2d::HexDirection>(control));
        return;
    }
    switch (control) {
    case HEIGHT_UP: changeViewHeight(1); break;
    case HEIGHT_DOWN: changeViewHeight(-1); break;
    case ZOOM_IN: changeZoom(1); break;
    case ZOOM_OUT: changeZoom(-1); break;
    case RECENTER: resetMapView(); break;
    default: break;
    }
}

void DebugMiniMapMenu::panMap(HexCoord2d::HexDirection direction) {
    const HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(direction);
    const int32_t n = getPanStep();
    // The pan is kept as a column offset from the creature, not as a position, so it needs no
    // update when the zoom changes. Twelve steps in one direction add twelve times that
    // direction's q and r.
    viewOffset = viewOffset + HexCoord2d(step.q * n, step.r * n);
}

void DebugMiniMapMenu::changeViewHeight(int32_t delta) {
    // A range of 64 both ways reaches either end of the view heights from any creature height in
    // 0..63: from z = 63, an offset of -64 gives 63 - 64 + 1 = 0.
    heightOffset = std::clamp(heightOffset + delta, -MAX_HEIGHT_OFFSET, MAX_HEIGHT_OFFSET);
}

void DebugMiniMapMenu::changeZoom(int32_t delta) {
    // Stopping at both ends keeps zoomIndex a valid index, which getMapScale relies on because it
    // reads ZOOM_SCALES unchecked.
    zoomIndex = std::clamp(zoomIndex + delta, 0, static_cast<int32_t>(ZOOM_SCALES.size()) - 1);
}

// The zoom is left as it is. Besides the recentre button, a change of controlled creature and a
// move of the creature to another cell end up here.
void DebugMiniMapMenu::resetMapView() {
    viewOffset = {0, 0};
    heightOffset = 0;
}

// ---- Events.

void DebugMiniMapMenu::processCreatureControlEvent(HexEvent* event) {
    // Control events that are not this client's own must not switch the map to another creature.
    if (!HexCreatureControlManager::isOwnControlEvent(world, event)) return;
    creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    resetMapView();
}

void DebugMiniMapMenu::processScreenWorldPosEvent(HexEvent* event) {
    screenBorder = event->getValue<HexEvent::ScreenBorders>(HexEvent::SCREEN_BORDERS);
}

void DebugMiniMapMenu::processCameraAngleEvent(HexEvent* event) {
    cameraAngle = event->getValue<int32_t>(HexEvent::ANGLE);
}

void DebugMiniMapMenu::processMouseMoveEvent(HexEvent* event) {
    mousePos = {static_cast<double>(event->getValue<int32_t>(HexEvent::POS_X)),
                static_cast<double>(event->getValue<int32_t>(HexEvent::POS_Y))};
    // Subtracting the lower-left corner gives texture pixels, since the texture has the window's
    // size. With centre (900, 500) and size 200 the corner is (800, 400), so a pointer at (850,
    // 420) becomes (50, 20).
    mouseWindowPos = mousePos - (center - size / 2);
    updateControlButtonsSelection();
    if (mouseWindowPos.x > 0 && mouseWindowPos.x < size.x && mouseWindowPos.y > 0 && mouseWindowPos.y < size.y) {
        // The tile under the pointer is not worked out here. It depends on where the creature is
        // drawn, so the next drawing pass finds it and sends the event.
        mouseOnMap = true;
        return;
    }
    const bool wasOnMap = mouseOnMap;
    mouseOnMap = false;
    // The leaving event goes out once, on the change from inside to outside, and not for further
    // moves elsewhere on the screen. mouseTile keeps its last value.
    if (wasOnMap) {
        markerSelected = false;
        EventHandler::addEvent(HexEvent::makeMiniMapPosEvent(false, mouseTile, false, HexCoord(0, 0, 0)));
    }
}

void DebugMiniMapMenu::processInputActionEvent(HexEvent* event) {
    if (!focused) return;
    const auto action = event->getValue<int32_t>(HexEvent::INPUT_ACTION);
    const auto keyAction = event->getValue<int32_t>(HexEvent::KEY_ACTION);
    if (action == HexInputLibrary::SELECT && keyAction == HexInputLibrary::KEY_PRESS) {
        // A press beside the controls stores an empty value, so dragging onto a button and
        // releasing there does nothing.
        pressedControl = findSelectedControl();
    } else if (action == HexInputLibrary::SELECT && keyAction == HexInputLibrary::KEY_RELEASE) {
        const std::optional<Control> now = findSelectedControl();
        if (pressedControl) {
            const Control pressed = *pressedControl;
            // Cleared before acting, so one press leads to at most one action, and a release over
            // a different control cancels it.
            pressedControl.reset();
            if (now && *now == pressed) executeControl(pressed);
        }
    } else if (action == HexInputLibrary::PATH_MOVE && keyAction == HexInputLibrary::KEY_PRESS && mouseOnMap &&
               !controlHighlighted) {
        // mouseTile is the tile found in the last drawing pass. The controls are excluded above
        // because they lie over the map, where a tile is under the pointer as well.
        EventHandler::addEvent(HexEvent::makeCreaturePathMoveRequestEvent(creatureId, mouseTile));
    }
}

// ---- The picture's rules.

int32_t DebugMiniMapMenu::getDrawHeight(HexTerrain* terrain, const HexCoord2d& column, int32_t startHeight) {
    // A result of 0 can also mean that nothing solid was found, so callers read the tile at the
    // returned height again. For example, with open space from 11 down to 6 and solid visible
    // ground at 5, a start at 11 returns 5; if the cell at 11 is outside the terrain, it returns
    // 11 at once.
    if (startHeight < 0) return 0;
    for (int32_t k = startHeight; k >= 0; --k) {
        const HexTile::PropertyRow& row = rowOf(terrain->getTile(HexCoord(column.q, column.r, k)).getTypeByte());
        // A solid visible tile is what is seen. A cell outside the terrain
        // (an undefined type) stops the walk at once: it is drawn with a
        // substitute tile. Open space, invisible or passable, is looked through.
        if (row[HexTile::VISIBLE] == 1 && row[HexTile::PASSABLE_CREATURES] == 0) return k;
        if (row[HexTile::VALID] == 0) return k;
    }
    return 0;
}

uint64_t DebugMiniMapMenu::getOutOfWorldTileRow(int32_t rawViewHeight) {
    HexTileLibrary* tiles = HexTileLibrary::getInstance();
    return rawViewHeight <= DIRT_VIEW_HEIGHT ? tiles->getDirtTileId() : tiles->getOceanTileId();
}

// First finds the seen height, then replaces a cell outside the terrain by dirt or ocean, then
// picks the shade, and last lets the creature's white override it. The order matters: exploration,
// markers and the creature test all use the final height h.
DebugMiniMapMenu::ColumnLook DebugMiniMapMenu::lookAtColumn(HexTerrain* terrain, const HexExploredMap* explored,
                                                            const HexCoord2d& c, int32_t viewHeight,
                                                            int32_t rawViewHeight,
                                                            const std::pair<HexCoord2d, int32_t>& creatureSeen) {
    int32_t h = getDrawHeight(terrain, c, viewHeight);
    uint64_t typeRow = terrain->getTile(HexCoord(c.q, c.r, h)).getTypeByte();
    bool substitute = false;
    bool darkened = false;
    if (rowOf(typeRow)[HexTile::VALID] == 0) {
        // For example, a view height of 50 outside the terrain yields a cell at 31 with ocean in
        // full colour, while a view height of 11 yields a cell at 11 with dirt at half brightness.
        h = std::min(viewHeight, OUT_OF_WORLD_HEIGHT);
        typeRow = getOutOfWorldTileRow(rawViewHeight);
        substitute = true;
        darkened = rawViewHeight <= DIRT_VIEW_HEIGHT;
    }
    const HexCoord cell(c.q, c.r, h);
    const HexTile::PropertyRow& row = rowOf(typeRow);
    Shade shade;
    // Without an explored map nothing counts as explored, so the columns inside the terrain turn
    // black.
    const bool explored_ = explored != nullptr && explored->isExplored(cell);
    if (explored_ && row[HexTile::VISIBLE] == 1) {
        // The type can be walkable while this particular cell is not; such cells are dimmed. A
        // substitute is left out of the question, since its cell has no tile in the terrain.
        if (!substitute && row[HexTile::WALKABLE] == 1 && !terrain->isTileWalkable(cell)) {
            shade = Shade::HALF;
        } else {
            shade = darkened ? Shade::HALF : Shade::FULL;
        }
    } else if (!substitute) {
        shade = Shade::BLACK;
    } else {
        // A substitute gets the same shade whether explored or not, so the land around the terrain
        // is never blacked out.
        shade = darkened ? Shade::HALF : Shade::FULL;
    }
    // The heights must match too. The creature's seen height is walked from its own z and the
    // column's from the view height, so a solid tile above it, or a view lowered beneath its
    // ground, gives a different h and no white point.
    if (c == creatureSeen.first && h == creatureSeen.second) shade = Shade::WHITE;
    return {cell, typeRow, shade};
}

std::array<float, 3> DebugMiniMapMenu::getTerrainColor(uint64_t typeRow) {
    const HexTile::PropertyRow& row = rowOf(typeRow);
    const int32_t typeId = row[HexTile::TYPE_ID];
    // Keyed by type id and not by row: rows that share an id share the colour of whichever was
    // looked up first.
    if (const auto cached = colorCache.find(typeId); cached != colorCache.end()) return cached->second;
    DebugSpriteDrawer* sprite =
        SpriteSheets::getInstance()->getSprite(static_cast<uint64_t>(static_cast<uint32_t>(row[HexTile::GRAPHICS])));
    // Without loaded sheets there is no colour to keep yet.
    if (sprite == nullptr) return {0, 0, 0};
    const std::array<float, 3>& average = sprite->getAverageColor();
    // Components may exceed 1: an average of 0.9 becomes 1.125. The texture clamps it to 1 when
    // drawn, but the half shade is taken from the unclamped value and gives 0.5625.
    const std::array<float, 3> colour{average[0] * 1.25f, average[1] * 1.25f, average[2] * 1.25f};
    colorCache[typeId] = colour;
    return colour;
}

std::array<double, 2> DebugMiniMapMenu::pictureToWorld(HexDraw::vec2d pixel,
                                                       const std::array<double, 2>& centre) const {
    // The picture is the world scaled by s and turned by A about its centre.
    const double s = getMapScale();
    // The halves are cut to whole pixels just as in the glOrtho call of drawMiniMapTerrain;
    // otherwise picking would be off by half a pixel at odd sizes.
    const double px = (pixel.x - static_cast<int32_t>(textureWidth / 2)) / s;
    const double py = (pixel.y - static_cast<int32_t>(textureHeight / 2)) / s;
    const double a = cameraAngle * DEG_TO_RAD;
    // Turns back by the camera angle. At 90 degrees and scale 2 in a 200 px picture, pixel (120,
    // 100) gives px = 10 and py = 0, hence the world point 10 units below the centre in y.
    return {centre[0] + px * std::cos(a) + py * std::sin(a), centre[1] - px * std::sin(a) + py * std::cos(a)};
}

DebugMiniMapMenu::FoundMarker
DebugMiniMapMenu::findSelectedMarker(const std::vector<std::pair<HexCoord, uint64_t>>& markers,
                                     const std::array<double, 2>& worldPoint) const {
    const double s = getMapScale();
    const double a = cameraAngle * DEG_TO_RAD;
    // The box is fixed in screen pixels, so its world size shrinks as the zoom grows: at scale 2
    // the half height is 27 / 2 / 2 = 6.75 world units.
    const double half = MARKER_PIXELS / 2 / s;
    FoundMarker best;
    double bestDistance = 0;
    for (const auto& [cell, type] : markers) {
        const auto xy = HexCoord2d(cell).toXY();
        const double dx = worldPoint[0] - xy[0];
        const double dy = worldPoint[1] - xy[1];
        // Markers are drawn upright on the screen, so the offset is turned into screen axes before
        // it is compared with the box. The distance below needs no turning, as rotation leaves it
        // unchanged.
        const double u = dx * std::cos(a) - dy * std::sin(a);
        const double v = dx * std::sin(a) + dy * std::cos(a);
        double aspect = 1;
        // Only the width follows the sprite's aspect ratio. If no sprite is found, the box stays
        // square.
        if (DebugSpriteDrawer* sprite = SpriteSheets::getInstance()->getSprite(rotatedMarker(type))) {
            aspect = sprite->getAspectRatio();
        }
        if (std::abs(u) > aspect * half || std::abs(v) > half) continue;
        const double distance = dx * dx + dy * dy;
        if (!best.found || distance < bestDistance) {
            best = {true, cell};
            bestDistance = distance;
        }
    }
    return best;
}

const std::vector<HexCoord2d>& DebugMiniMapMenu::getMiniMapArea() {
    const int32_t radius = getViewRadius();
    // The list depends on the radius alone, so it is rebuilt after a change of zoom or window size
    // but not while panning; the offsets are added to the centre column by the caller. The initial
    // radius of -1 forces the first build.
    if (radius != areaRadius) {
        area = HexCoord2d::generateAreaCoords(radius, HexCoord2d(0, 0));
        areaRadius = radius;
    }
    return area;
}

// Runs in every drawing pass that has a world, so the tile also changes when the map slides under
// a resting pointer.
void DebugMiniMapMenu::calculateMouseWorldPos(const std::vector<std::pair<HexCoord, uint64_t>>& markers,
                                              int32_t viewHeight, const std::array<double, 2>& centre) {
    const auto world2d = pictureToWorld(mouseWindowPos, centre);
    mouseWorldPoint = {world2d[0], world2d[1], 0};
    if (!mouseOnMap || world == nullptr) return;
    const HexCoord nearest = HexCoord::fromXYZ({static_cast<float>(world2d[0]), static_cast<float>(world2d[1]), 0.0f});
    const HexCoord2d column(nearest);
    // The plane position gives just the column; its height comes from the same downward walk, with
    // the same view height, as the picture.
    const HexCoord candidate(column.q, column.r, getDrawHeight(world->getTerrain(), column, viewHeight));
    const FoundMarker found = findSelectedMarker(markers, world2d);
    // An event is sent when the tile or the marker differs from the last one stored, not in each
    // frame. When no marker is found, found.cell is (0, 0, 0), and that is stored as well.
    if (found.found != markerSelected || !(found.cell == selectedMarker) || !(candidate == mouseTile)) {
        mouseTile = candidate;
        selectedMarker = found.cell;
        markerSelected = found.found;
        EventHandler::addEvent(HexEvent::makeMiniMapPosEvent(true, mouseTile, markerSelected, selectedMarker));
    }
}

// ---- Drawing.

void DebugMiniMapMenu::ensureFramebuffer() {
    const auto w = static_cast<int32_t>(size.x);
    const auto h = static_cast<int32_t>(size.y);
    // Compares whole pixels, so a change of size below one pixel keeps the texture.
    if (framebuffer != 0 && w == textureWidth && h == textureHeight) return;
    releaseFramebuffer();
    textureWidth = w;
    textureHeight = h;
    glGenFramebuffers(1, &framebuffer);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The recorded size may be 0, but the texture gets at least 1 x 1 so that it can be attached.
    // No pixels are supplied; the pass clears it before drawing.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, std::max(w, 1), std::max(h, 1), 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps, and none are made here, so without this line
    // the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void DebugMiniMapMenu::releaseFramebuffer() {
    // GL names belong to a context; without one current there is nothing to call.
    if (glfwGetCurrentContext() == nullptr) {
        framebuffer = 0;
        texture = 0;
        return;
    }
    if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
    if (texture != 0) glDeleteTextures(1, &texture);
    framebuffer = 0;
    texture = 0;
}

void DebugMiniMapMenu::drawMiniMapTerrain() {
    if (world == nullptr) return;
    ensureFramebuffer();
    const int32_t w = textureWidth;
    const int32_t h = textureHeight;
    const double s = getMapScale();
    // Saved by hand because the attribute push below covers the enable flags and not the clear
    // colour.
    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    // The frame may itself be drawn into a framebuffer; it gets it back.
    GLint previousFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one texture pixel with the origin in the middle, so the scale s set later means
    // pixels per world unit.
    glOrtho(-(w / 2), w / 2, -(h / 2), h / 2, -200, 200);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_MODELVIEW);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    HexTerrain* terrain = world->getTerrain();
    HexCreature* creature = world->getCreature(creatureId);
    const HexCoord p = creature->getPos();
    if (!(p == lastCreaturePos)) {
        // Stored before the centre is computed, so the pass in which the creature enters another
        // cell already shows the view reset to it.
        lastCreaturePos = p;
        resetMapView();
    }
    // The centre follows the interpolated position, so the map glides between cells, while the
    // columns to draw are chosen around the creature's actual cell.
    const WorldPoint drawn = HexDrawInterpolator::calculateCreatureInterpPos(terrain, creature, p);
    const auto offsetXY = viewOffset.toXY();
    const std::array<double, 2> centre{drawn.x + offsetXY[0], drawn.y + offsetXY[1]};
    glLoadIdentity();
    // GL applies these to a point in reverse order: move the centre to the origin, turn, then
    // scale. pictureToWorld is the exact inverse.
    glScaled(s, s, s);
    glRotated(cameraAngle, 0, 0, 1);
    // Heights play no part in a picture from straight above; the points
    // stay on level 0 so that no height leaves the depth range.
    glTranslated(-centre[0], -centre[1], 0);

    const HexCoord2d centreColumn = HexCoord2d(p) + viewOffset;
    const int32_t rawViewHeight = p.z + heightOffset + 1;
    const int32_t viewHeight = std::clamp(rawViewHeight, 0, MAX_VIEW_HEIGHT);
    // Walked from the creature's own height and not from the view height, so that lookAtColumn can
    // tell whether something hides it.
    const std::pair<HexCoord2d, int32_t> creatureSeen{HexCoord2d(p), getDrawHeight(terrain, HexCoord2d(p), p.z)};
    const HexExploredMap* explored = world->getExploredMap();
    const HexMinimapMarkerManager* markerManager = world->getMinimapMarkerManager();
    frameMarkers.clear();

    // A point as wide as the scale covers about one world unit: 2 px at scale 2.
    glPointSize(static_cast<float>(s));
    // GL accepts little more than vertex and colour calls until glEnd, so nothing called in this
    // loop may bind textures or change other state.
    glBegin(GL_POINTS);
    for (const HexCoord2d& offset : getMiniMapArea()) {
        const HexCoord2d c = centreColumn + offset;
        const ColumnLook look = lookAtColumn(terrain, explored, c, viewHeight, rawViewHeight, creatureSeen);
        if (markerManager != nullptr) {
            // Asked for the seen cell, so a marker on a hidden level of the column is not shown.
            // Zero means no marker.
            if (const uint64_t marker = markerManager->getMarker(look.cell); marker != 0) {
                frameMarkers.emplace_back(look.cell, marker);
            }
        }
        std::array<float, 3> colour{0, 0, 0};
        if (look.shade == Shade::WHITE) {
            colour = {1, 1, 1};
        } else if (look.shade != Shade::BLACK) {
            colour = getTerrainColor(look.typeRow);
            if (look.shade == Shade::HALF) colour = {colour[0] / 2, colour[1] / 2, colour[2] / 2};
        }
        glColor3f(colour[0], colour[1], colour[2]);
        const auto xy = c.toXY();
        glVertex2f(xy[0], xy[1]);
    }
    glEnd();
    glPointSize(1);

    // Must come after the loop, which completes frameMarkers, and before the markers are drawn, so
    // that the highlight belongs to this frame.
    calculateMouseWorldPos(frameMarkers, viewHeight, centre);

    SpriteSheets* sprites = SpriteSheets::getInstance();
    for (const auto& [cell, type] : frameMarkers) {
        DebugSpriteDrawer* sprite = sprites->getSprite(rotatedMarker(type));
        if (sprite == nullptr) continue;
        const auto xy = HexCoord2d(cell).toXY();
        glPushMatrix();
        glTranslated(xy[0], xy[1], 0);
        // Undoes the camera turn about the marker's own point to keep it upright. The size divided
        // by s cancels the scale and leaves 27 px on screen.
        glRotated(-cameraAngle, 0, 0, 1);
        sprite->draw2d(markerSelected && cell == selectedMarker ? 1 : 0, 0, MARKER_PIXELS / s);
        glPopMatrix();
    }
    drawScreenBorder();

    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    // The projection matrix and the viewport were replaced without being saved, so this call is
    // what brings back the interface's own.
    interface->set2dMode();
    glPopMatrix();
    glPopAttrib();
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
}

// The corners are world coordinates, so this must run while the map's transform is still in place.
// Their third component is not used.
void DebugMiniMapMenu::drawScreenBorder() {
    glLineWidth(1);
    glColor3f(1, 1, 1);
    glBegin(GL_LINE_LOOP);
    for (const auto& corner : screenBorder) glVertex2f(corner[0], corner[1]);
    glEnd();
}

void DebugMiniMapMenu::drawMenuContent() {
    // Comes first because it fills the texture drawn below and binds another framebuffer while
    // doing so.
    drawMiniMapTerrain();
    const double halfW = size.x / 2;
    const double halfH = size.y / 2;
    glPushMatrix();
    glTranslated(center.x, center.y, 0);
    glScaled(halfW, halfH, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    // With the default texture environment the texture is multiplied by the current colour, so
    // white leaves the picture as it is.
    glColor4f(1, 1, 1, 1);
    glBegin(GL_TRIANGLE_FAN);
    glTexCoord2d(0.5, 0.5);
    glVertex2d(0, 0);
    for (const HexDraw::vec2d& point : HexDraw::HEX_POINTS) {
        // Maps the range -1..1 of the hexagon's points to 0..1 of the texture, so the corners of
        // the square picture are cut off. Neither the fan nor the line strip closes itself; both
        // rely on HEX_POINTS ending where it began.
        glTexCoord2d((point.x + 1) / 2, (point.y + 1) / 2);
        glVertex2d(point.x, point.y);
    }
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(3);
    glColor3f(OUTLINE_GREY, OUTLINE_GREY, OUTLINE_GREY);
    glBegin(GL_LINE_STRIP);
    for (const HexDraw::vec2d& point : HexDraw::HEX_POINTS) glVertex2d(point.x, point.y);
    glEnd();
    glLineWidth(1);
    glPopMatrix();
    drawControlButtons();
    drawViewHeightText();
}

void DebugMiniMapMenu::drawControlButtons() {
    // The camera may have turned since the last mouse move, so the places are computed again.
    placeControlButtons();
    for (auto& [control, button] : controlButtons) {
        if (isControlActive(control)) button->draw();
    }
}

void DebugMiniMapMenu::drawViewHeightText() {
    if (heightOffset == 0) return;
    // A negative number brings its own minus sign, hence "h+3" but "h-2". The text is the offset
    // from the creature's height, not the height itself.
    std::string text = heightOffset > 0 ? "h+" : "h";
    text += std::to_string(heightOffset);
    glPushMatrix();
    glTranslated(center.x + 0.45 * size.x, center.y - 0.36 * size.y, 0);
    glScaled(0.6, 0.6, 1);
    DebugTextDrawer::drawOutlinedText2d(text, {0, 0}, 0, {BUTTON_COLOR[0], BUTTON_COLOR[1], BUTTON_COLOR[2]},
                                        DebugTextDrawer::CENTER);
    glPopMatrix();
}

void DebugMiniMapMenu::drawArrowShape(double scale, double angle, const std::array<float, 3>& colour) {
    glPushMatrix();
    // An angle of 90 leaves the triangle unturned, which is how the height button asks for an
    // arrow pointing up. The caller must have moved the origin to the button already.
    glRotated(angle - 90, 0, 0, 1);
    glScaled(scale, scale, 1);
    glColor3f(colour[0], colour[1], colour[2]);
    glBegin(GL_TRIANGLE_FAN);
    for (const HexDraw::vec2d& point : HexDraw::TRIANGLE_POINTS) glVertex2d(point.x, point.y);
    glEnd();
    glLineWidth(2);
    glColor3f(OUTLINE_GREY, OUTLINE_GREY, OUTLINE_GREY);
    glBegin(GL_LINE_STRIP);
    for (const HexDraw::vec2d& point : HexDraw::TRIANGLE_POINTS) glVertex2d(point.x, point.y);
    glEnd();
    glLineWidth(1);
    glPopMatrix();
}

void DebugMiniMapMenu::drawPanButton(DebugButton* button, HexCoord2d::HexDirection direction) {
    glPushMatrix();
    glTranslated(button->getPos().x, button->getPos().y, 0);
    // The screen angle is in radians and glRotated takes degrees. A button size of 18 gives a
    // scale of 9.
    drawArrowShape(0.5 * button->getSize().x, getControlScreenAngle(direction) / DEG_TO_RAD,
                   button->isSelected() ? BUTTON_SELECTED_COLOR : BUTTON_COLOR);
    glPopMatrix();
}

void DebugMiniMapMenu::drawHeightButton(DebugButton* button, bool up) {
    const std::array<float, 3>& colour = button->isSelected() ? BUTTON_SELECTED_COLOR : BUTTON_COLOR;
    const HexDraw::vec2d buttonSize = button->getSize();
    glPushMatrix();
    glTranslated(button->getPos().x, button->getPos().y, 0);
    drawArrowShape(0.4 * buttonSize.x, up ? 90 : -90, colour);
    // The bar lies on the side away from the arrow's tip. For a 20 px button pointing up it is at
    // y = -10 and runs from -8 to 8, as wide as the arrow's scale of 8 on both sides.
    const double y = up ? -buttonSize.y / 2 : buttonSize.y / 2;
    glLineWidth(2);
    glColor3f(colour[0], colour[1], colour[2]);
    glBegin(GL_LINES);
    glVertex2d(-0.4 * buttonSize.x, y);
    glVertex2d(0.4 * buttonSize.x, y);
    glEnd();
    glLineWidth(1);
    glPopMatrix();
}

void DebugMiniMapMenu::drawLabelButton(DebugButton* button, const std::string& text) {
    const std::array<float, 3>& colour = button->isSelected() ? BUTTON_SELECTED_COLOR : BUTTON_COLOR;
    DebugTextDrawer::drawOutlinedText2d(
        text, {static_cast<float>(button->getPos().x), static_cast<float>(button->getPos().y)}, 0,
        {colour[0], colour[1], colour[2]}, DebugTextDrawer::CENTER);
}

void DebugMiniMapMenu::drawRecenterButton(DebugButton* button) {
    const std::array<float, 3>& colour = button->isSelected() ? BUTTON_SELECTED_COLOR : BUTTON_COLOR;
    glPushMatrix();
    glTranslated(button->getPos().x, button->getPos().y, 0);
    glScaled(button->getSize().x, button->getSize().y, 1);
    // The wide dark line goes first and the narrower coloured one over it, which leaves a dark rim
    // of about 1 px on both sides.
    for (int pass = 0; pass < 2; ++pass) {
        glLineWidth(pass == 0 ? 4.0f : 2.0f);
        if (pass == 0) {
            glColor3f(OUTLINE_GREY, OUTLINE_GREY, OUTLINE_GREY);
        } else {
            glColor3f(colour[0], colour[1], colour[2]);
        }
        glBegin(GL_LINE_STRIP);
        for (const HexDraw::vec2d& point : HexDraw::HEX_POINTS) glVertex2d(point.x, point.y);
        glEnd();
    }
    glLineWidth(1);
    glPopMatrix();
}
