/*
 * Turns combat, reward, chat and effect events into short-lived visuals. A handler reads the
 * event's fields, looks up the creatures they name, and hands the manager either a library effect
 * id or a factory closure with the cells to file the effect under. The manager runs the factory at
 * once with those same cells, so points are worked out during the event and closures may refer to
 * the handler's locals. Drawn positions come from the interpolator, except for a projectile
 * without a thrower, which flies between the bare cells.
 */
#include "graphics/effects/GameEventEffects.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "events/HexEvent.h"
#include "graphics/HexVisualEffectLibrary.h"
#include "graphics/effects/HexVisualEffectManager.h"
#include "graphics/effects/ProjectileVisualEffect.h"
#include "graphics/effects/SlidingTextVisualEffect.h"
#include "graphics/effects/TextVisualEffect.h"
#include "graphics/view/HexDrawInterpolator.h"

#include <memory>
#include <optional>
#include <string>

namespace {

// Without a world the placeholder creature is returned, so callers can ask the result for its
// position and properties without a null test.
const HexCreature* creatureOf(HexWorld* world, uint64_t id) {
    return world != nullptr ? world->getCreature(id) : HexCreature::getInvalidCreature();
}

const HexTerrain* terrainOf(HexWorld* world) {
    return world != nullptr ? world->getTerrain() : nullptr;
}

// Where a name or a message stands above a creature.
double headHeight(const HexCreature* creature) {
    // The property counts thousandths: a NAME_HEIGHT of 500 gives 2.0 + 0.5 = 2.5 above the
    // creature's point.
    return 2.0 + 0.001 * creature->getProperty(HexCreature::NAME_HEIGHT, HexCreature::EFFECTIVE_PROPERTIES);
}

uint64_t projectileSprite(uint64_t effectId) {
    return HexVisualEffectLibrary::getInstance()->getVisualEffectProperties(effectId).spriteId;
}

// Works on its own copy of the point, so a caller can pass on both the raised point and the
// untouched one, as addRisingNumber does.
WorldPoint raised(WorldPoint point, double height) {
    point.z += height;
    return point;
}

} // namespace

// The effect receives two fixed points, at head height and at the creature's base, and no
// creature: the number stays over the spot where the creature was drawn when the event came, even
// if it walks on.
void GameEventEffects::addRisingNumber(uint64_t creatureId, int32_t value, float red, float green, float blue) {
    const HexCreature* creature = creatureOf(world, creatureId);
    const VisualEffectPainter::Colour colour{red, green, blue};
    effects.addEffect(HexVisualEffectManager::CellFactory([this, creature, value, colour](HexCoord cell) {
                          const WorldPoint base =
                              HexDrawInterpolator::calculateCreatureInterpPos(terrainOf(world), creature, cell);
                          return std::make_shared<SlidingTextVisualEffect>(
                              raised(base, headHeight(creature)), base, std::to_string(value), colour,
                              RISING_NUMBER_SPEED, RISING_NUMBER_TICKS);
                      }),
                      creature->getPos());
}

void GameEventEffects::processDamageEvent(HexEvent* event) {
    const auto target = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    const auto damage = event->getValue<int32_t>(HexEvent::DAMAGE_VALUE);
    // Only exactly zero is silent; a negative value would be shown with its minus sign.
    if (damage == 0) {
        return;
    }
    addRisingNumber(target, damage, 0.7f, 0.0f, 0.0f);
}

// Unlike damage, a value of 0 is not filtered here and shows as "0".
void GameEventEffects::processExperienceEvent(HexEvent* event) {
    const auto creature = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto experience = event->getValue<int32_t>(HexEvent::EXPERIENCE);
    addRisingNumber(creature, experience, 0.8f, 0.8f, 0.8f);
}

void GameEventEffects::processChatEvent(HexEvent* event) {
    const auto speakerId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto text = event->getValue<std::string>(HexEvent::TEXT);
    const HexCreature* speaker = creatureOf(world, speakerId);
    constexpr float CHANNEL = 1.0f / 255.0f;
    const VisualEffectPainter::Colour white{255 * CHANNEL, 255 * CHANNEL, 255 * CHANNEL};
    // The text is captured by reference, which holds only because addEffect calls the factory
    // before it returns. A factory kept for later would need its own copy.
    effects.addEffect(HexVisualEffectManager::CellFactory([this, speaker, &text, white](HexCoord cell) {
                          const WorldPoint at =
                              HexDrawInterpolator::calculateCreatureInterpPos(terrainOf(world), speaker, cell);
                          return std::make_shared<TextVisualEffect>(raised(at, headHeight(speaker)), text, white,
                                                                    CHAT_TICKS);
                      }),
                      speaker->getPos());
}

// Which effect plays is a property of the defender, read with its effective value. A property of 0
// shows nothing, because startEffect returns early on id 0.
void GameEventEffects::processDefenseEvent(HexEvent* event) {
    const auto defenderId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    const HexCreature* defender = creatureOf(world, defenderId);
    const auto effectId = static_cast<uint64_t>(
        defender->getProperty(HexCreature::DEFENSE_EFFECT_ID, HexCreature::EFFECTIVE_PROPERTIES));
    effects.startEffect(effectId, defender->getPos(), defenderId, std::nullopt);
}

// The cell comes from the event and not from the creature, so the effect can be filed where no
// creature stands. With creature id 0 the manager places it at the cell's own point.
void GameEventEffects::processTriggerEffectEvent(HexEvent* event) {
    const auto cell = event->getValue<HexCoord>(HexEvent::POS);
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto effectId = event->getValue<uint64_t>(HexEvent::EFFECT_ID);
    std::optional<std::string> text;
    // The text is an optional field. Without it a variable-text effect falls back on the words in
    // its library definition.
    if (event->hasField(HexEvent::TEXT)) {
        text = event->getValue<std::string>(HexEvent::TEXT);
    }
    effects.startEffect(effectId, cell, creatureId, text);
}

void GameEventEffects::processAttackStartEvent(HexEvent* event) {
    // Every field is read before any test, so a short event fails whatever it carries.
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto targetId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    const auto attackStartId = event->getValue<uint64_t>(HexEvent::ATTACK_START_ID);
    const auto attackType = event->getValue<HexCombatHandler::AttackType>(HexEvent::ATTACK_TYPE);
    const auto effectId = event->getValue<uint64_t>(HexEvent::EFFECT_ID);
    const auto startTick = event->getValue<uint32_t>(HexEvent::START_TICK);
    const auto endTick = event->getValue<uint32_t>(HexEvent::END_TICK);
    // Attacks without an effect leave before the library is asked for a sprite.
    if (effectId == 0) {
        return;
    }
    const uint64_t sprite = projectileSprite(effectId);
    const HexCreature* source = creatureOf(world, creatureId);
    const HexCreature* target = creatureOf(world, targetId);
    if (attackStartId != creatureId) {
        // A bounced attack starts at the creature it bounced off.
        source = creatureOf(world, attackStartId);
    }
    // A projectile needs time to fly: with equal ticks the duration would be 0 and the effect
    // would be finished as soon as it was made.
    if (startTick == endTick) {
        return;
    }
    // The unsigned difference stays right when the tick counter wraps: a start of 4294967290 and
    // an end of 4 give 10 ticks.
    addAttackProjectileEffect(source, target, sprite, endTick - startTick, endTick, attackType);
}

// The start is the source's drawn point now, while the end is computed for the arrival tick. The
// effect is filed under the source's present cell.
void GameEventEffects::addAttackProjectileEffect(const HexCreature* source, const HexCreature* target,
                                                 uint64_t spriteId, uint32_t duration, uint32_t arrivalTick,
                                                 HexCombatHandler::AttackType attackType) {
    effects.addEffect(
        HexVisualEffectManager::TravelFactory([this, source, target, spriteId, duration, arrivalTick,
                                               attackType](HexCoord from, HexCoord to) {
            WorldPoint a = raised(HexDrawInterpolator::calculateCreatureInterpPos(terrainOf(world), source, from), 1.0);
            // Aimed where a walking target will be when the projectile arrives.
            WorldPoint b = raised(
                HexDrawInterpolator::calculateCreatureInterpPos(terrainOf(world), target, to, arrivalTick, 0.0f), 1.0);
            // A melee stroke runs from 1% of the path before its middle to 1% after it. With a.x =
            // 0 and b.x = 10 the middle is 5 and d is 0.1, so it moves from 4.9 to 5.1, over the
            // same duration as a full flight would take.
            if (attackType == HexCombatHandler::MEELE_ATTACK_TYPE) {
                const WorldPoint middle{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
                const WorldPoint d{(b.x - a.x) * 0.01, (b.y - a.y) * 0.01, (b.z - a.z) * 0.01};
                a = middle - d;
                b = middle + d;
            }
            return std::make_shared<ProjectileVisualEffect>(a, b, spriteId, static_cast<int32_t>(duration));
        }),
        source->getPos(), target->getPos());
}

void GameEventEffects::processVisualEffectProjectileEvent(HexEvent* event) {
    const auto startTick = event->getValue<uint32_t>(HexEvent::START_TICK);
    const auto endTick = event->getValue<uint32_t>(HexEvent::END_TICK);
    const auto effectId = event->getValue<uint64_t>(HexEvent::EFFECT_ID);
    const auto from = event->getValue<HexCoord>(HexEvent::POS);
    const auto to = event->getValue<HexCoord>(HexEvent::TARGET_POS);
    const uint64_t sprite = projectileSprite(effectId);
    const auto duration = static_cast<int32_t>(endTick - startTick);
    // The presence of CREATURE_ID chooses the kind of flight: with it, TARGET_ID must be there too
    // and both ends are creatures; without it, only the two cells count.
    if (event->hasField(HexEvent::CREATURE_ID)) {
        const HexCreature* thrower = creatureOf(world, event->getValue<uint64_t>(HexEvent::CREATURE_ID));
        const HexCreature* target = creatureOf(world, event->getValue<uint64_t>(HexEvent::TARGET_ID));
        // Both ends are pinned to the event's own ticks, the thrower at the start and the target
        // at the end, so the path does not depend on the moment the event is handled. The cells
        // passed to the interpolator are those of the event, not the creatures' present ones as in
        // an attack.
        effects.addEffect(HexVisualEffectManager::TravelFactory([this, thrower, target, startTick, endTick, sprite,
                                                                 duration](HexCoord a, HexCoord b) {
                              const WorldPoint start = raised(HexDrawInterpolator::calculateCreatureInterpPos(
                                                                  terrainOf(world), thrower, a, startTick, 0.0f),
                                                              1.0);
                              const WorldPoint end = raised(HexDrawInterpolator::calculateCreatureInterpPos(
                                                                terrainOf(world), target, b, endTick, 0.0f),
                                                            1.0);
                              return std::make_shared<ProjectileVisualEffect>(start, end, sprite, duration);
                          }),
                          from, to);
        return;
    }
    // This flight needs neither world nor creatures: it joins the two cells' own points, raised by
    // 0.2 instead of the 1.0 used between creatures.
    effects.addEffect(HexVisualEffectManager::TravelFactory([sprite, duration](HexCoord a, HexCoord b) {
                          std::array<float, 3> start = a.toXYZ();
                          std::array<float, 3> end = b.toXYZ();
                          start[2] += 0.2f;
                          end[2] += 0.2f;
                          return std::make_shared<ProjectileVisualEffect>(WorldPoint::fromFloats(start),
                                                                          WorldPoint::fromFloats(end), sprite,
                                                                          duration);
                      }),
                      from, to);
}
