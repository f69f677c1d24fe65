/*
 * Builds the window's elements when it opens, destroys them when it closes, and turns clicks into
 * sprite changes or a creation request. Opening and closing both go through setActive, reached
 * from the set-up and control events. createElements lays out fields, buttons and pickers in the
 * current area, which must be set first; a picker's callback leads to updatePalettes and an arrow
 * button to executeAction, and both feed the preview. The sprite lists and the two indices outlive
 * the elements, so body and hair survive closing while name and colours do not.
 */
#include "graphics/menus/DebugCreatureSetupMenu.h"

#include "HexStringLibrary.h"
#include "HexStringListLibrary.h"
#include "HexWorld.h"
#include "client/HexInputLibrary.h"
#include "control/HexCreatureControlManager.h"
#include "control/RemoteCreatureHandler.h"
#include "creatures/HexCreatureLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/ColorDefs.h"
#include "graphics/DebugSpriteDrawer.h"
#include "graphics/HexColor.h"
#include "graphics/SpriteManager.h"
#include "graphics/SpriteSheets.h"
#include "graphics/interface/DebugButton.h"
#include "graphics/interface/TextField.h"
#include "graphics/menus/ColorPaletteMenu.h"
#include "graphics/menus/PlayerPreviewMenu.h"
#include "graphics/text/DebugTextDrawer.h"
#include "random/HexRandom.h"
#include "saving/ProfileHandler.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace {

// The pickers: key, caption and colour list, in the order their random first
// choices are drawn and their choices are restored.
struct PaletteKind {
    const char* key;
    const char* caption;
    const std::vector<Color>* colors;
};

const std::vector<PaletteKind>& paletteKinds() {
    static const std::vector<PaletteKind> kinds = {
        {"skin_color_palette", "Skin Color", &ColorDefs::PLAYER_SKIN_COLORS},
        {"hair_color_palette", "Hair Color", &ColorDefs::PLAYER_HAIR_COLORS},
        {"eye_color_palette", "Eye Color", &ColorDefs::PLAYER_EYE_COLORS},
        {"shirt_color_palette", "Shirt Color", &ColorDefs::PLAYER_SHIRT_COLORS},
        {"pants_color_palette", "Pants Color", &ColorDefs::PLAYER_PANTS_COLORS},
        {"shoes_color_palette", "Shoes Color", &ColorDefs::PLAYER_SHOES_COLORS},
    };
    return kinds;
}

// A random index below count; 0 for an empty list.
int randomIndex(size_t count) { return count == 0 ? 0 : static_cast<int>(static_cast<size_t>(std::rand()) % count); }

// currentHairs returns a reference, so the empty case needs an object that outlives the call.
const std::vector<uint64_t> NO_HAIRS;

} // namespace

// The order of the last four steps matters: hair lists are looked up per loaded body sprite, the
// random body needs the body list, and the random hair is drawn from that body's list. The window
// starts closed and has no elements until an event opens it.
DebugCreatureSetupMenu::DebugCreatureSetupMenu(int argc, char** argv, HexWorld* world)
    : DebugInterfaceMenuI(world, false), argc(argc), argv(argv) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_SETUP_REQUEST_EVENT, [this](HexEvent* event) { processCreatureSetupEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CONTROL_EVENT, [this](HexEvent* event) { processCreatureControlEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MOUSE_MOVE_EVENT, [this](HexEvent* event) { processMouseMoveEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::INPUT_ACTION_EVENT, [this](HexEvent* event) { processInputActionEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::NEW_CLIENT_CONNECTION_EVENT, [this](HexEvent* event) { processNewConnectionEvent(event); },
        subscriptionLabel()));
    loadPlayerGraphics();
    loadHairGraphics();
    bodyIndex = randomIndex(playerSprites.size());
    hairIndex = randomIndex(currentHairs().size());
}

// Defined here because the header only forward-declares the element types, and deleting them needs
// the full types. The subscriptions' callbacks capture this, so they must end with the window.
DebugCreatureSetupMenu::~DebugCreatureSetupMenu() {
    palettes.clear();
    textFields.clear();
    buttons.clear();
    preview.reset();
    subscriptions.clear();
}

void DebugCreatureSetupMenu::loadPlayerGraphics() {
    playerSprites.clear();
    const HexStringListLibrary* lists = HexStringListLibrary::getInstance();
    HexStringLibrary* strings = HexStringLibrary::getInstance();
    for (uint64_t stringId : lists->getStringList(lists->getStringListId("player_sprites"))) {
        playerSprites.push_back(SpriteManager::getInstance()->getImageId(strings->getString(stringId)));
    }
}

void DebugCreatureSetupMenu::loadHairGraphics() {
    hairSprites.clear();
    const HexStringListLibrary* lists = HexStringListLibrary::getInstance();
    HexStringLibrary* strings = HexStringLibrary::getInstance();
    SpriteManager* sprites = SpriteManager::getInstance();
    for (uint64_t body : playerSprites) {
        // The hair list of a body carries the body's image name. List id 0 means there is none;
        // the body then gets no entry and shows without hair.
        const uint64_t listId = lists->getStringListId(sprites->getImageName(body));
        if (listId == 0) continue;
        for (uint64_t stringId : lists->getStringOrderedList(listId)) {
            hairSprites[body].push_back(sprites->getImageId(strings->getString(stringId)));
        }
    }
}

// Not const because operator[] adds an empty list for a body without hairs. Map entries stay put,
// so the returned reference remains valid when others are added.
const std::vector<uint64_t>& DebugCreatureSetupMenu::currentHairs() {
    if (playerSprites.empty()) return NO_HAIRS;
    return hairSprites[playerSprites[static_cast<size_t>(bodyIndex)]];
}

uint64_t DebugCreatureSetupMenu::getBodySprite() const {
    return playerSprites.empty() ? 0 : playerSprites[static_cast<size_t>(bodyIndex)];
}

// Uses find instead of currentHairs so it can stay const. hairIndex must already fit the current
// body's list, which updateHair ensures after a body change.
uint64_t DebugCreatureSetupMenu::getHairSprite() const {
    auto hairs = hairSprites.find(getBodySprite());
    if (hairs == hairSprites.end() || hairs->second.empty()) return 0;
    return hairs->second[static_cast<size_t>(hairIndex)];
}

// ---------------------------------------------------------------- area

void DebugCreatureSetupMenu::setBorders(int32_t newMinX, int32_t newMaxX, int32_t newMinY, int32_t newMaxY) {
    // The base call comes first because createElements reads the new area and centre. The rebuild
    // carries over the typed name and the chosen colours, so a resize loses neither.
    DebugInterfaceMenuI::setBorders(newMinX, newMaxX, newMinY, newMaxY);
    if (active) createElements();
}

// Turns centre and size into edges, truncated toward zero, and hands them to the overload above,
// which also does the rebuild. Centre 400 with width 401 gives 199.5 and 600.5, so edges 199 and
// 600.
void DebugCreatureSetupMenu::setBorders(HexDraw::vec2d newCenter, HexDraw::vec2d newSize) {
    setBorders(static_cast<int32_t>(std::trunc(newCenter.x - 0.5 * newSize.x)),
               static_cast<int32_t>(std::trunc(newCenter.x + 0.5 * newSize.x)),
               static_cast<int32_t>(std::trunc(newCenter.y - 0.5 * newSize.y)),
               static_cast<int32_t>(std::trunc(newCenter.y + 0.5 * newSize.y)));
}

bool DebugCreatureSetupMenu::checkFocus(HexDraw::vec2d point) {
    if (!active) return false;
    return DebugInterfaceMenuI::checkFocus(point);
}

// ---------------------------------------------------------------- open and close

void DebugCreatureSetupMenu::setActive(bool value) {
    if (active == value) return;
    if (value) {
        // No elements exist at this point, so createElements draws a new random name and random
        // colours; bodyIndex and hairIndex keep their last values.
        createElements();
    } else {
        preview.reset();
        buttons.clear();
        textFields.clear();
        palettes.clear();
    }
    active = value;
}

// Without a world or a control manager nothing can be controlled, which counts as controlling
// creature 0 and opens the window.
void DebugCreatureSetupMenu::updateState() {
    const HexCreatureControlManager* control = world != nullptr ? world->getCreatureControlManager() : nullptr;
    setActive(control == nullptr || control->getControlledCreatureId() == 0);
}

bool DebugCreatureSetupMenu::concernsOtherPlayer(HexEvent* event) const {
    return !HexCreatureControlManager::isOwnControlEvent(world, event);
}

void DebugCreatureSetupMenu::processCreatureSetupEvent(HexEvent* event) {
    if (concernsOtherPlayer(event)) return;
    // The request does not open the window by itself: if a creature is already controlled, this
    // closes it instead.
    updateState();
}

void DebugCreatureSetupMenu::processCreatureControlEvent(HexEvent* event) {
    // A server's remote players get their looks from their own windows.
    if (concernsOtherPlayer(event)) return;
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // Must come before setActive, which destroys the pickers the colours are read from. A closed
    // window has no choices to send, so gaining control by another route customises nothing.
    if (active) {
        // The colours chosen now, not at the press of "Create".
        EventHandler::addEvent(
            HexEvent::makeCustomizeCreatureGraphicsRequestEvent(creatureId, getBodySprite(), getPlayerPalette()));
        EventHandler::addEvent(
            HexEvent::makeCustomizeCreatureExtraGraphicsRequestEvent(creatureId, getHairSprite(), getPlayerPalette()));
    }
    // Creature 0 means none, so losing the creature opens the window again.
    setActive(creatureId == 0);
}

// A server's own player stays on connection 0, so connections made to it must not change the
// address of the creation request.
void DebugCreatureSetupMenu::processNewConnectionEvent(HexEvent* event) {
    if (world != nullptr && world->isServer()) return;
    connectionId = event->getValue<uint64_t>(HexEvent::CONNECTION_ID);
}

// ---------------------------------------------------------------- elements

void DebugCreatureSetupMenu::createElements() {
    // Picks and name are copied out before the old elements go. Existing pickers mean a rebuild,
    // which keeps the picks; otherwise the window is opening and they are random.
    std::map<std::string, int> chosen;
    if (!palettes.empty()) {
        for (const auto& [key, palette] : palettes) chosen[key] = palette->getSelectedIndex();
    } else {
        for (const PaletteKind& kind : paletteKinds()) chosen[kind.key] = randomIndex(kind.colors->size());
    }
    std::string name;
    if (!textFields.empty()) {
        name = textFields["name_field"]->getText();
    } else {
        const HexStringListLibrary* lists = HexStringListLibrary::getInstance();
        const std::set<uint64_t>& names = lists->getStringList(lists->getStringListId("human_names"));
        if (!names.empty()) name = HexStringLibrary::getInstance()->getString(HexRandom::randFromSet(names));
    }
    preview.reset();
    buttons.clear();
    textFields.clear();
    palettes.clear();

    // Layout units from integer division: u is a row height, c a picker's width, 2t by u an arrow
    // button. An area of 960 by 810 gives u 67, q 120, s 60, t 33 and c 240. Y grows upwards, so
    // rows are counted down from top.
    const int32_t W = maxX - minX;
    const int32_t H = maxY - minY;
    const int32_t u = H / 12;
    const int32_t q = W / 8;
    const int32_t s = W / 16;
    const int32_t t = H / 24;
    const int32_t c = W / 4;
    const int32_t top = maxY - 5;
    const double cx = center.x;
    SpriteManager* sprites = SpriteManager::getInstance();
    const uint64_t leftArrow = sprites->getImageId("menu_arrow_left.png");
    const uint64_t rightArrow = sprites->getImageId("menu_arrow_right.png");
    auto trunc = [](double value) { return static_cast<int32_t>(std::trunc(value)); };

    preview = std::make_unique<PlayerPreviewMenu>(getBodySprite());
    preview->setBorders(minX + 5, trunc(cx - 5), top - 6 * u, top);

    auto addField = [this](const std::string& key, const std::string& text, bool editable, int32_t x0, int32_t x1,
                           int32_t y0, int32_t y1) {
        auto field = std::make_unique<TextField>(text, editable);
        // There is no creature yet: a key typed into the name is the name's.
        field->setAnnouncesFocus(editable);
        if (!editable) {
            field->setDrawBorders(false);
            field->setDrawBackground(false);
            field->setAlignment(TextField::CENTER);
        }
        field->setBorders(x0, x1, y0, y1);
        textFields[key] = std::move(field);
    };
    auto addSpriteButton = [this](const std::string& key, uint64_t sprite, int32_t x0, int32_t x1, int32_t y0,
                                  int32_t y1) {
        auto button = std::make_unique<DebugButton>();
        button->setShape(DebugButton::RECTANGLE);
        button->setBorders(x0, x1, y0, y1);
        button->setDrawFunction([this, sprite](DebugButton* self) { drawSpriteButton(self, sprite); });
        buttons[key] = std::move(button);
    };
    addField("name_field", name, true, minX + 5, trunc(cx - 5), top - 7 * u, top - 6 * u);
    // The number is a placeholder; updateHair at the end writes the real one.
    addField("hair_type_field", "Hair 1", false, minX + q + 10, trunc(cx - 10 - q), top - 8 * u, top - 7 * u);
    // Arrows are centred s + 5 from the edges of the left half and are 2t wide: with s 60 and t 33
    // this one spans minX + 32 to minX + 98, clear of the label that starts at minX + 130.
    addSpriteButton("left_hair_button", leftArrow, minX + s + 5 - t, minX + s + 5 + t, top - 8 * u, top - 7 * u);
    addSpriteButton("right_hair_button", rightArrow, trunc(cx - 5 - s - t), trunc(cx - 5 - s + t), top - 8 * u,
                    top - 7 * u);
    addField("body_type_field", "Body " + std::to_string(bodyIndex + 1), false, minX + q + 10, trunc(cx - 10 - q),
             top - 9 * u, top - 8 * u);
    addSpriteButton("left_body_button", leftArrow, minX + s + 5 - t, minX + s + 5 + t, top - 9 * u, top - 8 * u);
    addSpriteButton("right_body_button", rightArrow, trunc(cx - 5 - s - t), trunc(cx - 5 - s + t), top - 9 * u,
                    top - 8 * u);

    struct Place {
        const char* key;
        int32_t x0, x1, y0, y1;
    };
    // The right half holds two columns of pickers: four rows each for the upper four, three for
    // eyes and shoes. Every key in paletteKinds needs an entry here, because the selection loop
    // below dereferences palettes[key], which would be null for a picker never built.
    const Place places[] = {
        {"hair_color_palette", trunc(cx), trunc(cx + c), top - 4 * u, top},
        {"skin_color_palette", trunc(cx + c), maxX, top - 4 * u, top},
        {"shirt_color_palette", trunc(cx + c), maxX, top - 8 * u, top - 4 * u},
        {"pants_color_palette", trunc(cx), trunc(cx + c), top - 8 * u, top - 4 * u},
        {"eye_color_palette", trunc(cx), trunc(cx + c), top - 11 * u, top - 8 * u},
        {"shoes_color_palette", trunc(cx + c), maxX, top - 11 * u, top - 8 * u},
    };
    for (const Place& place : places) {
        for (const PaletteKind& kind : paletteKinds()) {
            if (std::string(kind.key) != place.key) continue;
            auto palette = std::make_unique<ColorPaletteMenu>(kind.caption, u, 4, *kind.colors);
            palette->setUpdateCallback([this] { updatePalettes(); });
            palette->setBorders(place.x0, place.x1, place.y0, place.y1);
            palettes[kind.key] = std::move(palette);
        }
    }

    auto create = std::make_unique<DebugButton>();
    create->setShape(DebugButton::RECTANGLE);
    create->setSize({W / 3.0, static_cast<double>(u)});
    create->setPos({static_cast<double>((minX + maxX) / 2), static_cast<double>(minY + u)});
    create->setDrawFunction([this](DebugButton* self) { drawButton(self, "Create", 2.0); });
    buttons["create_character_button"] = std::move(create);

    // setSelectedIndex does not run the callback, so the six picks are set first and the preview
    // is recoloured once afterwards.
    for (const PaletteKind& kind : paletteKinds()) palettes[kind.key]->setSelectedIndex(chosen[kind.key]);
    // Colours before hair: updateHair calls setExtraSprite, which recolours the overlay with the
    // palette the preview holds by then.
    updatePalettes();
    updateHair();
}

// The key order is spelled out because iterating the map would yield eye, hair, pants, shirt,
// shoes, skin and so move colours to other positions in the result. While the window is closed
// there are no pickers to read.
std::vector<Color> DebugCreatureSetupMenu::getPlayerPalette() const {
    std::vector<Color> colors;
    for (const char* key : {"skin_color_palette", "hair_color_palette", "eye_color_palette", "shirt_color_palette",
                            "pants_color_palette", "shoes_color_palette"}) {
        auto palette = palettes.find(key);
        if (palette != palettes.end()) colors.push_back(palette->second->getSelectedColor());
    }
    return HexColor::generatePaletteWithShadows(colors);
}

// Also run by a picker after a choice. Body and overlay get the same palette, so a click rebuilds
// the body sheet and, if there is hair, the overlay.
void DebugCreatureSetupMenu::updatePalettes() {
    if (!preview) return;
    preview->setColorPalette(getPlayerPalette());
    preview->setExtraColorPalette(getPlayerPalette());
}

// Fits hairIndex to the current body's list before getHairSprite indexes with it: index 7 with 5
// hairs becomes 4. With no hairs the index and the sprite are 0 and the label still reads "Hair
// 1".
void DebugCreatureSetupMenu::updateHair() {
    const std::vector<uint64_t>& hairs = currentHairs();
    hairIndex = hairs.empty() ? 0 : std::min(hairIndex, static_cast<int>(hairs.size()) - 1);
    if (preview) preview->setExtraSprite(getHairSprite());
    if (TextField* label = getTextField("hair_type_field")) label->setText("Hair " + std::to_string(hairIndex + 1));
}

// ---------------------------------------------------------------- input and actions

void DebugCreatureSetupMenu::processMouseMoveEvent(HexEvent* event) {
    const HexDraw::vec2d point{static_cast<double>(event->getValue<int32_t>(HexEvent::POS_X)),
                               static_cast<double>(event->getValue<int32_t>(HexEvent::POS_Y))};
    for (auto& [key, button] : buttons) button->setMousePos(point);
}

// A press only marks SELECT as held, for the arrows' look; the action runs on release over a
// button, so moving off before letting go cancels it. While closed there are no buttons, and a
// release just clears the mark.
void DebugCreatureSetupMenu::processInputActionEvent(HexEvent* event) {
    const auto action = event->getValue<int32_t>(HexEvent::INPUT_ACTION);
    const auto keyAction = event->getValue<int32_t>(HexEvent::KEY_ACTION);
    if (action != HexInputLibrary::SELECT) return;
    if (keyAction == HexInputLibrary::KEY_PRESS) {
        selectPressed = true;
    } else if (keyAction == HexInputLibrary::KEY_RELEASE) {
        selectPressed = false;
        for (auto& [key, button] : buttons) {
            if (button->isSelected()) {
                const std::string chosen = key;
                executeAction(chosen);
                return;
            }
        }
    }
}

void DebugCreatureSetupMenu::executeAction(const std::string& action) {
    if (action == "create_character_button") {
        const uint64_t creatureType =
            HexCreatureLibrary::getInstance()->getCreatureId(RemoteCreatureHandler::NEW_PLAYER_KIND);
        const TextField* nameField = getTextField("name_field");
        const std::string name = nameField != nullptr ? nameField->getText() : std::string();
        std::string profileUid;
        try {
            profileUid = ProfileHandler(argc, argv).getProfileUniqueId();
        } catch (const std::exception& error) {
            // Without the profile the server could not keep the creature for the player.
            std::cout << error.what() << '\n' << std::flush;
            return;
        }
        // The window stays open after the request; processCreatureControlEvent closes it when
        // control arrives, and reads body, hair and colours at that time.
        EventHandler::addEvent(
            HexEvent::makeCreatureControlRequestEvent(connectionId, profileUid, 0, creatureType, name));
        return;
    }
    const bool hair = action == "left_hair_button" || action == "right_hair_button";
    const bool body = action == "left_body_button" || action == "right_body_button";
    if (!hair && !body) return;
    const bool left = action == "left_hair_button" || action == "left_body_button";
    if (hair) {
        const uint64_t n = currentHairs().size();
        if (n == 0) return;
        // Steps with wrap-around. Adding n first keeps the unsigned sum from falling below zero,
        // since -1 is converted to unsigned and the addition wraps. With n 5, left from 0 gives (5
        // + 0 - 1) % 5 = 4 and right from 4 gives 10 % 5 = 0.
        hairIndex = static_cast<int>((n + static_cast<uint64_t>(hairIndex) + (left ? -1 : 1)) % n);
        if (preview) preview->setExtraSprite(getHairSprite());
        if (TextField* label = getTextField("hair_type_field")) {
            label->setText("Hair " + std::to_string(hairIndex + 1));
        }
        return;
    }
    const uint64_t m = playerSprites.size();
    if (m == 0) return;
    bodyIndex = static_cast<int>((m + static_cast<uint64_t>(bodyIndex) + (left ? -1 : 1)) % m);
    if (preview) preview->setBaseSprite(getBodySprite());
    if (TextField* label = getTextField("body_type_field")) label->setText("Body " + std::to_string(bodyIndex + 1));
    // The new body has its own hair list, so index, overlay and label are brought in line last.
    updateHair();
}

TextField* DebugCreatureSetupMenu::getTextField(const std::string& key) const {
    auto found = textFields.find(key);
    return found == textFields.end() ? nullptr : found->second.get();
}

DebugButton* DebugCreatureSetupMenu::getButton(const std::string& key) const {
    auto found = buttons.find(key);
    return found == buttons.end() ? nullptr : found->second.get();
}

ColorPaletteMenu* DebugCreatureSetupMenu::getPalette(const std::string& key) const {
    auto found = palettes.find(key);
    return found == palettes.end() ? nullptr : found->second.get();
}

// ---------------------------------------------------------------- drawing

void DebugCreatureSetupMenu::draw() {
    if (!active) return;
    glColor4f(0.2f, 0.2f, 0.2f, 0.8f);
    glBegin(GL_QUADS);
    glVertex3i(minX, minY, 0);
    glVertex3i(maxX, minY, 0);
    glVertex3i(maxX, maxY, 0);
    glVertex3i(minX, maxY, 0);
    glEnd();
    if (preview) preview->draw();
    for (auto& [key, field] : textFields) field->draw();
    for (auto& [key, button] : buttons) button->draw();
    for (auto& [key, palette] : palettes) palette->draw();
}

void DebugCreatureSetupMenu::drawSpriteButton(DebugButton* button, uint64_t sprite) {
    // Frame 0 is idle, 1 hovered and 2 hovered with SELECT held, so an arrow's sheet needs three
    // columns.
    const unsigned column = !button->isSelected() ? 0 : (selectPressed ? 2 : 1);
    glPushMatrix();
    glTranslated(button->getPos().x, button->getPos().y, 0);
    // The sprite is drawn at size 1 and stretched to the button, so its proportions follow the
    // rectangle, not the image.
    glScaled(button->getSize().x, button->getSize().y, 1);
    if (DebugSpriteDrawer* sheet = SpriteSheets::getInstance()->getSprite(sprite)) {
        sheet->draw2d(column, 0, 1.0);
    }
    glPopMatrix();
}

void DebugCreatureSetupMenu::drawButton(DebugButton* button, const std::string& text, double scale) {
    const bool hovered = button->isSelected();
    // Hovering enlarges the text slightly, from 2.0 to 2.1 for "Create", about the button's
    // position because the translation precedes the scaling.
    const double k = hovered ? scale + 0.1 : scale;
    glPushMatrix();
    glTranslated(button->getPos().x, button->getPos().y, 0);
    glScaled(k, k, 1);
    const DebugTextDrawer::Color3 colour =
        hovered ? DebugTextDrawer::Color3{0.718f, 0.255f, 0.055f} : DebugTextDrawer::Color3{1, 1, 1};
    DebugTextDrawer::drawOutlinedText2d(text, {0, 0}, 0, colour, DebugTextDrawer::CENTER);
    glPopMatrix();
}
