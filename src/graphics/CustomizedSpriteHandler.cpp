/*
 * Serves recolouring requests for creatures and keeps the definitions behind custom sprite ids. A
 * request event is checked first, then its base and colours are turned into an id, new or reused;
 * the id goes into the creature's base and effective values, and the look it replaces is dropped
 * if nobody else needs it. Four maps have to agree: the pair index, the definitions, the pointer
 * look-up into them and the requesters of looks. Additions go through addCustomSpriteDefinition
 * and removals through forgetReplacedLook, which keep the first three in step.
 */
#include "graphics/CustomizedSpriteHandler.h"

#include "Diagnostics.h"
#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/SpriteManager.h"
#include "network/RefusalSummary.h"

#include <iostream>

// The callbacks capture this, so the subscriptions are members and end with the handler.
CustomizedSpriteHandler::CustomizedSpriteHandler(HexWorld* world)
    : world(world), refusals(std::make_unique<RefusalSummary>(
                        std::cout, "Warning. CustomizedSpriteHandler: ",
                        " more recolouring requests were refused in the last 10 s.")) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CUSTOMIZE_CREATURE_GRAPHICS_REQUEST_EVENT,
        [this](HexEvent* event) { processCustomizeCreatureGraphicsRequestEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CUSTOMIZE_CREATURE_EXTRA_GRAPHICS_REQUEST_EVENT,
        [this](HexEvent* event) { processCustomizeCreatureExtraGraphicsRequestEvent(event); }, subscriptionLabel()));
    // The tick's event is ignored; flushRefusals takes its default time, which is evaluated afresh
    // on each call.
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TICK_EVENT, [this](HexEvent*) { flushRefusals(); }, subscriptionLabel()));
}

// Defaulted here and not in the header, because deleting the unique_ptr members needs the complete
// EventSubscription and RefusalSummary types.
CustomizedSpriteHandler::~CustomizedSpriteHandler() = default;

bool CustomizedSpriteHandler::isKnownBaseSprite(uint64_t baseId) {
    // A file image of the sprite folder: the invalid sprite (id 0 and its
    // file), ids no image has and recoloured sprites are no base to recolour.
    const SpriteManager* sprites = SpriteManager::getInstance();
    // The name test catches the invalid sprite's file where it carries an id other than
    // INVALID_ID.
    return baseId != SpriteManager::INVALID_ID && !sprites->getImagePath(baseId).empty() &&
           sprites->getImageName(baseId) != SpriteManager::INVALID_IMAGE_NAME;
}

// Changes nothing and prints nothing, so it can be asked ahead of a request; the warning is left
// to processRequest.
bool CustomizedSpriteHandler::acceptsRequest(uint64_t creatureId, const std::vector<Color>& colors) const {
    // 64 colours pass, 65 do not. An empty list passes too and stands for the plain base sprite.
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

// Both layers share this path and differ in the property written and in the meaning of base 0. All
// checks come before the first write, so a refused request leaves the creature and the maps as
// they were.
void CustomizedSpriteHandler::processRequest(HexEvent* event, Layer layer) {
    uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    uint64_t baseId = event->getValue<uint64_t>(HexEvent::BASE_GRAPHICS_ID);
    std::vector<Color> colors = event->getValue<std::vector<Color>>(HexEvent::COLOR_LIST);
    if (!acceptsRequest(creatureId, colors)) {
        // admit() decides whether this refusal still gets a line of its own or only adds to the
        // later count.
        if (refusals->admit()) {
            (DiagnosticLine::warning("CustomizedSpriteHandler", __LINE__)
             << "Recolouring refused: unknown or invalid creature, or too many colours. ")
                .value("creature_id", creatureId)
                .value("colors", colors.size());
        }
        return;
    }
    // Extra graphics of base 0 are taken off; any other base must be a
    // sprite of the sprite folder.
    if (!(layer == Layer::EXTRA_GRAPHICS && baseId == 0) && !isKnownBaseSprite(baseId)) {
        if (refusals->admit()) {
            (DiagnosticLine::warning("CustomizedSpriteHandler", __LINE__)
             << "Recolouring refused: the base is no sprite of the sprite folder. ")
                .value("creature_id", creatureId)
                .value("base_graphics_id", baseId);
        }
        return;
    }

    HexCreature::Property property =
        layer == Layer::GRAPHICS ? HexCreature::GRAPHICS_ID : HexCreature::EXTRA_GRAPHICS_ID;
    HexCreature* creature = world->getCreature(creatureId);
    // Ids are kept in signed 32-bit properties. Going through uint32_t stops the sign from
    // spreading: 3000000000 is stored as -1294967296 and comes back as 3000000000, not as a huge
    // 64-bit number.
    const auto previous = static_cast<uint64_t>(
        static_cast<uint32_t>(creature->getProperty(property, HexCreature::BASE_PROPERTIES)));
    // Stays 0 when extra graphics are taken off, which clears the property below.
    uint64_t spriteId = 0;
    bool made = false;
    if (layer == Layer::GRAPHICS || baseId != 0) {
        // Has to be asked before getCustomGraphicsId, which creates the pair and would make it
        // look like an old one. An empty list makes nothing, since the base itself is shown.
        made = !colors.empty() && findPair(baseId, colors) == 0;
        spriteId = getCustomGraphicsId(baseId, colors);
    }

    creature->setProperty(property, static_cast<int32_t>(spriteId), HexCreature::BASE_PROPERTIES);
    creature->setProperty(property, static_cast<int32_t>(spriteId), HexCreature::EFFECTIVE_PROPERTIES);
    // Only a look made by this very request gets a requester. A creature asking again for its own
    // look leaves the entry alone, and plain bases or looks made elsewhere have no entry to
    // change.
    if (made) {
        lookRequesters[spriteId] = creatureId;
    } else if (auto shared = lookRequesters.find(spriteId);
               shared != lookRequesters.end() && shared->second != creatureId) {
        shared->second = 0; // another creature asked for the same look: never forgotten
    }
    // Comes after the new id is written: with the old id still on the creature, the search for
    // wearers would find it and keep the definition.
    if (previous != spriteId) {
        forgetReplacedLook(previous, creatureId);
    }
}

void CustomizedSpriteHandler::flushRefusals(std::chrono::steady_clock::time_point now) { refusals->flush(now); }

// Lists are compared colour by colour in order, so the same colours in another order are another
// pair.
uint64_t CustomizedSpriteHandler::findPair(uint64_t baseId, const std::vector<Color>& colors) const {
    auto base = customIdsByBase.find(baseId);
    if (base == customIdsByBase.end()) return 0;
    auto found = base->second.find(colors);
    return found == base->second.end() ? 0 : found->second;
}

// Cleans only the handler's own maps. Should the same pair be requested later, it gets a fresh id
// and a new announcement.
void CustomizedSpriteHandler::forgetReplacedLook(uint64_t spriteId, uint64_t creatureId) {
    auto requester = lookRequesters.find(spriteId);
    // Plain bases, looks of items and id 0 have no requester, and a shared look has requester 0;
    // they end here, before the walk over all creatures.
    if (requester == lookRequesters.end() || requester->second != creatureId) {
        return;
    }
    // A creature that took the look otherwise (a sprite override lends the
    // colours of a creature's look to its own sprite) still shows it.
    for (const auto& [id, other] : world->getAllCreatures()) {
        // Four values per creature are compared, since a look may sit in either layer and in the
        // base or the effective value alone.
        for (auto property : {HexCreature::GRAPHICS_ID, HexCreature::EXTRA_GRAPHICS_ID}) {
            for (auto values : {HexCreature::BASE_PROPERTIES, HexCreature::EFFECTIVE_PROPERTIES}) {
                if (static_cast<uint64_t>(static_cast<uint32_t>(other->getProperty(property, values))) == spriteId) {
                    return;
                }
            }
        }
    }
    lookRequesters.erase(requester);
    const auto definition = customSprites.find(spriteId);
    if (definition == customSprites.end()) {
        return;
    }
    if (auto base = customIdsByBase.find(definition->second.baseId); base != customIdsByBase.end()) {
        // The pair goes only if it still leads to this id, because the same pair can be defined
        // under several ids and the index knows just the first.
        if (auto pair = base->second.find(definition->second.colors);
            pair != base->second.end() && pair->second == spriteId) {
            base->second.erase(pair);
        }
        if (base->second.empty()) {
            customIdsByBase.erase(base);
        }
    }
    // The look-up points into the node erased next, so its entry goes first. The node goes last
    // because its base and colours were needed to find the pair.
    definitionLookup.erase(spriteId);
    customSprites.erase(definition);
}

// Does not check the base; processRequest has done so for requests, and other callers answer for
// their own.
uint64_t CustomizedSpriteHandler::getCustomGraphicsId(uint64_t baseId, const std::vector<Color>& colors) {
    if (colors.empty()) return baseId;
    if (const uint64_t known = findPair(baseId, colors); known != 0) return known;
    uint64_t customId = SpriteManager::getInstance()->getUniqueGraphicsId();
    addCustomSpriteDefinition(customId, baseId, colors);
    return customId;
}

void CustomizedSpriteHandler::addCustomSpriteDefinition(uint64_t customId, uint64_t baseId,
                                                        const std::vector<Color>& colors) {
    // emplace keeps what is there: if a pair is defined as 900 and then as 901, requests still get
    // 900, while customSprites holds both.
    customIdsByBase[baseId].emplace(colors, customId);
    // Only a newly added definition sets the pointer; an existing node already has one.
    if (auto [entry, added] = customSprites.emplace(customId, CustomSpriteDefinition{baseId, colors}); added) {
        definitionLookup.set(customId, &entry->second);
    }
    // The name and the announcement follow on each call, also when the id was recorded before.
    SpriteManager::getInstance()->registerCustomizedSpriteName(customId, baseId, colors);
    EventHandler::addEvent(HexEvent::makeCustomGraphicsDefinitionEvent(customId, baseId, colors));
}

// Returns a copy, which stays usable after the definition is forgotten.
CustomizedSpriteHandler::CustomSpriteDefinition
CustomizedSpriteHandler::getCustomSpriteDefinition(uint64_t spriteId) const {
    const CustomSpriteDefinition* found = definitionLookup.find(spriteId);
    return found == nullptr ? CustomSpriteDefinition{} : *found;
}

bool CustomizedSpriteHandler::isCustomSprite(uint64_t spriteId) const {
    return definitionLookup.find(spriteId) != nullptr;
}

// One step is enough for requested looks, whose base is never itself a recoloured sprite.
uint64_t CustomizedSpriteHandler::resolveBaseSpriteId(uint64_t spriteId) const {
    const CustomSpriteDefinition* found = definitionLookup.find(spriteId);
    return found == nullptr ? spriteId : found->baseId;
}
