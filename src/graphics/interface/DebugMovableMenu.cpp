/*
 * Turns pointer moves and SELECT presses into dragging, closing and help for one window. A move
 * stores the pointer, shifts a dragged window and refreshes the hover flags; a press or release
 * then acts on the flags the last move left. A drag ends by snapping the area to the texel grid.
 * Drawing reads the same state, and the button is placed afresh from the current area before it is
 * tested, measured or drawn.
 */
#include "graphics/interface/DebugMovableMenu.h"

#include "HexFileLoader.h"
#include "TickHandler.h"
#include "client/HexInputLibrary.h"
#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"
#include "graphics/DebugSpriteDrawer.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/interface/InterfaceMetrics.h"
#include "graphics/interface/MenuPlacement.h"
#include "graphics/interface/TooltipDrawer.h"
#include "graphics/text/DebugTextDrawer.h"

#include <cmath>

#include <GL/gl.h>

DebugMovableMenu::DebugMovableMenu(HexWorld* world, DebugInterface* interface, bool occupiesArea,
                                   bool closeButtonEnabled)
    : DebugInterfaceMenuI(world, occupiesArea), interface(interface), closeButtonEnabled(closeButtonEnabled),
      closeButton(CLOSE_BUTTON_IMAGE_NAME, interface) {
    // The handler called is not virtual, so this version runs even when a derived window declares
    // one of the same name and subscribes it as well.
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MOUSE_MOVE_EVENT, [this](HexEvent* event) { processMouseMoveEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::INPUT_ACTION_EVENT, [this](HexEvent* event) { processInputActionEvent(event); },
        subscriptionLabel()));
}

// The handlers use closeButton, which as a later member is destroyed before the subscription list;
// clearing the list here destroys the subscriptions while all members still exist.
DebugMovableMenu::~DebugMovableMenu() { subscriptions.clear(); }

double DebugMovableMenu::getTexturePixelSize() const {
    return interface->getSize().x * InterfaceMetrics::TEXEL_PER_WIDTH;
}

double DebugMovableMenu::getSkinPixelScale() const {
    return InterfaceMetrics::getSkinFrameHeight() * getTexturePixelSize();
}

HexDraw::vec2d DebugMovableMenu::getDrawnMenuMin() const {
    const double texel = getTexturePixelSize();
    const double nx = std::floor(size.x / texel);
    const double ny = std::floor(size.y / texel);
    return {center.x - nx * texel / 2, center.y - ny * texel / 2};
}

HexDraw::vec2d DebugMovableMenu::getDrawnMenuMax() const {
    const double texel = getTexturePixelSize();
    const double nx = std::floor(size.x / texel);
    const double ny = std::floor(size.y / texel);
    return {center.x + nx * texel / 2, center.y + ny * texel / 2};
}

void DebugMovableMenu::placeCloseButton() { closeButton.setTopRight(getDrawnMenuMax()); }

// The button is placed first, because the area may have changed since it was last positioned.
double DebugMovableMenu::getCloseButtonBotY() {
    if (!closeButtonEnabled) return getDrawnMenuMax().y;
    placeCloseButton();
    return closeButton.getCenter().y - closeButton.getSize().y / 2;
}

std::array<double, 4> DebugMovableMenu::getMenuSkinBorderSize() const {
    return InterfaceMetrics::getSkinBorderSize(getSkinPixelScale());
}

void DebugMovableMenu::processMouseMoveEvent(HexEvent* event) {
    const auto x = event->getValue<int32_t>(HexEvent::POS_X);
    const auto y = event->getValue<int32_t>(HexEvent::POS_Y);
    mousePos = {static_cast<double>(x), static_cast<double>(y)};
    if (dragging && !locked) {
        // The centre is worked out from the start of the drag, not from the previous move, so the
        // truncation in setBorders does not add up. Start centre 300 with the pointer going from
        // 50 to 80 gives 330.
        double cx = dragStartCenter.x + (mousePos.x - dragStartMouse.x);
        double cy = dragStartCenter.y + (mousePos.y - dragStartMouse.y);
        keepOnScreen(cx, cy);
        // A title bar dragged under another window could no longer be
        // reached: the window stays where it was until the pointer leaves.
        if (isTitleBarFreeAt({cx, cy}, size) || !isTitleBarFreeAt(center, size)) {
            setBorders(static_cast<int32_t>(cx - size.x / 2), static_cast<int32_t>(cx + size.x / 2),
                       static_cast<int32_t>(cy - size.y / 2), static_cast<int32_t>(cy + size.y / 2));
        }
    }
    // The button is tracked even when disabled, so a press on its spot starts no drag.
    placeCloseButton();
    closeButton.setHovered(closeButton.isMouseOn(x, y));

    const double texel = getTexturePixelSize();
    const double border = getMenuSkinBorderSize()[0];
    // The zone is open at its edges. With minX 100, border 8 and texel 2 it is 106 < x < 121, so
    // the columns 107 to 120 count.
    const bool onHelp =
        minX + border - texel < x && x < minX + 15 + border - texel && maxY - 15 - texel < y && y < maxY - texel;
    if (onHelp) {
        // The tick is taken only on entry; moving about within the mark does not restart the
        // delay.
        if (!helpHovered) helpHoverStartTick = TickHandler::getInstance()->getSteadyTick();
        helpHovered = true;
    } else {
        helpHovered = false;
        helpPinned = false;
    }
    mouseOnWindow = minX < x && x < maxX && minY < y && y < maxY;
}

void DebugMovableMenu::processInputActionEvent(HexEvent* event) {
    const auto action = event->getValue<int32_t>(HexEvent::INPUT_ACTION);
    const auto keyAction = event->getValue<int32_t>(HexEvent::KEY_ACTION);
    if (action != HexInputLibrary::SELECT) return;
    if (keyAction == HexInputLibrary::KEY_PRESS) {
        if (!focused) return;
        // The order sets the priority: close button, then help mark, then drag. A drag also needs
        // hasSelection to be false, so that a derived window's controls keep their presses.
        if (closeButton.isHovered() && closeButtonEnabled) {
            closeButton.setPressed(true);
        } else if (helpHovered) {
            helpPinned = true;
        } else if (mouseOnWindow && !closeButton.isHovered() && !hasSelection() && !dragging) {
            dragging = true;
            dragStartMouse = mousePos;
            dragStartCenter = center;
        }
    } else if (keyAction == HexInputLibrary::KEY_RELEASE) {
        // Focus is not asked for here, unlike on a press: a drag must end with the release even if
        // the window lost focus meanwhile.
        if (dragging) {
            dragging = false;
            snapToTexelGrid();
        }
        // Closing waits for the release, so moving off the button before letting go calls it off.
        if (focused && closeButton.isHovered() && closeButtonEnabled) setCloseRequest();
        closeButton.setPressed(false);
    }
}

// Clamps the left and bottom edges, then converts back to a centre. A window 200 wide on a screen
// of 800 with cx = 750 has its left edge cut from 650 to 600, so cx becomes 700. While the
// interface has no size the centre is left as it is.
void DebugMovableMenu::keepOnScreen(double& cx, double& cy) const {
    const auto screen = interface->getSize();
    if (screen.x <= 0 || screen.y <= 0) return;
    // A window wider than the screen keeps its left edge on it, one taller
    // keeps its top edge (the top bar with the close button).
    double left = std::max(std::min(cx - size.x / 2, screen.x - size.x), 0.0);
    double bottom = std::min(std::max(cy - size.y / 2, 0.0), screen.y - size.y);
    cx = left + size.x / 2;
    cy = bottom + size.y / 2;
}

// The own area is recognised by comparing with the current centre and size, not with the candidate
// ones, because the interface still reports the window where it stands. The match is exact, so the
// reported values must be the stored ones.
bool DebugMovableMenu::isTitleBarFreeAt(HexDraw::vec2d atCenter, HexDraw::vec2d atSize) const {
    std::vector<MenuPlacement::Area> others;
    for (const MenuPlacement::Area& area : interface->collectOccupiedAreas()) {
        // The window's own area, as its handler reports it, is no obstacle.
        if (area.first == center && area.second == size) continue;
        others.push_back(area);
    }
    return MenuPlacement::isTitleBarFree(interface->getSize(), atSize, others, atCenter);
}

void DebugMovableMenu::snapToTexelGrid() {
    // The snap also runs for a locked window: its edges stay on the grid.
    const double texel = getTexturePixelSize();
    // Without a positive texel there is no grid, and the divisions below would have no usable
    // result. The negated test also stops NaN.
    if (!(texel > 0)) return;
    double gx = std::round(minX / texel);
    double gy = std::round(minY / texel);
    // Rounding to the nearer grid line must not push the window off the
    // screen: take the grid line inside instead, with the same priorities
    // as the drag (left edge, then top edge).
    const auto screen = interface->getSize();
    if (texel * gx + size.x > screen.x) gx = std::floor((screen.x - size.x) / texel);
    if (gx < 0) gx = 0;
    // The zero test comes before the upper limit here but after it for x. Swapping either pair
    // would change which edge wins when the window is larger than the screen.
    if (gy < 0) gy = 0;
    if (texel * gy + size.y > screen.y) gy = std::floor((screen.y - size.y) / texel);
    const float mx = static_cast<float>(texel * gx);
    const float my = static_cast<float>(texel * gy);
    // The size is added before truncating: 598.4 with size 200 gives 598 and 798, so the width is
    // kept.
    setBorders(static_cast<int32_t>(mx), static_cast<int32_t>(static_cast<double>(mx) + size.x),
               static_cast<int32_t>(my), static_cast<int32_t>(static_cast<double>(my) + size.y));
}

bool DebugMovableMenu::isHelpTooltipShown() const {
    if (!helpHovered) return false;
    if (helpPinned) return true;
    // The unsigned difference stays right when the counter wraps: a start at 4294967290 and a
    // current tick of 30 give 36.
    const uint32_t elapsed = TickHandler::getInstance()->getSteadyTick() - helpHoverStartTick;
    return elapsed > HELP_TOOLTIP_DELAY;
}

std::vector<TooltipDrawer::Line> DebugMovableMenu::getHelpTooltipLines() {
    std::vector<TooltipDrawer::Line> lines;
    for (const std::string& text : {getName(), getDescription()}) {
        for (auto& piece : HexFileLoader::splitString(text, '\n')) {
            lines.push_back({std::move(piece), {0.75f, 0.75f, 0.75f}, 1});
        }
    }
    if (!lines.empty()) lines.front().color = {1, 1, 1};
    return lines;
}

void DebugMovableMenu::draw() {
    if (!isDrawEnabled()) return;
    // Runs first because it may change the area that everything below is laid out from.
    updateSize();
    drawBackground();
    drawTopBar();
    drawMenuContent();
    if (isHelpTooltipShown()) {
        // Drawn last so that it lies over the window's content.
        TooltipDrawer::draw(getHelpTooltipLines(), static_cast<float>(mousePos.x), static_cast<float>(mousePos.y),
                            interface->getSize(), true);
    }
}

void DebugMovableMenu::drawBackground() {
    DebugSpriteDrawer* skin = InterfaceMetrics::getSheet(InterfaceMetrics::MENU_SKIN_IMAGE_NAME);
    if (skin == nullptr) return;
    glPushMatrix();
    glTranslated(center.x, center.y, 0);
    // The skin rounds the size down to whole texels around the origin.
    skin->drawMenuBackground(0, 0, size.x, size.y, getSkinPixelScale());
    glPopMatrix();
}

void DebugMovableMenu::drawTopBar() {
    if (!getName().empty()) {
        const double texel = getTexturePixelSize();
        const double border = getMenuSkinBorderSize()[0];
        glPushMatrix();
        // The mark sits near the middle of the hover zone tested in processMouseMoveEvent; the
        // offsets there and here have to change together.
        glTranslated(minX + 7 + border - texel, maxY - 7 - texel, 0);
        glScaled(0.7, 0.7, 1);
        const DebugTextDrawer::Color3 colour =
            helpHovered ? DebugTextDrawer::Color3{0.95f, 0.75f, 0.2f} : DebugTextDrawer::Color3{0.2f, 0.2f, 0.2f};
        DebugTextDrawer::drawOutlinedText2d("?", {0, 0}, 0, colour);
        glPopMatrix();
    }
    if (closeButtonEnabled) {
        // A resize or updateSize may have moved the corner since the last pointer move.
        placeCloseButton();
        closeButton.setFocused(focused);
        closeButton.draw();
    }
}
