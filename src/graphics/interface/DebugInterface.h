// The interface manager: owns the windows of a running game in one ordered
// list, settles which window has the pointer, draws them over the world in 2D
// pixel space, drops the windows that ask to close, places new windows, lays
// the windows out again when the screen size changes and rebuilds the list
// when the world changes.
//
// The list order is the focus order: index 0 is the front, asked first for
// the focus and drawn last, on top. The manager subscribes to pointer
// movement in its constructor, before any window exists, so for each
// movement the focus is settled before any window's own handler runs.
//
// The renderer owns the one instance. Main thread only; draw needs the GL
// context current.
#pragma once

#include "graphics/drawing/HexDraw.h"
#include "graphics/interface/DebugInterfaceMenuI.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DebugCreatureSetupMenu;
class EventSubscription;
class TitleMenu;
class HexEvent;
class HexWorld;

class DebugInterface {
public:
    // The world arrives through setWorld, whatever is passed here.
    DebugInterface(int argc, char** argv, HexWorld* world);
    virtual ~DebugInterface();

    DebugInterface(const DebugInterface&) = delete;
    DebugInterface& operator=(const DebugInterface&) = delete;

    // Stores the window and framebuffer sizes and lays the windows out for
    // them: the layout's windows that exist already are kept, with all they
    // hold, and moved to their places on the new screen; every other window
    // stays as it was, behind them. The first layout of a world makes every
    // kind; a later one (a resize) makes none that the list lacks, since the
    // player closed it.
    void setSize(uint32_t width, uint32_t height, uint32_t viewportWidth, uint32_t viewportHeight);
    // Stores the world, destroys every window of the list and builds the
    // layout anew for it (setSize with the stored sizes).
    void setWorld(HexWorld* world);
    // While setSize lays the windows out: the first kept window that isKind
    // accepts, taken out of the kept ones; null when there is none.
    std::unique_ptr<DebugInterfaceMenuI> takeKeptWindow(const std::function<bool(const DebugInterfaceMenuI*)>& isKind);
    // While setSize lays the windows out: true when the list held a layout of
    // this world already (a resize), false for the first layout of a world.
    bool isLayingOutAgain() const { return layingOutAgain; }
    HexWorld* getWorld() const { return world; }

    // (width, height) of interface space; its width is the base of every skin texel.
    HexDraw::vec2d getSize() const { return {static_cast<double>(width), static_cast<double>(height)}; }
    std::vector<std::unique_ptr<DebugInterfaceMenuI>>& getMenus() { return menus; }
    uint64_t getControlledCreatureId() const { return controlledCreatureId; }
    bool isMouseOverMenu() const { return mouseOverMenu; }
    HexDraw::vec2d getMousePos() const { return mousePos; }

    // Orthographic projection over interface space, viewport on the
    // framebuffer, blending and line smoothing on, depth test, alpha test and
    // lighting off. Leaves the model-view matrix as it was.
    void set2dMode();
    // Once per frame after the world: drops the windows that asked to close,
    // draws the list back to front (only while a creature is controlled),
    // the windows that draw under windows first, then the title and
    // character creation windows.
    void draw();
    // The first step of draw: destroys every window of the list that asks to close.
    void removeClosedMenus();

    // Every window of the list that counts for placement, front to back, with all its areas.
    std::vector<DebugInterfaceMenuI::Area> collectOccupiedAreas() const;
    // A centre docked at the screen edge nearest free; when none is free, a
    // place whose title bar is on the screen and clear of every window.
    HexDraw::vec2d findNewMenuPosition(HexDraw::vec2d size) const;
    // A centre docked beside a window or edge nearest the pointer; when none
    // is free, a place whose title bar is on the screen and clear of every window.
    HexDraw::vec2d findNewMenuPositionNearMouse(HexDraw::vec2d size) const;

    void processCreatureControlEvent(HexEvent* event);
    void processMouseMoveEvent(HexEvent* event);

    // The world side's hold on the title screen: its state (a
    // TitleMenu::TitleMenuState), the progress of a starting world and the
    // reason a start failed, passed on unchanged. Nothing before the first
    // setSize.
    void setTitleMenuState(int32_t state);
    void setTitleMenuLoadingProgress(double fraction, const std::string& text);
    void setTitleMenuFailureMessage(const std::string& text);
    TitleMenu* getTitleMenu() const { return titleMenu.get(); }
    DebugCreatureSetupMenu* getCreatureSetupMenu() const { return creatureSetupMenu.get(); }

protected:
    // Builds the windows of the interface layout into the emptied list; the
    // title and character creation windows are given their areas here too.
    virtual void buildLayout();

    int argc;    // command line, handed on to the title and character creation windows
    char** argv;
    HexWorld* world = nullptr;         // null before a game is started
    uint64_t controlledCreatureId = 0; // the local player's creature; 0 none
    bool mouseOverMenu = false;        // some window of the list has the focus
    HexDraw::vec2d mousePos{0, 0};     // last pointer position
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    uint32_t width = 0; // interface space in pixels
    uint32_t height = 0;
    uint32_t viewportWidth = 0; // framebuffer in device pixels
    uint32_t viewportHeight = 0;
    // The two windows outside the list, created once by the layout and kept
    // across rebuilds; null until then.
    std::unique_ptr<TitleMenu> titleMenu;
    std::unique_ptr<DebugCreatureSetupMenu> creatureSetupMenu;
    std::vector<std::unique_ptr<DebugInterfaceMenuI>> menus; // index 0 is the front
    // The windows of the list while setSize lays them out anew; empty otherwise.
    std::vector<std::unique_ptr<DebugInterfaceMenuI>> keptWindows;
    bool laidOut = false;        // the list was laid out for the current world
    bool layingOutAgain = false; // setSize is laying out a list laid out before

private:
    // Creates the title screen and the character creation window on the
    // first call, and gives both their areas for the current size.
    void placeTitleWindows();
};
