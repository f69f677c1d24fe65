/*
 * Turns a press of ACTION into a context menu for whatever lies under the pointer. Event handlers
 * keep the live state (pointer, tile, inventory slot, creature, item, minimap); openMenu and
 * updateMenu copy it into the menu and weapon fields, so the pointer can travel to an entry
 * without changing what the entry acts on. updateMenu picks the entries that apply, layOut places
 * them and opens the menu, and a SELECT press and release on one entry runs executeAction, which
 * mostly posts request events. USE_ON differs: it collects abilities that a later SELECT release
 * aims with the live state.
 */
#include "graphics/actions/DebugActionMenu.h"

#include "Diagnostics.h"
#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "client/HexInputLibrary.h"
#include "control/HexCreatureControlManager.h"
#include "control/HexMinimapMarkerManager.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureMasterManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/DebugSpriteDrawer.h"
#include "graphics/SpriteSheets.h"
#include "graphics/actions/HexAbilityTargetResolver.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/interface/InterfaceMetrics.h"
#include "graphics/items/SlotHoverAnnouncer.h"
#include "graphics/text/DebugTextDrawer.h"
#include "graphics/view/PointerPick.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileLibrary.h"

#include <algorithm>

#include <GL/gl.h>

namespace {

// One source shared by all menus, built on first use. A function left empty in it means the marker
// manager is asked instead.
DebugActionMenu::MarkerSource& markerSource() {
    static DebugActionMenu::MarkerSource source;
    return source;
}

// MARKER has no row here, so createButtons makes no text button for it; the grid of marker buttons
// stands in its place.
const std::map<DebugActionMenu::Action, const char*>& labelTable() {
    static const std::map<DebugActionMenu::Action, const char*> table = {
        {DebugActionMenu::LOOK, "Look"},
        {DebugActionMenu::INFO, "Info"},
        {DebugActionMenu::ATTACK, "Attack"},
        {DebugActionMenu::USE, "Use"},
        {DebugActionMenu::USE_ON, "Use on"},
        {DebugActionMenu::OPEN, "Open"},
        {DebugActionMenu::CRAFT, "Craft"},
        {DebugActionMenu::EDIT, "Edit"},
        {DebugActionMenu::MOVE_TO, "Move to"},
        {DebugActionMenu::ADD_MARKER, "Add marker"},
        {DebugActionMenu::REMOVE_MARKER, "Remove marker"},
        {DebugActionMenu::USE_AS_PRIMARY_WEAPON, "Use as primary weapon"},
        {DebugActionMenu::READ, "Read"},
        {DebugActionMenu::RENAME, "Rename"},
    };
    return table;
}

// A thing standing on the tile that the pointer goes through to the ground
// below it: visible, see-through and not selectable, such as a bush.
bool isSeeThroughUnselectable(uint64_t typeId) {
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    return tiles->getTileTypeProperty(typeId, HexTile::SELECTABLE) == 0 &&
           tiles->getTileTypeProperty(typeId, HexTile::VISIBLE) == 1 &&
           tiles->getTileTypeProperty(typeId, HexTile::OPAQUE) == 0;
}

// One of the three is enough: a door with a tile to switch to, a ladder, or something that can be
// looted.
bool isUsableTileType(uint64_t typeId) {
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    return tiles->getDoorSwitchTarget(typeId) != 0 || tiles->isTileLadder(typeId) || tiles->isTileLootable(typeId);
}

} // namespace

// The marker ids are read once, in the constructor, so a new id list reaches just the menus built
// after this call. The rotated sprite is asked for at each draw and changes at once in existing
// menus too.
void DebugActionMenu::setMarkerSource(MarkerSource source) { markerSource() = std::move(source); }

// An action without a row in the table, such as MARKER, gives an empty string.
std::string DebugActionMenu::getLabel(Action action) {
    const auto found = labelTable().find(action);
    return found == labelTable().end() ? std::string() : std::string(found->second);
}

DebugActionMenu::DebugActionMenu(HexWorld* world, DebugInterface* interface, uint64_t controlledCreatureId)
    : DebugInterfaceMenuI(world, true), interface(interface), controlledCreature(controlledCreatureId) {
    // The labels must be filled before createButtons runs below, since it makes one button per
    // entry of this map.
    for (const auto& [action, label] : labelTable()) labels[action] = label;
    auto subscribe = [this](HexEvent::EventType type, void (DebugActionMenu::*handler)(HexEvent*),
                            const std::string& label) {
        // The callback holds a raw this, so the subscription handle is kept in the menu and must
        // not outlive it.
        subscriptions.push_back(EventHandler::subscribeToEvent(
            type, [this, handler](HexEvent* event) { (this->*handler)(event); }, label));
    };
    subscribe(HexEvent::CREATURE_CONTROL_EVENT, &DebugActionMenu::processCreatureControlEvent, subscriptionLabel());
    subscribe(HexEvent::MOUSE_MOVE_EVENT, &DebugActionMenu::processMouseMoveEvent, subscriptionLabel());
    subscribe(HexEvent::INPUT_ACTION_EVENT, &DebugActionMenu::processInputActionEvent, subscriptionLabel());
    subscribe(HexEvent::MOUSE_WORLD_MOVE_EVENT, &DebugActionMenu::processMouseWorldMoveEvent, subscriptionLabel());
    subscribe(HexEvent::MOUSE_INVENTORY_SLOT_EVENT, &DebugActionMenu::processMouseInventorySlotEvent,
              subscriptionLabel());
    subscribe(HexEvent::CREATURE_SELECTED_EVENT, &DebugActionMenu::processCreatureSelectedEvent, subscriptionLabel());
    subscribe(HexEvent::ITEM_SELECTED_EVENT, &DebugActionMenu::processItemSelectedEvent, subscriptionLabel());
    subscribe(HexEvent::ABILITY_SELECTED_SLOT_EVENT, &DebugActionMenu::processAbilitySelectedSlotEvent,
              subscriptionLabel());
    subscribe(HexEvent::MINI_MAP_POS_EVENT, &DebugActionMenu::processMiniMapPosEvent, subscriptionLabel());
    subscribe(HexEvent::ROTATE_CAMERA_EVENT, &DebugActionMenu::processCameraAngleEvent, subscriptionLabel());
    subscribe(HexEvent::MOUSE_OVER_MENU_EVENT, &DebugActionMenu::processMouseOverMenuEvent, subscriptionLabel());
    createButtons();
    createMarkerButtons();
}

// The callbacks point at this object, so their subscriptions go first, while the members the
// handlers touch still exist.
DebugActionMenu::~DebugActionMenu() { subscriptions.clear(); }

// The buttons live as long as the menu; activeList merely borrows raw pointers to them, which is
// why clearing that list destroys nothing. The width of 140 is provisional, as layOut sizes the
// shown entries to their longest label.
void DebugActionMenu::createButtons() {
    for (const auto& [action, label] : labels) {
        if (actionButtons.count(action) != 0) continue;
        auto button = std::make_unique<DebugButton>();
        button->setShape(DebugButton::RECTANGLE);
        button->setSize({140, BUTTON_HEIGHT});
        // A named copy, because a lambda cannot capture a structured binding before C++20. The
        // text drawn is thereby fixed at this moment, whatever happens to the labels map later.
        const std::string text = label;
        button->setDrawFunction([this, text](DebugButton* drawn) { drawActionButton(drawn, text); });
        actionButtons[action] = std::move(button);
    }
}

void DebugActionMenu::createMarkerButtons() {
    const MarkerSource& source = markerSource();
    const std::vector<uint64_t> ids =
        source.allMarkerIds ? source.allMarkerIds() : HexMinimapMarkerManager::getAllMarkerIds();
    for (const uint64_t markerId : ids) {
        auto button = std::make_unique<DebugButton>();
        button->setShape(DebugButton::RECTANGLE);
        button->setSize({MARKER_BUTTON_SIZE, MARKER_BUTTON_SIZE});
        // The id travels with the button: on a click the input handler passes it to executeAction,
        // where the MARKER case hands it to the marker manager.
        button->setCustomId(markerId);
        button->setDrawFunction([this, markerId](DebugButton* drawn) { drawMarkerButton(drawn, markerId); });
        markerButtons.push_back(std::move(button));
    }
    // The grid fills from its lower left corner upwards, so after the reversal the last id of the
    // source sits in that corner: ids 1, 2, 3 are placed as 3, 2, 1.
    std::reverse(markerButtons.begin(), markerButtons.end());
}

void DebugActionMenu::setBorders(int32_t newMinX, int32_t newMaxX, int32_t newMinY, int32_t newMaxY) {
    DebugInterfaceMenuI::setBorders(newMinX, newMaxX, newMinY, newMaxY);
}

bool DebugActionMenu::checkFocus(HexDraw::vec2d point) {
    // The borders of the last opening remain after the menu closes; without this test a closed
    // menu would still take the focus over that area.
    if (!open) return false;
    return DebugInterfaceMenuI::checkFocus(point);
}

std::vector<std::pair<DebugActionMenu::Action, HexDraw::vec2d>> DebugActionMenu::getActiveActions() const {
    std::vector<std::pair<Action, HexDraw::vec2d>> shown;
    for (const auto& [button, action] : activeList) shown.emplace_back(action, button->getPos());
    return shown;
}

// A repeated action is dropped and keeps its first place, so updateMenu may propose the same one
// for several reasons: an item with three aimed abilities shows a single USE_ON entry. The order
// of the calls is the order on screen.
void DebugActionMenu::addButton(Action action) {
    for (const auto& entry : activeList) {
        if (entry.second == action) return;
    }
    const auto found = actionButtons.find(action);
    if (found != actionButtons.end()) activeList.emplace_back(found->second.get(), action);
}

// Looks at the cell one level above the given one, where a see-through thing stands: for a tile at
// height 7 it tests height 8. Both conditions are needed, as a selectable thing up there would be
// pointed at itself. Without terrain, or above its bounds, the answer is no.
bool DebugActionMenu::isTopTileUsable(const HexCoord& tile) const {
    HexTerrain* terrain = world->getTerrain();
    const HexCoord above = tile + HexCoord(0, 0, 1);
    if (terrain == nullptr || !terrain->checkInBounds(above)) return false;
    const uint64_t type = terrain->getTile(above).getTypeId();
    return isUsableTileType(type) && isSeeThroughUnselectable(type);
}

double DebugActionMenu::getSkinScale() const {
    return InterfaceMetrics::getSkinFrameHeight() * interface->getSize().x * InterfaceMetrics::TEXEL_PER_WIDTH;
}

// The values come in the order left, right, top, bottom, which both layout methods rely on when
// they unpack them. Each is narrowed by two skin texels, so the entries reach slightly over the
// inner edge of the frame.
std::array<double, 4> DebugActionMenu::getMenuSkinBorderSize() const {
    std::array<double, 4> borders = InterfaceMetrics::getSkinBorderSize(getSkinScale());
    const double texel = interface->getSize().x * InterfaceMetrics::TEXEL_PER_WIDTH;
    for (double& border : borders) border -= 2 * texel;
    return borders;
}

void DebugActionMenu::openMenu() {
    // A right click that comes in one batch with the move onto a window is
    // read before that move's announcements, which wait behind it in the
    // queue; the interface and the slot windows already know where the
    // pointer is, so the click belongs to the window whatever the frame rate.
    if (interface != nullptr && interface->isMouseOverMenu()) {
        mouseOverMenu = true;
        const auto [hoveredContainer, hoveredIndex] = SlotHoverAnnouncer::getHoveredSlot();
        // A slot that was already announced is kept; the hovered one fills in just when none is
        // known.
        if (slotContainer == 0 && hoveredContainer != 0) {
            slotContainer = hoveredContainer;
            slotIndex = hoveredIndex;
        }
    }
    // The cell under the pointer now, though its announcement may still wait
    // behind this click.
    const PointerPick::Pick& pick = PointerPick::get();
    // This comparison has to precede the assignments below, which erase the difference. When the
    // pick is ahead of the announced cell or face, the selected creature and item may still belong
    // to the old place, so their handlers are allowed to rebuild the menu until the next draw. A
    // serial of 0 means no pick, and the announced cell stands.
    awaitingSelection = pick.serial != 0 && (pick.cell != pointedTile || pick.face != pointedFace);
    if (pick.serial != 0) {
        pointedTile = pick.cell;
        pointedFace = pick.face;
    }
    menuTile = pointedTile;
    menuFace = pointedFace;
    menuMinimap = minimap;
    // The slot is frozen here for the weapon entry, because the live slot can change while the
    // pointer moves to that entry, and executeAction needs the index from the moment of opening.
    weaponContainer = slotContainer;
    weaponSlot = static_cast<int32_t>(slotIndex);
    openedOverMenu = mouseOverMenu;
    updateMenu();
}

// Can run more than once for one opening: openMenu calls it, and so do the creature and item
// handlers while a selection is awaited. It therefore takes creature and item afresh from the live
// fields, but leaves the tile, face, minimap and weapon slot as openMenu froze them.
void DebugActionMenu::updateMenu() {
    menuItem = selectedItem;
    menuCreature = selectedCreature;
    // The content of a slot under the pointer outranks the item selected in the world, and an
    // empty slot gives 0.
    if (slotContainer != 0) {
        menuItem =
            world->getContainerManager()->getContainer(slotContainer)->getItemOnSlot(static_cast<int32_t>(slotIndex));
    } else if (openedOverMenu) {
        // Over a window but on no slot, the selected item would be one lying in the world behind
        // the window, so it is discarded.
        menuItem = 0;
    }
    activeList.clear();
    // A rebuild forgets the pressed entry; otherwise a press made on the former list could be
    // completed by a release on the new one.
    pressedButton = nullptr;

    // The choice sits in a lambda so that its early returns still lead to layOut, which closes the
    // menu if nothing was added.
    auto choose = [this] {
        // The minimap comes before all else: on it there are exactly two entries, and creatures,
        // items and tiles are not considered.
        if (menuMinimap.valid) {
            addButton(MOVE_TO);
            addButton(menuMinimap.markerSelected ? REMOVE_MARKER : ADD_MARKER);
            return;
        }
        // Over a slot of the ability bar the list stays empty, so no menu opens there.
        if (selectedAbilitySlot != -1) return;
        if (openedOverMenu && menuItem == 0 && menuCreature == 0) return;
        addButton(LOOK);
        const HexCreature* controlled = world->getCreature(controlledCreature);
        if (menuCreature != 0) {
            addButton(INFO);
            if (menuCreature != controlledCreature) addButton(ATTACK);
            const HexCreatureMasterManager* masters = world->getControlCreatureManager();
            // RENAME is offered for a creature whose master is the controlled one. The test for 0
            // keeps masterless creatures from matching when nothing is controlled.
            if (controlledCreature != 0 && masters != nullptr &&
                masters->getMaster(menuCreature) == controlledCreature) {
                addButton(RENAME);
            }
            if (menuCreature == controlledCreature) {
                for (const uint64_t abilityId : controlled->getAbilities()) {
                    if (world->getAbility(abilityId)->getTargetType() == HexAbility::TARGET_CRAFT) {
                        addButton(CRAFT);
                        break;
                    }
                }
            }
        }
        if (menuItem != 0) {
            const HexItem* item = world->getItem(menuItem);
            if (item->getProperty(HexItem::CONTAINER_SIZE) != 0) addButton(OPEN);
            // The weapon entry needs all of these: the slot belongs to the controlled creature's
            // own inventory, it is a hand slot, it holds an item with an attack type, and it is
            // not the active weapon slot already.
            if (weaponContainer != 0 &&
                weaponContainer == static_cast<uint64_t>(controlled->getProperty(HexCreature::INVENTORY_ID,
                                                                                 HexCreature::EFFECTIVE_PROPERTIES))) {
                const HexContainer* container = world->getContainerManager()->getContainer(weaponContainer);
                const uint64_t weapon = container->getItemOnSlot(weaponSlot);
                if (container->getSlotType(weaponSlot) == HexContainer::HAND_SLOT && weapon != 0 &&
                    world->getItem(weapon)->getProperty(HexItem::ATTACK_TYPE) != 0 &&
                    weaponSlot !=
                        controlled->getProperty(HexCreature::ACTIVE_WEAPON_SLOT, HexCreature::EFFECTIVE_PROPERTIES)) {
                    addButton(USE_AS_PRIMARY_WEAPON);
                }
            }
            for (const uint64_t abilityId : item->getAbilities()) {
                switch (world->getAbility(abilityId)->getTargetType()) {
                case HexAbility::TARGET_SELF:
                case HexAbility::TARGET_CRAFT: addButton(USE); break;
                case HexAbility::TARGET_READ: addButton(READ); break;
                case HexAbility::TARGET_GROUND:
                case HexAbility::TARGET_CREATURE:
                case HexAbility::TARGET_ITEM: addButton(USE_ON); break;
                default: break;
                }
            }
        }
        // What follows concerns the ground, which is hidden when the menu was opened over a
        // window.
        if (openedOverMenu) return;
        HexTerrain* terrain = world->getTerrain();
        const bool onMap = terrain != nullptr && terrain->checkInBounds(menuTile);
        // The pointed cell itself, such as a door, is usable just when no creature or item was
        // designated; those take the entries for themselves.
        if (menuItem == 0 && menuCreature == 0 && onMap && isUsableTileType(terrain->getTile(menuTile).getTypeId())) {
            addButton(USE);
        }
        // Moving onto a cell, or using what stands on it, makes sense from its top face; a click
        // on a side face offers neither here.
        if (menuFace == HexFace::FACE_TOP) {
            if (isTopTileUsable(menuTile)) addButton(USE);
            if (onMap && terrain->isTileWalkable(menuTile)) addButton(MOVE_TO);
        }
    };
    choose();
    layOut();
}

void DebugActionMenu::layOut() {
    const auto n = static_cast<int32_t>(activeList.size());
    // An empty list closes the menu, also when a rebuild finds that nothing applies any more.
    if (n == 0) {
        open = false;
        return;
    }
    int32_t width = 0;
    for (const auto& [button, action] : activeList) {
        // Labels are drawn at half their measured width, with 20 pixels of margin. A measured
        // width of 200 gives 120; one of 150 gives 95, which the minimum below raises to 100.
        const double w = InterfaceMetrics::getTextWidth(labels[action]) * 0.5 + 20;
        if (w > width) width = static_cast<int32_t>(w);
    }
    if (width <= 99) width = 100;
    menuWidth = width;
    for (int32_t i = 0; i < n; ++i) {
        DebugButton* button = activeList[static_cast<size_t>(i)].first;
        button->setSize({static_cast<double>(width), BUTTON_HEIGHT});
        // A button's position is its centre and y grows upwards, so the list hangs down from the
        // pointer with its left edge on it: pointer x 300 and width 120 put the centres at 360.
        // The first centre lies 15 pixels below the pointer.
        button->setPos({mousePos.x + width / 2, mousePos.y - 15 - BUTTON_HEIGHT * i});
    }
    const auto [left, right, top, bottom] = getMenuSkinBorderSize();
    const double screenWidth = interface->getSize().x;
    double sx = 0;
    double sy = 0;
    // Shifts the menu left by what sticks out. With a screen of 800, pointer at 750, width 100 and
    // border 10 the edge would be at 860, so sx is -60.
    if (mousePos.x + right + width > screenWidth) {
        sx = static_cast<int32_t>(screenWidth - (mousePos.x + right + width));
    }
    // The same for the lower edge, but upwards: pointer y 50, entries 100 high in total and border
    // 10 would end at -60, so sy is 60 and the frame ends at 0.
    if (mousePos.y - bottom - BUTTON_HEIGHT * n < 0) {
        sy = static_cast<int32_t>(bottom - mousePos.y + BUTTON_HEIGHT * n);
    }
    const double x = mousePos.x + sx;
    const double y = mousePos.y + sy;
    setBorders(static_cast<int32_t>(x - left), static_cast<int32_t>(x + width + right),
               static_cast<int32_t>(y - BUTTON_HEIGHT * n - bottom), static_cast<int32_t>(y + top));
    // The entries were placed before the shift was known; they must move by the same amount as the
    // borders or they would leave the frame.
    for (auto& [button, action] : activeList) button->setPos(button->getPos() + HexDraw::vec2d{sx, sy});
    open = true;
}

// Adds the marker buttons to activeList, which the caller has to empty first. The grid starts at
// the present pointer position, not at the place where the menu was opened.
void DebugActionMenu::placeMarkerButtons() {
    const double mx = mousePos.x;
    const double my = mousePos.y;
    const auto n = static_cast<int32_t>(markerButtons.size());
    for (int32_t i = 0; i < n; ++i) {
        DebugButton* button = markerButtons[static_cast<size_t>(i)].get();
        // Six to a row, rows going up: button 7 lands in column 1 of row 1, counted from 0.
        button->setPos({mx + (i % 6) * MARKER_BUTTON_SIZE, my + (i / 6) * MARKER_BUTTON_SIZE});
        activeList.emplace_back(button, MARKER);
    }
    // Rounds up to whole rows: 13 markers need 3 rows, 12 need 2.
    const int32_t rows = (n + 5) / 6;
    const auto [left, right, top, bottom] = getMenuSkinBorderSize();
    const HexDraw::vec2d screen = interface->getSize();
    double sx = 0;
    double sy = 0;
    // The grid's frame reaches 149 pixels plus the border to the right of the pointer. On a screen
    // of 800 with the pointer at 700 and a border of 10, sx is 800 - 149 - 710 = -59, which puts
    // the edge on 800.
    if (mx + 149 + right > screen.x) sx = static_cast<int32_t>(screen.x - 149 - (right + mx));
    if (my + rows * MARKER_BUTTON_SIZE - 13 + top > screen.y) {
        sy = static_cast<int32_t>(screen.y + 13 - (my + rows * MARKER_BUTTON_SIZE + top));
    }
    const double x = mx + sx;
    const double y = my + sy;
    setBorders(static_cast<int32_t>(x - 13 - left), static_cast<int32_t>(x + 149 + right),
               static_cast<int32_t>(y - 13 - bottom), static_cast<int32_t>(y + rows * MARKER_BUTTON_SIZE - 13 + top));
    for (auto& [button, action] : activeList) button->setPos(button->getPos() + HexDraw::vec2d{sx, sy});
}

// ---------------------------------------------------------------- execution

void DebugActionMenu::postSelfUse(uint64_t abilityId) {
    // No aim is needed, so the position is a default one and the target is 0.
    EventHandler::addEvent(
        HexEvent::makeAbilityUseRequestEvent(controlledCreature, abilityId, HexCoord(), HexFace::FACE_TOP, 0));
}

void DebugActionMenu::look() {
    HexTerrain* terrain = world->getTerrain();
    const HexCoord above = menuTile + HexCoord(0, 0, 1);
    const bool seeThrough = terrain != nullptr && terrain->checkInBounds(above) &&
                            isSeeThroughUnselectable(terrain->getTile(above).getTypeId());
    // In the world, a see-through thing above the tile sends the look to the tile even if a
    // creature or item is designated. Otherwise the order is creature, item, tile; over a window
    // the cell above is ignored, since the window covers it.
    if (openedOverMenu || !seeThrough) {
        if (menuCreature != 0) {
            EventHandler::addEvent(HexEvent::makeLookAtCreatureRequestEvent(menuCreature));
        } else if (menuItem != 0) {
            EventHandler::addEvent(HexEvent::makeLookAtItemRequestEvent(menuItem));
        } else {
            EventHandler::addEvent(HexEvent::makeLookAtTileRequestEvent(menuTile, menuFace));
        }
        return;
    }
    EventHandler::addEvent(HexEvent::makeLookAtTileRequestEvent(menuTile, menuFace));
}

void DebugActionMenu::use() {
    // One USE entry can stand for both an item and the thing above the tile, because addButton
    // merges them. This test comes first, so in that case the tile is used and the item is not.
    if (!openedOverMenu && isTopTileUsable(menuTile)) {
        EventHandler::addEvent(HexEvent::makeTileUseRequestEvent(menuTile, menuFace, controlledCreature));
        return;
    }
    if (menuItem != 0) {
        for (const uint64_t abilityId : world->getItem(menuItem)->getAbilities()) {
            const HexAbility::TargetType type = world->getAbility(abilityId)->getTargetType();
            // The first ability that needs no aim is used and the rest are left alone, so the
            // order of the item's abilities decides.
            if (type == HexAbility::TARGET_SELF || type == HexAbility::TARGET_CRAFT) {
                postSelfUse(abilityId);
                return;
            }
        }
        return;
    }
    if (menuCreature != 0) return;
    EventHandler::addEvent(HexEvent::makeTileUseRequestEvent(menuTile, menuFace, controlledCreature));
}

void DebugActionMenu::executeTargetSelectionAbility() {
    // Passes the live creature, slot, tile and face instead of the menu's copies: the aim is
    // chosen after the entry was clicked, when the pointer has moved on to the target.
    HexAbilityTargetResolver::executeTargetSelection(world, pendingTargetAbilities, controlledCreature,
                                                     selectedCreature, slotContainer, slotIndex, pointedTile,
                                                     pointedFace, id);
}

// Works on the copies taken at opening. Cases that break close the menu at the end; ADD_MARKER
// returns early because it swaps the entries for the marker grid.
void DebugActionMenu::executeAction(Action action, uint64_t customId) {
    switch (action) {
    case LOOK: look(); break;
    case INFO:
        if (menuCreature != 0) EventHandler::addEvent(HexEvent::makeSelectedCreatureInfoEvent(menuCreature));
        break;
    case ATTACK:
        if (menuCreature != 0)
            EventHandler::addEvent(HexEvent::makeTargetRequestEvent(controlledCreature, menuCreature));
        break;
    case USE: use(); break;
    case USE_ON:
        if (menuItem != 0) {
            bool appended = false;
            for (const uint64_t abilityId : world->getItem(menuItem)->getAbilities()) {
                const HexAbility::TargetType type = world->getAbility(abilityId)->getTargetType();
                if (type == HexAbility::TARGET_GROUND || type == HexAbility::TARGET_CREATURE ||
                    type == HexAbility::TARGET_ITEM) {
                    // Collects all aimed abilities of the item, leaving the resolver to work with
                    // the whole list. The SELECT release that got here has already passed its test
                    // for pending abilities, so the aiming falls to a later release.
                    pendingTargetAbilities.push_back(abilityId);
                    appended = true;
                }
            }
            if (appended) EventHandler::addEvent(HexEvent::makeCursorUpdateEvent(1, id));
        }
        break;
    case OPEN:
        if (menuItem != 0) {
            const uint64_t container = world->getItem(menuItem)->getContainerId();
            // The request for the container's information is posted ahead of the one to open it.
            // An item without a container id still posts the second.
            if (container != 0) EventHandler::addEvent(HexEvent::makeContainerInfoRequestEvent(container));
            EventHandler::addEvent(HexEvent::makeOpenContainerRequestEvent(menuItem, controlledCreature));
        }
        break;
    case CRAFT:
        if (menuCreature == controlledCreature) {
            for (const uint64_t abilityId : world->getCreature(controlledCreature)->getAbilities()) {
                if (world->getAbility(abilityId)->getTargetType() == HexAbility::TARGET_CRAFT) {
                    postSelfUse(abilityId);
                    break;
                }
            }
        }
        break;
    case EDIT:
        if (selectedAbilitySlot >= 0) {
            EventHandler::addEvent(HexEvent::makeAbilitySlotEditRequestEvent(selectedAbilitySlot));
        }
        break;
    case MOVE_TO:
        // The destination on the minimap is the map position under the pointer at opening;
        // elsewhere it is the frozen tile.
        EventHandler::addEvent(HexEvent::makeCreaturePathMoveRequestEvent(
            controlledCreature, menuMinimap.valid ? menuMinimap.pos : menuTile));
        break;
    case ADD_MARKER:
        // Only the list is emptied; the text buttons stay in actionButtons for the next opening.
        activeList.clear();
        pressedButton = nullptr;
        placeMarkerButtons();
        return; // the menu stays open with the marker grid
    case MARKER:
        if (customId != 0) {
            if (HexMinimapMarkerManager* markers = world->getMinimapMarkerManager()) {
                markers->addMarker(menuMinimap.pos, customId);
            }
        }
        break;
    case REMOVE_MARKER:
        if (menuMinimap.markerSelected) {
            if (HexMinimapMarkerManager* markers = world->getMinimapMarkerManager()) {
                // Uses the position of the marker itself, which is reported separately from the
                // map position under the pointer.
                markers->removeMarker(menuMinimap.markerPos);
            }
        }
        break;
    case USE_AS_PRIMARY_WEAPON:
        if (weaponContainer != 0) {
            EventHandler::addEvent(HexEvent::makeActiveWeaponRequestEvent(controlledCreature, weaponSlot));
        }
        break;
    case READ: {
        DiagnosticLine("DebugActionMenu", "executeAction", __LINE__).value("menu_selected_item_id", menuItem);
        bool found = false;
        if (menuItem != 0) {
            for (const uint64_t abilityId : world->getItem(menuItem)->getAbilities()) {
                const HexAbility::TargetType type = world->getAbility(abilityId)->getTargetType();
                DiagnosticLine("DebugActionMenu", "executeAction", __LINE__)
                    .value("ability_id", abilityId)
                    .value("ability->getTargetType()", static_cast<int32_t>(type));
                if (type == HexAbility::TARGET_READ) {
                    (DiagnosticLine("DebugActionMenu", "executeAction", __LINE__)
                     << "firing ability use request for read ability")
                        .value("main_creature_id", controlledCreature)
                        .value("ability_id", abilityId);
                    // The first readable ability is used; found serves the diagnostic line after
                    // the loop.
                    postSelfUse(abilityId);
                    found = true;
                    break;
                }
            }
        }
        if (menuItem != 0) {
            DiagnosticLine("DebugActionMenu", "executeAction", __LINE__).value("found_read_ability", found ? 1 : 0);
        }
        break;
    }
    case RENAME:
        if (menuCreature != 0) {
            EventHandler::addEvent(HexEvent::makeOpenRenameMenuEvent(controlledCreature, menuCreature));
        }
        break;
    }
    open = false;
}

// ---------------------------------------------------------------- events

void DebugActionMenu::processCreatureControlEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // Control events that are not this client's own are ignored, so the menu keeps acting for the
    // creature it has.
    if (!HexCreatureControlManager::isOwnControlEvent(world, event)) return;
    controlledCreature = creatureId;
}

void DebugActionMenu::processMouseMoveEvent(HexEvent* event) {
    mousePos = {static_cast<double>(event->getValue<int32_t>(HexEvent::POS_X)),
                static_cast<double>(event->getValue<int32_t>(HexEvent::POS_Y))};
    for (auto& [button, action] : activeList) button->setMousePos(mousePos);
}

void DebugActionMenu::processInputActionEvent(HexEvent* event) {
    const auto action = event->getValue<int32_t>(HexEvent::INPUT_ACTION);
    const auto keyAction = event->getValue<int32_t>(HexEvent::KEY_ACTION);
    if (action == HexInputLibrary::ACTION && keyAction == HexInputLibrary::KEY_PRESS) {
        // The same key opens and closes: a press while the menu is open just closes it, without
        // opening a new one at the pointer.
        if (open) {
            open = false;
        } else {
            openMenu();
        }
        return;
    }
    if (action == HexInputLibrary::SELECT && keyAction == HexInputLibrary::KEY_PRESS) {
        // A press outside the entries must clear the memory of an earlier press, or a later
        // release could complete it.
        pressedButton = nullptr;
        if (!focused || !open) return;
        for (const auto& [button, chosen] : activeList) {
            if (button->isSelected()) pressedButton = button;
        }
        return;
    }
    if (action == HexInputLibrary::SELECT && keyAction == HexInputLibrary::KEY_RELEASE) {
        // A click is a press and a release on the same entry: a release that
        // ends a drag begun elsewhere (a window's title, an item) runs nothing.
        const DebugButton* pressed = pressedButton;
        // Cleared before anything runs, with the old value kept in a local, so each press serves
        // for one release at most.
        pressedButton = nullptr;
        // A pending aim takes precedence over an open menu: this release goes to the target and
        // runs no entry.
        if (!pendingTargetAbilities.empty()) {
            executeTargetSelectionAbility();
            return;
        }
        if (focused && open) {
            // Executing may rebuild the list: the scan ends with the action.
            for (const auto& [button, chosen] : activeList) {
                if (button->isSelected()) {
                    if (button == pressed) executeAction(chosen, button->getCustomId());
                    return;
                }
            }
            // A release inside the menu but on no entry leaves it open; one outside it closes the
            // menu below.
            return;
        }
        open = false;
        return;
    }
    if (action == HexInputLibrary::CANCEL && keyAction == HexInputLibrary::KEY_RELEASE) {
        // Escape cancels: an open menu closes without acting.
        open = false;
        return;
    }
    if (action == HexInputLibrary::TEXT_BACKSPACE && keyAction == HexInputLibrary::KEY_PRESS && controlledCreature != 0) {
        // A target of 0 asks for no target at all.
        EventHandler::addEvent(HexEvent::makeTargetRequestEvent(controlledCreature, 0));
    }
}

void DebugActionMenu::processMouseWorldMoveEvent(HexEvent* event) {
    // Updates the live cell alone; an open menu goes on with the cell it was opened on.
    pointedTile = event->getValue<HexCoord>(HexEvent::POS);
    pointedFace = event->getValue<HexFace::Face>(HexEvent::TILE_FACE);
}

void DebugActionMenu::processMouseInventorySlotEvent(HexEvent* event) {
    slotContainer = event->getValue<uint64_t>(HexEvent::CONTAINER_ID);
    slotIndex = event->getValue<uint32_t>(HexEvent::CONTAINER_INDEX);
}

void DebugActionMenu::processCreatureSelectedEvent(HexEvent* event) {
    selectedCreature = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // Rebuilds just while the announcements behind the opening click are still due. Later
    // selections, caused by the pointer moving towards an entry, must not change what the menu is
    // about.
    if (open && awaitingSelection) updateMenu();
}

void DebugActionMenu::processItemSelectedEvent(HexEvent* event) {
    selectedItem = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    if (open && awaitingSelection) updateMenu();
}

void DebugActionMenu::processAbilitySelectedSlotEvent(HexEvent* event) {
    selectedAbilitySlot = event->getValue<int32_t>(HexEvent::SLOT_NUM);
}

void DebugActionMenu::processMiniMapPosEvent(HexEvent* event) {
    minimap.valid = event->getValue<bool>(HexEvent::VALID);
    minimap.pos = event->getValue<HexCoord>(HexEvent::POS);
    minimap.markerSelected = event->getValue<bool>(HexEvent::SELECTED);
    minimap.markerPos = event->getValue<HexCoord>(HexEvent::TARGET_POS);
}

void DebugActionMenu::processCameraAngleEvent(HexEvent* event) {
    cameraAngle = event->getValue<int32_t>(HexEvent::ANGLE);
}

void DebugActionMenu::processMouseOverMenuEvent(HexEvent* event) {
    mouseOverMenu = event->getValue<bool>(HexEvent::VALID);
}

// ---------------------------------------------------------------- drawing

void DebugActionMenu::draw() {
    // The first frame after the opening ends the wait for late selections; from then on the menu's
    // creature and item stay fixed.
    awaitingSelection = false;
    if (!open) return;
    drawBackground();
    for (auto& [button, action] : activeList) button->draw();
}

void DebugActionMenu::drawBackground() {
    DebugSpriteDrawer* skin = InterfaceMetrics::getSheet(InterfaceMetrics::MENU_SKIN_IMAGE_NAME);
    // Without the skin the entries are still drawn, just with no frame behind them.
    if (skin == nullptr) return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslated(center.x, center.y, 0);
    skin->drawMenuBackground(0, 0, size.x, size.y, getSkinScale());
    glPopMatrix();
}

void DebugActionMenu::drawActionButton(DebugButton* button, const std::string& label) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslated(button->getPos().x, button->getPos().y, 0);
    DebugTextDrawer::Color3 color{1, 1, 1};
    // The entry under the pointer changes colour and grows by 5 percent; the pushed matrix keeps
    // that scale from reaching the next entry.
    if (button->isSelected()) {
        color = {0.718f, 0.255f, 0.055f};
        glScaled(1.05, 1.05, 1);
    }
    // The origin is the button's centre, so the text starts 5 pixels inside its left edge: at x
    // -45 for a width of 100.
    DebugTextDrawer::drawOutlinedText2dLeftAligned(label, {static_cast<float>(-button->getSize().x / 2 + 5), 0}, 0,
                                                   color);
    glPopMatrix();
}

void DebugActionMenu::drawMarkerButton(DebugButton* button, uint64_t markerId) {
    const MarkerSource& source = markerSource();
    const HexMinimapMarkerManager* markers = world->getMinimapMarkerManager();
    // The sprite comes from the shared source if it has the function, else from the world's marker
    // manager, else the marker id itself is taken as the sprite id.
    const uint64_t sprite = source.rotatedMarker ? source.rotatedMarker(markerId, cameraAngle)
                            : markers != nullptr ? markers->getRotatedMarker(markerId, cameraAngle)
                                                 : markerId;
    DebugSpriteDrawer* sheet = SpriteSheets::getInstance()->getSprite(sprite);
    if (sheet == nullptr) return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslated(button->getPos().x, button->getPos().y, 0);
    glScaled(button->getSize().x, button->getSize().y, 1);
    // The first argument picks the sheet's cell: 1 for the marker under the pointer, 0 for the
    // others.
    sheet->draw2d(button->isSelected() ? 1 : 0, 0, 1.0);
    glPopMatrix();
}
