// The renderer of the world window. Once per frame it clears the window,
// places the camera over the creature this process controls (or over a free
// camera point), lights the scene, decides how high the world is drawn, asks
// the view model for the ordered draw list of the visible cells, draws it
// (tiles, walls and roofs, sprites, items, creatures with their marks, life
// bars and names, visual effects), finds the cell, face and point under the
// mouse, reports the world area under the window corners and the creatures
// it drew, and lets the interface draw its windows over the world. Without
// a world or a controlled creature it draws the title background instead.
//
// It owns the one DebugInterface and the isometric mapping every drawing
// step uses (IsoCamera). Of the world's state it changes only the explored
// map: with the follow camera, every cell it draws is marked explored. The
// rest of the world it reads through its getters, and it talks to the rest of
// the program by events. It reads
// ROTATE_CAMERA_EVENT, SET_CAMERA_MODE_EVENT, SET_DRAW_HEIGHT_OVERRIDE_EVENT,
// CREATURE_SELECTED_EVENT, TARGET_SET_EVENT and MOUSE_MOVE_EVENT, and posts
// MOUSE_WORLD_MOVE_EVENT, SCREEN_WORLD_POS_EVENT and VISIBLE_CREATURES_EVENT.
//
// Every drawing operation leaves the matrices and the stencil as it found
// them. While the draw list is drawn, the sprites go through the sprite
// batch (SpriteBatch), which draws runs of one sheet at once in list order;
// whatever else draws in between lets the batch draw what waits first. Threads: main thread only, with the window's GL context current.
#pragma once

#include "CommandLineOptions.h"
#include "geometry/HexCoord.h"
#include "geometry/HexFace.h"
#include "graphics/drawing/HexDraw.h"
#include "graphics/drawing/SpriteBatch.h"
#include "graphics/renderer/IsoCamera.h"
#include "graphics/view/HexDrawVisibilityCalculator.h"
#include "terrain/HexDetachedTile.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class DebugInterface;
class EventSubscription;
class HexCreature;
class HexEvent;
class HexItem;
class HexTerrain;
class HexTile;
class HexVisualEffectManager;
class HexWorld;
class WindowHandler;

class DebugDraw {
public:
    enum CameraMode : int32_t {
        FOLLOW_CAMERA = 0, // over the controlled creature
        FREE_CAMERA = 1,   // over cameraPos
    };

    // Subscribes, takes the window's resize callback (when a window is
    // given) and builds the interface with the command line.
    DebugDraw(int argc, char** argv, int width, int height, WindowHandler* window);
    virtual ~DebugDraw();
    DebugDraw(const DebugDraw&) = delete;
    DebugDraw& operator=(const DebugDraw&) = delete;

    // One frame. The effect manager must not be null while a creature is controlled.
    void draw(const HexVisualEffectManager* effects);
    void setWorld(HexWorld* world);
    // The window's resize callback: stores the sizes and resizes the interface.
    void resizeWindow(int windowWidth, int windowHeight, int framebufferWidth, int framebufferHeight);

    float getCameraAngle() const { return camera.angle; }
    const IsoCamera& getCamera() const { return camera; }
    DebugInterface* getInterface() const { return debugInterface.get(); }
    // Multiplies the current matrix by a translation to the isometric
    // position of the world offset.
    void translateIso(float x, float y, float z) const;
    HexDraw::vec2d toIsoXY(const HexDraw::vec2d& ground) const { return camera.toIsoXY(ground); }
    HexDraw::vec2d toIsoXYZ(const HexDraw::vec3d& point) const { return camera.toIsoXYZ(point); }
    HexDraw::vec2d fromIsoXY(const HexDraw::vec2d& screen) const { return camera.fromIsoXY(screen); }
    HexDraw::vec2d fromIsoXYZ(const HexDraw::vec2d& screen, float z) const { return camera.fromIsoXYZ(screen, z); }

    // How the world's sprites are drawn from the next frame on.
    void setDrawPath(SpriteDrawPath path) { drawPath = path; }

    // The projection and fixed-function state of the world.
    void set2dMode();

    // What the last frame found and set (for the interface and tests).
    const HexCoord& getMouseCell() const { return mouseCell; }
    HexFace::Face getMouseFace() const { return mouseFace; }
    const std::array<float, 3>& getMouseWorldPos() const { return mouseWorldPos; }
    const std::set<uint64_t>& getVisibleCreatures() const { return visibleCreatures; }
    // The binds, draw calls and quads of the world's sprite batch in the last frame.
    const SpriteBatch::Counts& getSpriteBatchCounts() const { return spriteBatch.getCounts(); }
    int getDrawHeight() const { return drawHeight; }
    const HexCoord& getDrawCentre() const { return drawCentre; }
    uint64_t getSelectedCreatureId() const { return selectedCreatureId; }
    uint64_t getTargetId() const { return targetId; }

    // The frame's steps.
    void setWorldDrawCamera();
    void updateCamera();
    void setLights();
    void sendVisibleCreaturesEvent();
    void calculateViewBorders(const HexCoord& centre);
    void printDrawOrder(const std::vector<HexDrawVisibilityCalculator::DrawInfo>& list, const HexCreature* creature);

    // Tiles.
    void drawTerrain(HexTerrain* terrain, const HexVisualEffectManager* effects, int height,
                     const std::vector<HexDrawVisibilityCalculator::DrawInfo>& list);
    void drawTile(const HexTile& tile, const HexCoord& cell, int height);
    void drawFullTile(const HexTile& tile, const HexCoord& cell, int height);
    void drawHexagon(uint64_t spriteId, unsigned column, const HexCoord& cell);
    void drawTileBorders(const HexTile& tile, const HexCoord& cell, int height);
    void drawSpriteTile(const HexTile& tile, uint64_t spriteId, const HexCoord& cell, const HexCoord& source,
                        int32_t maskType);
    void drawTileSprite(uint64_t spriteId, int facing, const HexCoord& cell, const HexCoord& source, int32_t maskType);
    void drawMouseHighlight(const HexCoord& cell);
    void beginTileMask(const HexCoord& cell, int32_t maskType);
    void endTileMask(const HexCoord& cell, int32_t maskType);
    void drawTitleBackground();

    // Walls and roofs.
    void drawWallTile(const HexTile& tile, uint64_t spriteId, const HexCoord& cell);
    void drawRoofTile(const HexTile& tile, uint64_t spriteId, const HexCoord& cell);

    // Creatures, items and effects.
    void drawCreature(const HexCreature* creature, const HexCoord& cell, const HexCoord& source, int32_t maskType);
    void drawLifeBar(float fraction);
    void drawItem(const HexItem* item, const HexCoord& cell, const HexCoord& source, int32_t maskType);
    void drawEffects(const HexVisualEffectManager* effects, const HexCoord& cell, const HexCoord& source,
                     int32_t maskType, int height);

    // The mouse: the cell, face and point under it; posts them on a hit.
    // Keeps the frame's matrices, so that a later pointer move is picked
    // against the picture on the screen at once (pickUnderPointer).
    void calculateMouseWorldPos(int height);
    // The march of the mouse ray through the frame last drawn.
    void pickUnderPointer();

    void processCameraEvent(HexEvent* event);
    void processSetCameraModeEvent(HexEvent* event);
    void processSetDrawHeightOverrideEvent(HexEvent* event);
    void processCreatureSelectedEvent(HexEvent* event);
    void processTargetSetEvent(HexEvent* event);
    void processMouseMoveEvent(HexEvent* event);

private:
    void initializeTiles();
    // The matrices and viewport the frame drew with, for the mouse ray.
    void readMatrices(std::array<double, 16>& modelView, std::array<double, 16>& projection,
                      std::array<int, 4>& viewport) const;
    // The wall and outline sheets of a wall-like tile at its floor, with
    // the frame and connections of its masks.
    void drawWallImage(uint64_t spriteId, const HexCoord& cell, uint32_t frame, uint32_t connections);

    HexWorld* world = nullptr; // not owned; null until setWorld
    int windowWidth = 0;       // window size in screen units
    int windowHeight = 0;
    int framebufferWidth = 0; // drawable size in pixels
    int framebufferHeight = 0;
    IsoCamera camera; // the angle and what derives from it
    int32_t cameraMode = FOLLOW_CAMERA;
    bool drawHeightOverride = false;      // the draw height is set by hand
    int32_t drawHeightOverrideLevels = 0; // levels above the controlled creature
    std::array<double, 3> cameraPos{};    // world point of the free camera
    HexCoord drawCentre;                  // the cell the draw list is built around
    int drawHeight = 0;                   // the draw height of the last frame
    int32_t mouseX = 0;                   // last mouse position, window units, y upwards
    int32_t mouseY = 0;
    HexCoord mouseCell;                   // the cell under the mouse
    std::array<float, 3> mouseWorldPos{}; // the world point under the mouse
    HexFace::Face mouseFace = HexFace::FACE_TOP;
    // The last frame that showed the world, as the mouse ray needs it.
    struct PickFrame {
        bool valid = false; // false until a frame shows the world, and on the title screen
        int height = 0;     // its draw height
        IsoCamera camera;   // its camera: a turn takes effect with the next frame
        std::array<double, 16> modelView{};
        std::array<double, 16> projection{};
        std::array<int, 4> viewport{};
    };
    PickFrame pickFrame;
    uint32_t tick = 0;           // simulation tick of the frame
    float fractionalTick = 0.0f; // fraction of it elapsed
    std::unique_ptr<DebugInterface> debugInterface;
    uint64_t controlledCreatureId = 0;                               // refreshed every frame
    uint64_t selectedCreatureId = 0;                                 // from CREATURE_SELECTED_EVENT
    uint64_t targetId = 0;                                           // the controlled creature's target
    std::set<uint64_t> visibleCreatures;                             // drawn in the current frame
    HexDetachedTile oceanTile;                                       // drawn for undefined tiles at levels 29..31
    HexDetachedTile dirtTile;                                        // drawn for undefined tiles up to level 28
    HexDetachedTile markerTile;                                      // drawn on the path finder's waypoints
    std::set<std::pair<std::string, unsigned>> reportedWallFailures; // sheet path, connection set
    SpriteBatch spriteBatch; // the world's upright sprites, drawn in runs of one texture
    SpriteDrawPath drawPath = SpriteDrawPath::BATCHED;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
