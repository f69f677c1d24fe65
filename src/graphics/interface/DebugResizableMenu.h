// A movable window whose four edges can also be dragged with the pointer.
// While the pointer rests in a grab zone along an edge (within 5 px of it,
// inside the window, so the five rows or columns just inside each edge) the
// window asks for a resize cursor; a SELECT press there grabs that edge (a
// corner grabs both) and the edge then follows the pointer, even outside the
// window, until the release. The movable window starts no body drag
// meanwhile, since hasSelection is true.
//
// The window never gets smaller than MINIMUM_SIZE: a grabbed edge stops that
// far from the opposite one instead of crossing it, so derived windows never
// lay out a zero or negative area.
//
// The console and the battle list are resizable windows; they re-lay their
// content out from the four-integer setBorders, which every resize step
// calls. Main thread only.
#pragma once

#include "graphics/drawing/HexDraw.h"
#include "graphics/interface/DebugMovableMenu.h"

#include <cstdint>
#include <memory>
#include <vector>

class DebugInterface;
class EventSubscription;
class HexEvent;
class HexWorld;

class DebugResizableMenu : public DebugMovableMenu {
public:
    // Cursor types asked for through CURSOR_UPDATE_EVENT.
    static constexpr int32_t CURSOR_ARROW = 0;
    static constexpr int32_t CURSOR_HORIZONTAL_RESIZE = 2;
    static constexpr int32_t CURSOR_VERTICAL_RESIZE = 3;
    // The pointer is near an edge when the distance truncated is at most this.
    static constexpr int32_t GRAB_DISTANCE = 5;
    // The smallest width and height a resize leaves.
    static constexpr int32_t MINIMUM_SIZE = 50;

    DebugResizableMenu(HexWorld* world, DebugInterface* interface, bool occupiesArea, bool closeButtonEnabled);
    ~DebugResizableMenu() override;

    // True while the pointer is in a grab zone or an edge is grabbed.
    bool hasSelection() const override;

    bool isEdgeHovered() const { return edgeHovered; }
    bool isLeftGrabbed() const { return leftGrabbed; }
    bool isRightGrabbed() const { return rightGrabbed; }
    bool isTopGrabbed() const { return topGrabbed; }
    bool isBottomGrabbed() const { return bottomGrabbed; }

    void processInputActionEvent(HexEvent* event);
    void processMouseMoveEvent(HexEvent* event);

private:
    // Where the pointer is relative to the edges of the current area.
    struct EdgeProximity {
        bool nearLeft = false;
        bool nearRight = false;
        bool nearTop = false;
        bool nearBottom = false;
        bool insideX = false; // minX <= x <= maxX
        bool insideY = false; // minY <= y <= maxY
    };
    EdgeProximity measureProximity() const;
    void grabEdges();
    void moveGrabbedEdges();
    void updateHover();
    void postCursor(int32_t cursorType) const;

    bool edgeHovered = false; // the last move found the pointer in a grab zone while focused
    bool leftGrabbed = false;
    bool rightGrabbed = false;
    bool topGrabbed = false;
    bool bottomGrabbed = false;
    HexDraw::vec2d pointer{0, 0};     // from the latest pointer movement
    HexDraw::vec2d grabPointer{0, 0}; // pointer when the latest edge was grabbed
    HexDraw::vec2d grabCenter{0, 0};  // window centre then
    HexDraw::vec2d grabSize{0, 0};    // window size then
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
