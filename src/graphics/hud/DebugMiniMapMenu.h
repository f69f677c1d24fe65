// The minimap ("Map"): the columns around the controlled creature seen from
// straight above, turned with the camera, as a hexagon-shaped picture in a
// 200 x 200 window. One point per column within the view radius, coloured by
// the tile seen at the top of the column below the view height; unexplored
// columns are black, columns outside the terrain show dirt or ocean; the
// creature's own point is white where nothing hides it. Over the picture: the
// player's minimap markers (27 px whatever the zoom) and the outline of what
// the main view shows.
//
// Its controls: six arrows that pan the map by a third of the view, "+" and
// "-" (zoom), two buttons that raise and lower the view height, and a small
// hexagon in the middle that puts the view back on the creature (shown only
// while the view is off centre). A control acts on a SELECT release over the
// control the press was made on. PATH_MOVE over the map (and over no
// control) asks the server to walk the creature to the pointed tile. While
// the pointer moves over the map the window reports the tile and marker under
// it (MINI_MAP_POS_EVENT) for the action menu.
//
// The picture is drawn every frame into a framebuffer texture of the window's
// size, made at the first draw after each setBorders. What is computed
// (view quantities, the seen height of a column, the look of a column, the
// controls' places, the marker under the pointer) is kept apart from the
// drawing and needs no window.
//
// Main thread only; drawing needs the GL context current, and the
// framebuffer and texture are released only while a context is current. The
// pass leaves the GL state as it found it, the bound framebuffer included.
#pragma once

#include "geometry/HexCoord.h"
#include "graphics/interface/DebugButton.h"
#include "graphics/interface/DebugMovableMenu.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class EventSubscription;
class HexEvent;
class HexExploredMap;
class HexTerrain;

class DebugMiniMapMenu : public DebugMovableMenu {
public:
    // The eleven controls; 0..5 pan in the column direction of the same value.
    enum Control : int32_t {
        PAN_0 = 0,
        PAN_1 = 1,
        PAN_2 = 2,
        PAN_3 = 3,
        PAN_4 = 4,
        PAN_5 = 5,
        HEIGHT_UP = 6,
        HEIGHT_DOWN = 7,
        ZOOM_IN = 8,
        ZOOM_OUT = 9,
        RECENTER = 10,
        CONTROL_COUNT = 11,
    };

    static constexpr std::array<double, 6> ZOOM_SCALES = {1.0, 1.5, 2.0, 3.0, 4.0, 6.0}; // px per world unit
    static constexpr int32_t MAX_HEIGHT_OFFSET = 64;
    static constexpr int32_t MAX_VIEW_HEIGHT = 63;
    static constexpr std::array<float, 3> BUTTON_COLOR = {0.85f, 0.85f, 0.85f};
    static constexpr std::array<float, 3> BUTTON_SELECTED_COLOR = {0.718f, 0.255f, 0.055f};
    static constexpr float OUTLINE_GREY = 14.0f / 255.0f;
    static constexpr double MARKER_PIXELS = 27; // on-screen size of a marker

    // The sprite to draw for a marker type at the camera angle: markers of a
    // rotating group turn with the camera, as the world's marker manager says.
    uint64_t rotatedMarker(uint64_t markerType) const;

    // How a column is drawn: its seen cell, the tile type whose colour it
    // takes, and the shade of that colour.
    enum class Shade { BLACK, FULL, HALF, WHITE };
    struct ColumnLook {
        HexCoord cell;     // the column at its seen height
        uint64_t typeRow;  // row of the type table whose colour is used
        Shade shade;
    };

    DebugMiniMapMenu(HexWorld* world, DebugInterface* interface, uint64_t creatureId);
    ~DebugMiniMapMenu() override;

    // Keeps the area; the framebuffer follows the new size at the next draw.
    void setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) override;
    void setBorders(HexDraw::vec2d center, HexDraw::vec2d size) override;
    HexDraw::vec2d getDefaultSize() override { return {200, 200}; }
    void drawMenuContent() override;
    std::string getName() override { return "Map"; }
    std::string getDescription() override;
    bool hasSelection() const override { return markerSelected || controlHighlighted; }
    // No skin and no top bar: the picture is the window.
    void drawBackground() override {}
    void drawTopBar() override {}

    // ---- View quantities (window size and zoom).
    double getMapScale() const { return ZOOM_SCALES[static_cast<size_t>(zoomIndex)]; }
    int32_t getBaseCount() const;
    int32_t getViewRadius() const { return getBaseCount() + 3; }
    int32_t getPanStep() const;
    // The creature's height z + height offset + 1, within 0..63.
    int32_t getViewHeight(int32_t z) const;
    bool isViewCentered() const { return viewOffset.q == 0 && viewOffset.r == 0 && heightOffset == 0; }
    bool isControlActive(Control control) const { return control != RECENTER || !isViewCentered(); }

    // ---- Controls.
    void executeControl(Control control);
    void panMap(HexCoord2d::HexDirection direction);
    void changeViewHeight(int32_t delta);
    void changeZoom(int32_t delta);
    void resetMapView();
    // Puts every control at its place for the current area and camera angle.
    void placeControlButtons();
    // Highlights the one control nearest the pointer among those under it.
    void updateControlButtonsSelection();
    // The highlighted control, if any.
    std::optional<Control> findSelectedControl() const;
    const DebugButton& getControlButton(Control control) const { return *controlButtons.at(control); }

    // ---- The picture's rules.
    // The height at which a column is seen from a start height: the first
    // solid visible tile walking down, or at once on a cell outside the terrain.
    static int32_t getDrawHeight(HexTerrain* terrain, const HexCoord2d& column, int32_t startHeight);
    // How column c is drawn for the view heights; creatureSeen is the
    // creature's column and its own seen height.
    ColumnLook lookAtColumn(HexTerrain* terrain, const HexExploredMap* explored, const HexCoord2d& c,
                            int32_t viewHeight, int32_t rawViewHeight,
                            const std::pair<HexCoord2d, int32_t>& creatureSeen);
    // Dirt for a raw view height of 28 or less, else ocean.
    uint64_t getOutOfWorldTileRow(int32_t rawViewHeight);
    // The map colour of a tile type: its sprite's average colour × 1.25, cached.
    std::array<float, 3> getTerrainColor(uint64_t typeRow);
    // The world point (x, y) under a pixel of the picture (from its lower-left
    // corner), for the map centred on centre at the current zoom and angle.
    std::array<double, 2> pictureToWorld(HexDraw::vec2d pixel, const std::array<double, 2>& centre) const;
    // The marker whose 27 px box holds the world point, nearest first.
    struct FoundMarker {
        bool found = false;
        HexCoord cell{0, 0, 0};
    };
    FoundMarker findSelectedMarker(const std::vector<std::pair<HexCoord, uint64_t>>& markers,
                                   const std::array<double, 2>& worldPoint) const;

    // ---- State.
    uint64_t getCreatureId() const { return creatureId; }
    int32_t getZoomIndex() const { return zoomIndex; }
    HexCoord2d getViewOffset() const { return viewOffset; }
    int32_t getHeightOffset() const { return heightOffset; }
    int32_t getCameraAngle() const { return cameraAngle; }
    bool isMouseOnMap() const { return mouseOnMap; }
    bool isMarkerSelected() const { return markerSelected; }
    HexCoord getMouseTile() const { return mouseTile; }
    HexCoord getSelectedMarker() const { return selectedMarker; }
    bool isControlHighlighted() const { return controlHighlighted; }
    uint32_t getTexture() const { return texture; }

    void processCreatureControlEvent(HexEvent* event);
    void processScreenWorldPosEvent(HexEvent* event);
    void processCameraAngleEvent(HexEvent* event);
    void processMouseMoveEvent(HexEvent* event);
    void processInputActionEvent(HexEvent* event);

    // The rendering pass: the picture into the texture, markers, outline, and
    // the tile and marker under the pointer. Restores the interface's 2D mode.
    void drawMiniMapTerrain();

private:
    void createControlButtons();
    const std::vector<HexCoord2d>& getMiniMapArea();
    void ensureFramebuffer();
    void releaseFramebuffer();
    void calculateMouseWorldPos(const std::vector<std::pair<HexCoord, uint64_t>>& markers, int32_t viewHeight,
                                const std::array<double, 2>& centre);
    void drawScreenBorder();
    void drawControlButtons();
    void drawViewHeightText();
    void drawArrowShape(double scale, double angle, const std::array<float, 3>& colour);
    void drawPanButton(DebugButton* button, HexCoord2d::HexDirection direction);
    void drawHeightButton(DebugButton* button, bool up);
    void drawLabelButton(DebugButton* button, const std::string& text);
    void drawRecenterButton(DebugButton* button);
    double getControlScreenAngle(HexCoord2d::HexDirection direction) const;

    uint64_t creatureId;
    uint32_t framebuffer = 0; // GL names; 0 until the first draw
    uint32_t texture = 0;
    int32_t textureWidth = 0; // px of the texture made
    int32_t textureHeight = 0;
    int32_t cameraAngle = 60; // degrees
    std::array<std::array<float, 3>, 4> screenBorder{}; // world corners of the main view
    HexDraw::vec2d mousePos{0, 0};       // interface px
    HexDraw::vec2d mouseWindowPos{0, 0}; // px from the window's lower-left corner
    std::array<double, 3> mouseWorldPoint{0, 0, 0};
    HexCoord mouseTile{0, 0, 0};
    bool mouseOnMap = false;
    bool markerSelected = false;
    HexCoord selectedMarker{0, 0, 0};
    int32_t zoomIndex = 2;
    HexCoord2d viewOffset{0, 0};  // columns the map is panned from the creature's
    int32_t heightOffset = 0;     // -64..64
    HexCoord lastCreaturePos{0, 0, 0};
    bool controlHighlighted = false;
    std::optional<Control> pressedControl; // under the pointer when SELECT went down
    int32_t areaRadius = -1;               // radius the area list was made for
    std::vector<HexCoord2d> area;          // offsets within the view radius
    std::map<Control, std::unique_ptr<DebugButton>> controlButtons;
    std::map<int32_t, std::array<float, 3>> colorCache; // type id -> map colour
    std::vector<std::pair<HexCoord, uint64_t>> frameMarkers; // reused every pass
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
