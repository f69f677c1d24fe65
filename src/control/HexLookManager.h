// The look manager: answers the player's look requests (LOOK_AT_CREATURE_,
// LOOK_AT_TILE_ and LOOK_AT_ITEM_REQUEST_EVENT, posted by the action window)
// with one green INFO_MESSAGE_EVENT to the creature this process controls.
// The text is the definition's own description, or a sentence beginning
// "You see "; an item's text is followed by its ability descriptions and its
// combat and wielding facts, one per line. The requests never cross the
// network: the answer is composed from this world's copy of the creature,
// tile or item, so a client describes what it holds itself.
//
// The texts are composed by the describe functions, which take the
// definition libraries they read (the process-wide ones in the handlers), so
// that they can be checked against definitions of a test's own. Every world
// builds one and owns it. Main thread only, inside the bus's dispatch.
#pragma once

#include "geometry/HexCoord.h"
#include "geometry/HexFace.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EventSubscription;
class HexAbilityLibrary;
class HexCreature;
class HexCreatureLibrary;
class HexEvent;
class HexItem;
class HexItemLibrary;
class HexTileLibrary;
class HexWorld;

class HexLookManager {
public:
    // The colour of every answer (a green).
    static constexpr uint8_t COLOR_R = 40;
    static constexpr uint8_t COLOR_G = 185;
    static constexpr uint8_t COLOR_B = 40;

    explicit HexLookManager(HexWorld* world);
    virtual ~HexLookManager();
    HexLookManager(const HexLookManager&) = delete;
    HexLookManager& operator=(const HexLookManager&) = delete;

    // Each handler posts exactly one answer; a request without its fields
    // throws the event's missing-field error first. Ids the world does not
    // hold are described through the world's placeholders.
    void processLookAtCreature(HexEvent* event);
    void processLookAtTile(HexEvent* event);
    void processLookAtItem(HexEvent* event);

    // The type's description, else "You see a " and the type's name.
    static std::string describeCreature(const HexCreature& creature, const HexCreatureLibrary& creatures);
    // The tile at pos, or on the top face the one above it when that one is
    // drawn but neither selectable nor opaque (a plant, a fence top): its
    // type's description, else "You see " and the type's name.
    static std::string describeTile(HexWorld& world, const HexCoord& pos, HexFace::Face face,
                                    const HexTileLibrary& tiles);
    // The description (plural for a stack when there is one, with the stack
    // size put after its "You see "), else "You see <count> <name>"; then the
    // item's ability descriptions, attack and defence, range, weight, hands
    // and the statistics it blocks, one fact a line.
    static std::string describeItem(HexWorld& world, const HexItem& item, const HexItemLibrary& items,
                                    const HexAbilityLibrary& abilities);

private:
    // Posts the answer to the creature this process controls (0 with none).
    void answer(const std::string& text) const;

    HexWorld* world; // not owned
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
