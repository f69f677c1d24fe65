// Turns seven game events into visual effects of the effect manager:
// projectiles for attacks and thrown effects, library effects for defences
// and triggered effects, rising numbers for damage and experience, and a
// standing text for chat. It only reads the events and the world; it posts
// nothing and changes nothing in the simulation. The manager owns one and
// subscribes its handlers.
//
// Points are the creatures' drawn points (HexDrawInterpolator) at the
// current tick and fraction, or at a named tick with fraction 0. A creature
// id that names no creature gives the world's placeholder creature.
//
// Threads: main thread, while the event queue drains.
#pragma once

#include "combat/HexCombatHandler.h"

#include <cstdint>

class HexCreature;
class HexEvent;
class HexVisualEffectManager;
class HexWorld;

class GameEventEffects {
public:
    static constexpr int32_t RISING_NUMBER_TICKS = 100;
    static constexpr int32_t RISING_NUMBER_SPEED = 10;
    static constexpr int32_t CHAT_TICKS = 200;

    GameEventEffects(HexWorld* world, HexVisualEffectManager& effects) : world(world), effects(effects) {}

    void processDamageEvent(HexEvent* event);
    void processExperienceEvent(HexEvent* event);
    void processChatEvent(HexEvent* event);
    void processDefenseEvent(HexEvent* event);
    void processTriggerEffectEvent(HexEvent* event);
    void processAttackStartEvent(HexEvent* event);
    void processVisualEffectProjectileEvent(HexEvent* event);

    // Files a projectile from the source towards where the target will be
    // drawn at the arrival tick, 1.0 above both; a melee attack shows only a
    // short stroke across the middle of that path.
    void addAttackProjectileEffect(const HexCreature* source, const HexCreature* target, uint64_t spriteId,
                                   uint32_t duration, uint32_t arrivalTick, HexCombatHandler::AttackType attackType);

private:
    // A rising number over the creature's head, stacked with the others of its cell.
    void addRisingNumber(uint64_t creatureId, int32_t value, float red, float green, float blue);

    HexWorld* world;                 // not owned; may be null (no creature is then found)
    HexVisualEffectManager& effects; // the owner
};
