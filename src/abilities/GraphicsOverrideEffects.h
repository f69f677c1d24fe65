// The stat effects with which an ability changes a creature's look: an
// override of its GRAPHICS_ID and of its EXTRA_GRAPHICS_ID, each under a
// source id drawn when the ability is built, and, when the ability has a
// status icon, a status mark (an icon-only effect) under the ability's own id
// with a player-facing description. Used by the illusion and the sprite
// override kinds.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

class HexCreature;
class HexWorld;

class GraphicsOverrideEffects {
public:
    // markSourceId: the ability's id; statusIconId 0: no status mark.
    GraphicsOverrideEffects(uint64_t markSourceId, uint64_t statusIconId);

    // Puts the two overrides on the creature.
    void apply(HexCreature* creature, uint64_t graphicsId, uint64_t extraGraphicsId) const;
    // With a status icon: stores the description and puts the mark on the
    // creature, with the ticks (0, 0 for an untimed mark).
    void applyStatusMark(HexWorld* world, HexCreature* creature, const std::string& description, uint32_t startTick,
                         uint32_t endTick) const;
    // Takes the overrides and the mark (with a status icon) off the creature.
    void remove(HexCreature* creature) const;

    uint64_t getGraphicsSourceId() const { return graphicsSourceId; }
    uint64_t getExtraGraphicsSourceId() const { return extraGraphicsSourceId; }

private:
    uint64_t markSourceId;
    uint64_t statusIconId;          // 0 none
    uint64_t graphicsSourceId;      // source id of the GRAPHICS_ID override
    uint64_t extraGraphicsSourceId; // source id of the EXTRA_GRAPHICS_ID override
};
