#include "graphics/CustomizedSpriteHandler.h"

#include "Diagnostics.h"
#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/SpriteManager.h"

CustomizedSpriteHandler::CustomizedSpriteHandler(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CUSTOMIZE_CREATURE_GRAPHICS_REQUEST_EVENT,
        [this](HexEvent* event) { processCustomizeCreatureGraphicsRequestEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CUSTOMIZE_CREATURE_EXTRA_GRAPHICS_REQUEST_EVENT,
        [this](HexEvent* event) { processCustomizeCreatureExtraGraphicsRequestEvent(event); }, subscriptionLabel()));
}

CustomizedSpriteHandler::~CustomizedSpriteHandler() = default;

bool CustomizedSpriteHandler::acceptsRequest(uint64_t creatureId, const std::vector<Color>& colors) const {
    if (colors.size() > MAX_COLORS) return false;
    // Asking isCreature first keeps an unknown id from reaching the shared
    // placeholder creature, which must never be written.
    if (world == nullptr || !world->isCreature(creatureId)) return false;
    return world->getCreature(creatureId)->getProperty(HexCreature::VALID, HexCreature::EFFECTIVE_PROPERTIES) == 1;
}

void CustomizedSpriteHandler::processCustomizeCreatureGraphicsRequestEvent(HexEvent* event) {
    processRequest(event, Layer::GRAPHICS);
}

void CustomizedSpriteHandler::processCustomizeCreatureExtraGraphicsRequestEvent(HexEvent* event) {
    processRequest(event, Layer::EXTRA_GRAPHICS);
}

void CustomizedSpriteHandler::processRequest(HexEvent* event, Layer layer) {
    uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    uint64_t baseId = event->getValue<uint64_t>(HexEvent::BASE_GRAPHICS_ID);
    std::vector<Color> colors = event->getValue<std::vector<Color>>(HexEvent::COLOR_LIST);
    if (!acceptsRequest(creatureId, colors)) {
        (DiagnosticLine::warning("CustomizedSpriteHandler", __LINE__)
         << "Recolouring refused: unknown or invalid creature, or too many colours. ")
            .value("creature_id", creatureId)
            .value("colors", colors.size());
        return;
    }

    HexCreature::Property property =
        layer == Layer::GRAPHICS ? HexCreature::GRAPHICS_ID : HexCreature::EXTRA_GRAPHICS_ID;
    uint64_t spriteId = 0;
    if (layer == Layer::GRAPHICS || baseId != 0) spriteId = getCustomGraphicsId(baseId, colors);

    HexCreature* creature = world->getCreature(creatureId);
    creature->setProperty(property, static_cast<int32_t>(spriteId), HexCreature::BASE_PROPERTIES);
    creature->setProperty(property, static_cast<int32_t>(spriteId), HexCreature::EFFECTIVE_PROPERTIES);
}

uint64_t CustomizedSpriteHandler::getCustomGraphicsId(uint64_t baseId, const std::vector<Color>& colors) {
    if (colors.empty()) return baseId;
    auto base = customIdsByBase.find(baseId);
    if (base != customIdsByBase.end()) {
        auto found = base->second.find(colors);
        if (found != base->second.end()) return found->second;
    }
    uint64_t customId = SpriteManager::getInstance()->getUniqueGraphicsId();
    addCustomSpriteDefinition(customId, baseId, colors);
    return customId;
}

void CustomizedSpriteHandler::addCustomSpriteDefinition(uint64_t customId, uint64_t baseId,
                                                        const std::vector<Color>& colors) {
    customIdsByBase[baseId].emplace(colors, customId);
    if (auto [entry, added] = customSprites.emplace(customId, CustomSpriteDefinition{baseId, colors}); added) {
        definitionLookup.set(customId, &entry->second);
    }
    SpriteManager::getInstance()->registerCustomizedSpriteName(customId, baseId, colors);
    EventHandler::addEvent(HexEvent::makeCustomGraphicsDefinitionEvent(customId, baseId, colors));
}

CustomizedSpriteHandler::CustomSpriteDefinition
CustomizedSpriteHandler::getCustomSpriteDefinition(uint64_t spriteId) const {
    const CustomSpriteDefinition* found = definitionLookup.find(spriteId);
    return found == nullptr ? CustomSpriteDefinition{} : *found;
}

bool CustomizedSpriteHandler::isCustomSprite(uint64_t spriteId) const {
    return definitionLookup.find(spriteId) != nullptr;
}

uint64_t CustomizedSpriteHandler::resolveBaseSpriteId(uint64_t spriteId) const {
    const CustomSpriteDefinition* found = definitionLookup.find(spriteId);
    return found == nullptr ? spriteId : found->baseId;
}
