/*
 * Keeps the looks of one creature in step with whether it holds this ability instance. The
 * constructor subscribes to ability updates, and processAbilityUpdateEvent compares what the
 * creature has now with the remembered wearerId, touching the effects when the two disagree.
 * loadDefinition comes first in time: it turns the text of a definition into the ids and the
 * description that later instances are built with.
 */
#include "abilities/SpriteOverrideAbility.h"

#include "HexWorld.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/CustomizedSpriteHandler.h"
#include "graphics/SpriteManager.h"

#include <algorithm>
#include <utility>

SpriteOverrideAbility::SpriteOverrideAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                             DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                             uint64_t graphicsId, uint64_t extraGraphicsId, uint64_t statusIconId,
                                             std::string statusDescription)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), graphicsId(graphicsId),
      extraGraphicsId(extraGraphicsId), statusDescription(std::move(statusDescription)),
      effects(getId(), statusIconId) {
    // The callback captures this, so the subscription must not outlive the instance; as the last
    // member declared it is destroyed first, before effects.
    updateSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_UPDATE_EVENT, HexEvent::ABILITY_ID, getId(),
        [this](HexEvent* event) { processAbilityUpdateEvent(event); }, subscriptionLabel());
}

// Defined here because the header only forward-declares EventSubscription, and unique_ptr needs
// the full type to delete it.
SpriteOverrideAbility::~SpriteOverrideAbility() = default;

HexAbility::ExecuteCheckResult SpriteOverrideAbility::can_execute_custom(uint64_t, HexCoord, HexFace::Face,
                                                                         uint64_t) {
    return ABILITY_PASSIVE;
}

void SpriteOverrideAbility::processAbilityUpdateEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    if (getWorld() == nullptr) {
        return;
    }
    HexCreature* creature = getWorld()->getCreature(creatureId);
    const bool has = creature->isAbility(getId());
    // A repeated update for the current wearer matches neither branch, so the effects are not
    // applied a second time.
    if (has && creatureId != wearerId) {
        CustomizedSpriteHandler* sprites = getWorld()->getCustomizedSpriteHandler();
        if (sprites == nullptr) {
            return; // recoloured sprites are made on the server only
        }
        // The base value names the creature's own sprite, so the colours do not come from an
        // effective value.
        const auto ownSprite =
            static_cast<uint64_t>(creature->getProperty(HexCreature::GRAPHICS_ID, HexCreature::BASE_PROPERTIES));
        const std::vector<Color> colors = sprites->getCustomSpriteDefinition(ownSprite).colors;
        effects.apply(creature, sprites->getCustomGraphicsId(graphicsId, colors),
                      extraGraphicsId != 0 ? sprites->getCustomGraphicsId(extraGraphicsId, colors) : 0);
        effects.applyStatusMark(getWorld(), creature, statusDescription, 0, 0);
        wearerId = creatureId;
    } else if (!has && creatureId == wearerId) {
        effects.remove(creature);
        // Without this reset the same creature could not get the override back later, because its
        // id would still equal wearerId.
        wearerId = 0;
    }
}

void SpriteOverrideAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common; // TARGET_NONE, NO_GROUP, cooldown 0
    uint64_t graphicsId = 0;
    uint64_t extraGraphicsId = 0;
    uint64_t statusIcon = 0;
    std::string description;

    // The handlers write to the locals above by reference, so readProperties has to run before
    // registerKind takes the values; a key missing from the definition leaves its 0 or empty text.
    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    handlers["GRAPHICS"] = [&](const std::string& value) {
        graphicsId = SpriteManager::getInstance()->getImageId(value);
    };
    handlers["EXTRA_GRAPHICS"] = [&](const std::string& value) {
        extraGraphicsId = SpriteManager::getInstance()->getImageId(value);
    };
    HexAbilityLibrary::addStatusIconHandler(handlers, statusIcon);
    handlers["STATUS_DESCRIPTION"] = [&](const std::string& value) { description = HexFileLoader::trim(value); };
    HexAbilityLibrary::readProperties(entries, handlers);

    registerKind<SpriteOverrideAbility>(library, common, graphicsId, extraGraphicsId, statusIcon, description);
}
