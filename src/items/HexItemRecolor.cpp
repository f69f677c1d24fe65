/*
 * Builds a fresh custom sprite for an item by joining the item's current image with the colour
 * list of another sprite.
 */
#include "items/HexItemRecolor.h"

#include "HexWorld.h"
#include "graphics/CustomizedSpriteHandler.h"
#include "graphics/SpriteManager.h"
#include "items/HexItem.h"

bool HexItemRecolor::isCustomSprite(HexWorld* world, uint64_t graphicsId) {
    // A null world, a missing handler and sprite id 0 all give false, so copySourceColors can use
    // the handler unchecked afterwards.
    CustomizedSpriteHandler* sprites = world != nullptr ? world->getCustomizedSpriteHandler() : nullptr;
    return sprites != nullptr && graphicsId != 0 && sprites->isCustomSprite(graphicsId);
}

void HexItemRecolor::copySourceColors(HexWorld* world, HexItem* item, uint64_t sourceGraphicsId) {
    if (!isCustomSprite(world, sourceGraphicsId)) return;
    CustomizedSpriteHandler* sprites = world->getCustomizedSpriteHandler();
    const CustomizedSpriteHandler::CustomSpriteDefinition source = sprites->getCustomSpriteDefinition(sourceGraphicsId);
    const uint64_t graphicsId = SpriteManager::getInstance()->getUniqueGraphicsId();
    // GRAPHICS must be read as the base here, before it is overwritten below.
    sprites->addCustomSpriteDefinition(graphicsId, static_cast<uint32_t>(item->getProperty(HexItem::GRAPHICS)),
                                       source.colors);
    item->setProperty(HexItem::GRAPHICS, static_cast<int32_t>(graphicsId));
}
