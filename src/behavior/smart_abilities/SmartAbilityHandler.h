// The decision object of one ability kind for computer-controlled creatures:
// whether to use an ability now and at what. A handler only reads the world;
// when it decides to act it posts the ABILITY_USE_REQUEST_EVENT a player's
// key would, so the ability manager checks and pays the use as for a player.
// Handlers keep nothing between calls and are shared by all creatures.
//
// Main thread only.
#pragma once

#include <cstdint>

class HexAbility;
class HexWorld;
struct SmartAbilityContext;

class SmartAbilityHandler {
public:
    virtual ~SmartAbilityHandler() = default;
    // True when it posted a use request.
    virtual bool tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability,
                        const SmartAbilityContext& context) = 0;
};
