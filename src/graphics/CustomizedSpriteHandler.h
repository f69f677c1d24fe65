// The server's record of recoloured sprites. A recoloured sprite is a file
// image drawn with a colour list in place of its base palette; it is known by
// a custom sprite id from the sprite registry's counter and defined by the
// pair (base sprite id, colour list). The handler gives each pair requested for
// a creature one custom id, records every definition made on the server,
// enters each custom id under its generated name in the sprite registry and
// announces it with CUSTOM_GRAPHICS_DEFINITION_EVENT, on which every process
// with a window builds the recoloured sheet.
//
// A peer chooses how often its requests come, and one the network passed may
// still be refused here (too many colours, no base image): the refusals'
// warnings are summarised (RefusalSummary), a few lines and then one count
// every ten seconds, not a line each.
//
// Built by the world on the server only; a client learns definitions through
// events. Main thread only, no locks.
#pragma once

#include "IdLookupTable.h"
#include "graphics/Color.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;
class RefusalSummary;

class CustomizedSpriteHandler {
public:
    // A recolouring request with more colours than this is refused: no sprite
    // has a base palette anywhere near as long.
    static constexpr size_t MAX_COLORS = 64;

    // One custom sprite: the file image it recolours and the replacement colours.
    struct CustomSpriteDefinition {
        uint64_t baseId = 0;       // 0 for an id that is not a custom sprite
        std::vector<Color> colors; // colour i replaces base palette entry i
    };

    // Subscribes the two recolouring request handlers, and the tick that
    // closes the refusals' summary windows.
    explicit CustomizedSpriteHandler(HexWorld* world);
    virtual ~CustomizedSpriteHandler();
    CustomizedSpriteHandler(const CustomizedSpriteHandler&) = delete;
    CustomizedSpriteHandler& operator=(const CustomizedSpriteHandler&) = delete;

    // Whether a recolouring request for the creature is served: the world holds
    // the creature and it is valid, and the colour list has at most MAX_COLORS
    // colours. The one check of every request, local or from a peer; the
    // network adds its own rule of which connection may ask for which creature.
    bool acceptsRequest(uint64_t creatureId, const std::vector<Color>& colors) const;
    // Whether a request may recolour the sprite: an image of the sprite
    // folder other than the invalid sprite (never a recoloured sprite, an id
    // no image has, or 0).
    static bool isKnownBaseSprite(uint64_t baseId);

    // Handlers of CUSTOMIZE_CREATURE_GRAPHICS_REQUEST_EVENT and
    // CUSTOMIZE_CREATURE_EXTRA_GRAPHICS_REQUEST_EVENT: the creature's
    // GRAPHICS_ID / EXTRA_GRAPHICS_ID become the custom id of (base, colours),
    // base value first, then effective. An extra-graphics request with base 0
    // clears EXTRA_GRAPHICS_ID; any other base must be isKnownBaseSprite. A
    // refused request changes nothing and prints a warning, summarised as
    // above. A missing field
    // raises the event's error. A look replaces the creature's old one: a
    // definition that a request made for this creature alone, and that no
    // creature of the world shows any more, is forgotten (a creature that
    // changes its colours every moment leaves one definition, not one each
    // time). A definition that another request took too, or that did not
    // come from a request (items, loot, the saved game), stays.
    void processCustomizeCreatureGraphicsRequestEvent(HexEvent* event);
    void processCustomizeCreatureExtraGraphicsRequestEvent(HexEvent* event);

    // The sprite id to show for base recoloured by colours: the base itself
    // for an empty list, the pair's earlier id, or a new id (defined and
    // announced).
    uint64_t getCustomGraphicsId(uint64_t baseId, const std::vector<Color>& colors);
    // Records a custom id (a pair keeps its first id, an id its first
    // definition), registers its generated name with the sprite registry and
    // announces CUSTOM_GRAPHICS_DEFINITION_EVENT. Items, loot, corpses and the
    // saved-game loader register fresh ids here directly, without reuse.
    void addCustomSpriteDefinition(uint64_t customId, uint64_t baseId, const std::vector<Color>& colors);

    // The id's definition; base 0 and no colours when it is not custom.
    CustomSpriteDefinition getCustomSpriteDefinition(uint64_t spriteId) const;
    bool isCustomSprite(uint64_t spriteId) const;
    // The base of a custom id; any other id unchanged.
    uint64_t resolveBaseSpriteId(uint64_t spriteId) const;
    // Every definition by ascending custom id (for the saved-game writer).
    const std::map<uint64_t, CustomSpriteDefinition>& getAllCustomSprites() const { return customSprites; }

    // Prints the count of the refusals of a summary window that has passed by
    // now, once (every tick does).
    void flushRefusals(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

private:
    enum class Layer { GRAPHICS, EXTRA_GRAPHICS };
    void processRequest(HexEvent* event, Layer layer);
    // The custom id of the pair, 0 when it has none.
    uint64_t findPair(uint64_t baseId, const std::vector<Color>& colors) const;
    // Forgets the definition when the creature alone asked for it and no
    // creature of the world wears it.
    void forgetReplacedLook(uint64_t spriteId, uint64_t creatureId);

    HexWorld* world; // the world that owns the handler
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::map<uint64_t, std::map<std::vector<Color>, uint64_t>> customIdsByBase; // base -> colours -> custom id
    std::map<uint64_t, CustomSpriteDefinition> customSprites;                     // custom id -> definition
    // The same definitions found by id in one read: every creature a target
    // setter meets is judged by its base sprite, and with a recoloured sprite
    // per creature the tree above is as deep as the crowd is large. Entries
    // point into the tree, whose nodes stay put; a definition leaves both at once.
    IdLookupTable<const CustomSpriteDefinition> definitionLookup;
    // Custom id made by a look request -> the creature it was made for; 0
    // once another creature's request took it too.
    std::map<uint64_t, uint64_t> lookRequesters;
    std::unique_ptr<RefusalSummary> refusals; // the refused requests' warnings
};
