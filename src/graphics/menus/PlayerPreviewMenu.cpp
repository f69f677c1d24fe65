/*
 * Keeps a body sheet and an overlay sheet recoloured to the current palettes and draws both in the
 * same facing. The setters store their value and rebuild the affected sheet at once under its
 * fixed id, so draw needs only the shown ids, the area and the direction. Mouse moves decide
 * whether the pointer is inside, and scroll events turn the figure only then.
 */
#include "graphics/menus/PlayerPreviewMenu.h"

#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/DebugSpriteDrawer.h"
#include "graphics/SpriteSheets.h"

#include <GL/gl.h>

PlayerPreviewMenu::PlayerPreviewMenu(uint64_t sprite)
    : DebugInterfaceMenuI(nullptr, false), baseSprite(sprite), shownBaseSprite(sprite) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MOUSE_MOVE_EVENT, [this](HexEvent* event) { processMouseMoveEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MOUSE_SCROLL_EVENT, [this](HexEvent* event) { processMouseScrollEvent(event); },
        subscriptionLabel()));
}

PlayerPreviewMenu::~PlayerPreviewMenu() { subscriptions.clear(); }

void PlayerPreviewMenu::setBorders(int32_t newMinX, int32_t newMaxX, int32_t newMinY, int32_t newMaxY) {
    DebugInterfaceMenuI::setBorders(newMinX, newMaxX, newMinY, newMaxY);
}

void PlayerPreviewMenu::setBaseSprite(uint64_t sprite) {
    baseSprite = sprite;
    SpriteSheets::getInstance()->createCustomizedSpriteId(CUSTOM_BASE_SPRITE_ID, baseSprite, palette);
    shownBaseSprite = CUSTOM_BASE_SPRITE_ID;
}

void PlayerPreviewMenu::setColorPalette(const std::vector<Color>& colors) {
    palette = colors;
    // Recolours from baseSprite, never from the shown sheet, so successive changes do not build on
    // each other.
    SpriteSheets::getInstance()->createCustomizedSpriteId(CUSTOM_BASE_SPRITE_ID, baseSprite, palette);
    shownBaseSprite = CUSTOM_BASE_SPRITE_ID;
}

void PlayerPreviewMenu::setExtraSprite(uint64_t sprite) {
    // Replaces colours set earlier through setExtraColorPalette, so setColorPalette has to come
    // before this call.
    extraPalette = palette;
    extraSprite = sprite;
    if (extraSprite != 0) {
        SpriteSheets::getInstance()->createCustomizedSpriteId(CUSTOM_EXTRA_SPRITE_ID, extraSprite, extraPalette);
        shownExtraSprite = CUSTOM_EXTRA_SPRITE_ID;
    } else {
        shownExtraSprite = 0;
    }
}

void PlayerPreviewMenu::setExtraColorPalette(const std::vector<Color>& colors) {
    extraPalette = colors;
    if (extraSprite != 0) {
        SpriteSheets::getInstance()->createCustomizedSpriteId(CUSTOM_EXTRA_SPRITE_ID, extraSprite, extraPalette);
        shownExtraSprite = CUSTOM_EXTRA_SPRITE_ID;
    } else {
        shownExtraSprite = 0;
    }
}

void PlayerPreviewMenu::draw() {
    SpriteSheets* sprites = SpriteSheets::getInstance();
    const double scale = maxY - minY;
    glPushMatrix();
    glTranslated(center.x, center.y, 0);
    if (DebugSpriteDrawer* body = sprites->getSprite(shownBaseSprite)) {
        body->draw2d(static_cast<unsigned>(direction), 0, scale);
    }
    if (shownExtraSprite != 0) {
        if (DebugSpriteDrawer* overlay = sprites->getSprite(shownExtraSprite)) {
            overlay->draw2d(static_cast<unsigned>(direction), 0, scale);
        }
    }
    glPopMatrix();
}

void PlayerPreviewMenu::processMouseMoveEvent(HexEvent* event) {
    const auto x = event->getValue<int32_t>(HexEvent::POS_X);
    const auto y = event->getValue<int32_t>(HexEvent::POS_Y);
    // Strict on all four sides: a pointer on the border counts as outside.
    hovered = minX < x && x < maxX && minY < y && y < maxY;
}

void PlayerPreviewMenu::processMouseScrollEvent(HexEvent* event) {
    const auto amount = event->getValue<int32_t>(HexEvent::POS_Y);
    if (!hovered || amount == 0) {
        return;
    }
    // One step per event, whatever the amount. Adding 5 or 7 before % 6 steps by -1 or +1 without
    // a negative value: a negative amount at 0 gives 5, a positive one at 5 gives 12 % 6 = 0.
    direction = amount < 0 ? (direction + 5) % 6 : (direction + 7) % 6;
}
