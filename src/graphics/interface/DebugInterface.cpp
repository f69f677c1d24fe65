#include "graphics/interface/DebugInterface.h"

#include "HexWorld.h"
#include "control/HexCreatureControlManager.h"
#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"
#include "graphics/hud/DebugHudLayout.h"
#include "graphics/interface/MenuPlacement.h"
#include "graphics/menus/DebugCreatureSetupMenu.h"
#include "graphics/menus/TitleMenu.h"

#include <GL/gl.h>

DebugInterface::DebugInterface(int argc, char** argv, HexWorld*) : argc(argc), argv(argv) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CONTROL_EVENT, [this](HexEvent* event) { processCreatureControlEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MOUSE_MOVE_EVENT, [this](HexEvent* event) { processMouseMoveEvent(event); }, subscriptionLabel()));
}

DebugInterface::~DebugInterface() {
    // Front to back, as the list is walked everywhere else.
    for (auto& menu : menus) menu.reset();
    menus.clear();
    creatureSetupMenu.reset();
    titleMenu.reset();
    subscriptions.clear();
}

void DebugInterface::setSize(uint32_t newWidth, uint32_t newHeight, uint32_t newViewportWidth,
                             uint32_t newViewportHeight) {
    width = newWidth;
    height = newHeight;
    viewportWidth = newViewportWidth;
    viewportHeight = newViewportHeight;
    // A resize keeps the windows and what they hold (the console's history, a
    // training window's scores, open containers): the layout takes each of
    // its kinds back from the kept windows and gives it the place it has on
    // the new screen; the windows it does not take follow in their order. A
    // window the player closed stays closed: only a world's first layout
    // makes every kind.
    keptWindows = std::move(menus);
    menus.clear();
    layingOutAgain = laidOut;
    buildLayout();
    layingOutAgain = false;
    laidOut = world != nullptr;
    for (auto& kept : keptWindows) {
        if (kept) menus.push_back(std::move(kept));
    }
    keptWindows.clear();
    placeTitleWindows();
}

std::unique_ptr<DebugInterfaceMenuI>
DebugInterface::takeKeptWindow(const std::function<bool(const DebugInterfaceMenuI*)>& isKind) {
    for (auto& kept : keptWindows) {
        if (kept && isKind(kept.get())) return std::move(kept);
    }
    return nullptr;
}

void DebugInterface::placeTitleWindows() {
    if (!titleMenu) {
        titleMenu = std::make_unique<TitleMenu>(argc, argv);
    }
    titleMenu->setBorders(0, static_cast<int32_t>(width), 0, static_cast<int32_t>(height));
    if (!creatureSetupMenu) {
        creatureSetupMenu = std::make_unique<DebugCreatureSetupMenu>(argc, argv, world);
    } else {
        creatureSetupMenu->setWorld(world);
    }
    const HexDraw::vec2d centre{static_cast<double>(width / 2), static_cast<double>(height / 2)};
    const HexDraw::vec2d area{static_cast<double>(width / 2), static_cast<double>((height * 3) >> 2)};
    creatureSetupMenu->setBorders(centre, area);
}

void DebugInterface::setTitleMenuState(int32_t state) {
    if (titleMenu) titleMenu->updateState(static_cast<TitleMenu::TitleMenuState>(state));
}

void DebugInterface::setTitleMenuLoadingProgress(double fraction, const std::string& text) {
    if (titleMenu) titleMenu->setLoadingProgress(fraction, text);
}

void DebugInterface::setTitleMenuFailureMessage(const std::string& text) {
    if (titleMenu) titleMenu->setFailureMessage(text);
}

void DebugInterface::buildLayout() {
    DebugHudLayout::buildHeadsUpWindows(*this);
    // The title screen and the character creation window are given their
    // areas after the heads-up windows, with or without a world.
}

void DebugInterface::setWorld(HexWorld* newWorld) {
    world = newWorld;
    // The windows of another world show nothing of this one: all are made anew.
    for (auto& menu : menus) menu.reset();
    menus.clear();
    laidOut = false;
    setSize(width, height, viewportWidth, viewportHeight);
}

void DebugInterface::draw() {
    set2dMode();
    removeClosedMenus();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (controlledCreatureId != 0) {
        // Words over the world first, so that no window is hidden under them.
        for (auto it = menus.rbegin(); it != menus.rend(); ++it) {
            if ((*it)->drawsUnderWindows()) (*it)->draw();
        }
        for (auto it = menus.rbegin(); it != menus.rend(); ++it) {
            if (!(*it)->drawsUnderWindows()) (*it)->draw();
        }
    }
    if (titleMenu) titleMenu->draw();
    if (creatureSetupMenu) creatureSetupMenu->draw();
    glPopMatrix();
}

void DebugInterface::set2dMode() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -200, 200);
    glViewport(0, 0, static_cast<GLsizei>(viewportWidth), static_cast<GLsizei>(viewportHeight));
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LINE_SMOOTH);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
}

void DebugInterface::removeClosedMenus() {
    // The window that moves into a removed one's place is examined next, so
    // neighbours closing in the same frame all go in one pass.
    for (auto it = menus.begin(); it != menus.end();) {
        if ((*it)->hasCloseRequest()) {
            it = menus.erase(it);
        } else {
            ++it;
        }
    }
}

void DebugInterface::processMouseMoveEvent(HexEvent* event) {
    const auto x = event->getValue<int32_t>(HexEvent::POS_X);
    const auto y = event->getValue<int32_t>(HexEvent::POS_Y);
    mousePos = {static_cast<double>(x), static_cast<double>(y)};
    bool taken = false;
    for (auto& menu : menus) {
        if (taken) {
            menu->removeFocus();
        } else {
            taken = menu->checkFocus(mousePos);
        }
    }
    if (taken != mouseOverMenu) {
        mouseOverMenu = taken;
        EventHandler::addEvent(HexEvent::makeMouseOverMenuEvent(taken));
    }
}

void DebugInterface::processCreatureControlEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // On a server, control events of other connections concern remote players.
    // Without a world there is no server to speak for anyone else.
    if (!HexCreatureControlManager::isOwnControlEvent(world, event)) return;
    controlledCreatureId = creatureId;
}

std::vector<DebugInterfaceMenuI::Area> DebugInterface::collectOccupiedAreas() const {
    std::vector<DebugInterfaceMenuI::Area> areas;
    for (const auto& menu : menus) {
        if (!menu->isOccupyingArea()) continue;
        for (const auto& area : menu->getOccupiedAreas()) areas.push_back(area);
    }
    return areas;
}

HexDraw::vec2d DebugInterface::findNewMenuPosition(HexDraw::vec2d newSize) const {
    const std::vector<DebugInterfaceMenuI::Area> areas = collectOccupiedAreas();
    if (const auto docked = MenuPlacement::findBorderPosition(getSize(), newSize, areas)) return *docked;
    return MenuPlacement::findTitleBarFreePosition(getSize(), newSize, areas);
}

HexDraw::vec2d DebugInterface::findNewMenuPositionNearMouse(HexDraw::vec2d newSize) const {
    const std::vector<DebugInterfaceMenuI::Area> areas = collectOccupiedAreas();
    if (const auto docked = MenuPlacement::findDockedPositionNear(getSize(), newSize, areas, mousePos)) return *docked;
    return MenuPlacement::findTitleBarFreePosition(getSize(), newSize, areas);
}
