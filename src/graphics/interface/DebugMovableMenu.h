// The window most of the interface is made of: a rectangle on the nine-slice
// skin, a close button at its top-right corner, a help mark "?" at its
// top-left corner that shows the window's name and description as a
// tooltip, and dragging with the pointer, ending with the window snapped to
// the skin's pixel grid. A dragged window stays on the screen: one dragged
// off it could never be grabbed again until the layout is rebuilt. Derived windows fill in the content through the
// virtual hooks and return true from hasSelection while the pointer is on
// one of their own controls, so that no drag starts there.
//
// The base's pointer and input handlers are its own subscriptions, made in
// the constructor, so they run for every derived window before any handler
// the derived window subscribes. Input does not depend on isDrawEnabled: a
// hidden window still takes the focus and can be dragged or closed.
//
// Main thread only; drawing needs the GL context current.
#pragma once

#include "graphics/drawing/HexDraw.h"
#include "graphics/interface/DebugInterfaceMenuI.h"
#include "graphics/interface/MenuSpriteButton.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DebugInterface;
class EventSubscription;
class HexEvent;
class HexWorld;
namespace TooltipDrawer {
struct Line;
}

class DebugMovableMenu : public DebugInterfaceMenuI {
public:
    static constexpr const char* CLOSE_BUTTON_IMAGE_NAME = "menu_x_button.png";
    // Steady ticks of hovering the help mark before its tooltip shows (more than this).
    static constexpr uint32_t HELP_TOOLTIP_DELAY = 30;

    DebugMovableMenu(HexWorld* world, DebugInterface* interface, bool occupiesArea, bool closeButtonEnabled);
    ~DebugMovableMenu() override;

    using DebugInterfaceMenuI::setBorders;
    void draw() override;
    bool hasCloseRequest() override { return closeRequest; }

    // Hook run at the start of every draw, before anything is drawn; may change the area.
    virtual void updateSize() {}
    // The window's content, over the background and top bar, under the help tooltip.
    virtual void drawMenuContent() {}
    // False hides the whole window, tooltip included.
    virtual bool isDrawEnabled() const { return true; }
    // The tooltip's title; an empty name draws no help mark.
    virtual std::string getName() { return {}; }
    // Further tooltip lines, split at newlines.
    virtual std::string getDescription() { return {}; }
    virtual void setCloseRequest() { closeRequest = true; }
    // True while the pointer is on one of the window's own controls.
    virtual bool hasSelection() const { return false; }
    virtual void drawBackground();
    virtual void drawTopBar();

    // The on-screen size of one skin pixel: interface width × 0.002125850340136054.
    double getTexturePixelSize() const;
    // Corners of the drawn rectangle: the size rounded down to whole texels around the centre.
    HexDraw::vec2d getDrawnMenuMin() const;
    HexDraw::vec2d getDrawnMenuMax() const;
    // The close button's lower edge, or the drawn top edge without one; content goes below it.
    double getCloseButtonBotY();
    // Left, right, top and bottom skin borders on screen.
    std::array<double, 4> getMenuSkinBorderSize() const;
    bool isMouseOnWindow() const { return mouseOnWindow; }
    void setLocked(bool value) { locked = value; }
    bool isLocked() const { return locked; }
    bool isDragging() const { return dragging; }
    bool isHelpHovered() const { return helpHovered; }
    bool isHelpPinned() const { return helpPinned; }
    bool isCloseButtonPressed() const { return closeButton.isPressed(); }
    bool isCloseButtonHovered() const { return closeButton.isHovered(); }
    // Whether the help tooltip shows now: hovered and pinned, or hovered for more than the delay.
    bool isHelpTooltipShown() const;
    // The help tooltip's lines: the name's, then the description's, the first white, the rest grey.
    std::vector<TooltipDrawer::Line> getHelpTooltipLines();

    void processMouseMoveEvent(HexEvent* event);
    void processInputActionEvent(HexEvent* event);

protected:
    // Whether the window, with the given centre and size, has its title bar
    // and close button on the screen and clear of every other window.
    bool isTitleBarFreeAt(HexDraw::vec2d center, HexDraw::vec2d size) const;

    DebugInterface* interface; // whose size sets the texel

private:
    // The skin's pixel scale: its frame height times the texel.
    double getSkinPixelScale() const;
    void placeCloseButton();
    // Moves a dragged centre so that the window stays on the screen.
    void keepOnScreen(double& cx, double& cy) const;
    // Ends a drag on the skin's pixel grid, on the screen.
    void snapToTexelGrid();

    bool closeButtonEnabled;      // the window has a working close button
    bool closeRequest = false;    // once set, stays set
    bool helpHovered = false;     // the pointer is on the help mark
    bool dragging = false;        // a drag with the pointer is in progress
    bool locked = false;          // a drag does not move the window
    bool mouseOnWindow = false;   // the pointer is inside the area
    bool helpPinned = false;      // the help mark was clicked while hovered
    uint32_t helpHoverStartTick = 0; // steady tick at which the pointer entered the help mark
    HexDraw::vec2d mousePos{0, 0};
    HexDraw::vec2d dragStartMouse{0, 0};
    HexDraw::vec2d dragStartCenter{0, 0};
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    MenuSpriteButton closeButton;
};
