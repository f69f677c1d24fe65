// The sprite override ability kind (TYPE SPRITE_OVERRIDE), passive: while a
// creature has the ability (for example through an item it wears), its
// sprite is replaced by a configured one recoloured with the creature's own
// colours, optionally with a status mark. One instance overrides one creature
// at a time; losing the ability gives the creature its own look back.
//
// Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/GraphicsOverrideEffects.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <memory>
#include <string>

class EventSubscription;
class HexAbilityLibrary;
class HexEvent;

class SpriteOverrideAbility : public HexAbility {
public:
    // extraGraphicsId and statusIconId: 0 for none.
    SpriteOverrideAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                          uint64_t iconId, uint64_t instanceId, uint64_t graphicsId, uint64_t extraGraphicsId,
                          uint64_t statusIconId, std::string statusDescription);
    ~SpriteOverrideAbility() override;

    // Reads a SPRITE_OVERRIDE definition (GRAPHICS, EXTRA_GRAPHICS,
    // STATUS_ICON, STATUS_DESCRIPTION) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    void processAbilityUpdateEvent(HexEvent* event);

    uint64_t getWearerId() const { return wearerId; }
    uint64_t getGraphicsId() const { return graphicsId; }
    uint64_t getExtraGraphicsId() const { return extraGraphicsId; }
    const std::string& getStatusDescription() const { return statusDescription; }
    const GraphicsOverrideEffects& getEffects() const { return effects; }

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;

private:
    uint64_t graphicsId;
    uint64_t extraGraphicsId;
    std::string statusDescription;
    GraphicsOverrideEffects effects;
    uint64_t wearerId = 0; // the creature wearing the override, 0 none
    std::unique_ptr<EventSubscription> updateSubscription;
};
