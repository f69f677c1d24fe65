/*
 * Keeps the running visual effects in a map from anchor cell to list, and feeds it from events.
 * The constructor subscribes a tick handler and the game event handlers; those call back into
 * startEffect or addEffect, which build an effect and file it under its cell. On each tick event
 * the effects are updated, those that changed cell are filed anew, and finished ones are dropped
 * together with lists left empty. Readers get a cell's effects through getEffects.
 */
#include "graphics/effects/HexVisualEffectManager.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/effects/GameEventEffects.h"
#include "graphics/effects/HexVisualEffect.h"
#include "graphics/effects/ImageAnimationVisualEffect.h"
#include "graphics/effects/SlidingTextVisualEffect.h"
#include "graphics/view/HexDrawInterpolator.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

HexVisualEffectManager::HexVisualEffectManager(HexWorld* world)
    : world(world), eventEffects(std::make_unique<GameEventEffects>(world, *this)) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TICK_EVENT, [this](HexEvent* event) { processTickEvent(event); }, subscriptionLabel()));
    // The callbacks hold this raw pointer, so the subscriptions must end before eventEffects is
    // destroyed; the destructor clears them first.
    GameEventEffects* handlers = eventEffects.get();
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::DAMAGE_EVENT, [handlers](HexEvent* event) { handlers->processDamageEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::DEFENSE_EVENT, [handlers](HexEvent* event) { handlers->processDefenseEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::ATTACK_START_EVENT, [handlers](HexEvent* event) { handlers->processAttackStartEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::REWARD_EXPERIENCE_EVENT, [handlers](HexEvent* event) { handlers->processExperienceEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::VISUAL_EFFECT_PROJECTILE_EVENT,
        [handlers](HexEvent* event) { handlers->processVisualEffectProjectileEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CHAT_MESSAGE_EVENT, [handlers](HexEvent* event) { handlers->processChatEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TRIGGER_EFFECT_EVENT, [handlers](HexEvent* event) { handlers->processTriggerEffectEvent(event); },
        subscriptionLabel()));
}

HexVisualEffectManager::~HexVisualEffectManager() {
    // An effect released first could still be called by a handler of this manager.
    subscriptions.clear();
    effects.clear();
}

// Returns a copy of the list: its shared pointers keep the effects alive for the caller even if a
// later tick drops them. A cell without effects gives an empty list, and the lookup adds no entry
// to the map.
HexVisualEffectManager::EffectList HexVisualEffectManager::getEffects(const HexCoord& cell) const {
    const auto found = effects.find(cell);
    return found != effects.end() ? found->second : EffectList{};
}

// Chooses the effect's class from the definition and its place from the creature, if one is given,
// or else from the cell. Id 0 or a missing world leaves the creature null and the point at the
// cell.
std::shared_ptr<HexVisualEffect>
HexVisualEffectManager::makeEffect(const HexVisualEffectLibrary::EffectProperties& definition, const HexCoord& cell,
                                   uint64_t creatureId, const std::optional<std::string>& text) const {
    WorldPoint point = WorldPoint::fromFloats(cell.toXYZ());
    const HexCreature* creature = nullptr;
    if (creatureId != 0 && world != nullptr) {
        creature = world->getCreature(creatureId);
        // Only this case passes on the creature's id instead of a point. The others below take the
        // creature's drawn point once, at creation.
        if (definition.anchorType == HexVisualEffectLibrary::CREATURE &&
            definition.effectType == HexVisualEffectLibrary::IMAGE_ANIMATION) {
            return std::make_shared<ImageAnimationVisualEffect>(world, creatureId, definition.zOffset,
                                                                definition.spriteId, definition.duration);
        }
        point = HexDrawInterpolator::calculateCreatureInterpPos(world->getTerrain(), creature, cell);
    }

    switch (definition.effectType) {
    case HexVisualEffectLibrary::IMAGE_ANIMATION:
        return std::make_shared<ImageAnimationVisualEffect>(WorldPoint{point.x, point.y, point.z + definition.zOffset},
                                                            point, definition.spriteId, definition.duration);
    case HexVisualEffectLibrary::SLIDING_TEXT:
    case HexVisualEffectLibrary::VARIABLE_TEXT: {
        std::string words = definition.text;
        // Passed text counts only for VARIABLE_TEXT, and even an empty string then replaces the
        // library's words; SLIDING_TEXT ignores it.
        if (definition.effectType == HexVisualEffectLibrary::VARIABLE_TEXT && text.has_value()) {
            words = *text;
        }
        constexpr float CHANNEL = 1.0f / 255.0f;
        // Library colours run to 255 and are scaled to 1: a channel of 51 becomes 0.2.
        const VisualEffectPainter::Colour colour = {definition.colorR * CHANNEL, definition.colorG * CHANNEL,
                                                    definition.colorB * CHANNEL};
        double startHeight = point.z + 2.0;
        // For a point at height 1 and a NAME_HEIGHT of 500 the text starts at 1 + 2 + 0.5 = 3.5;
        // without a creature it starts at 3.
        if (creature != nullptr) {
            startHeight += 0.001 * creature->getProperty(HexCreature::NAME_HEIGHT, HexCreature::EFFECTIVE_PROPERTIES);
        }
        return std::make_shared<SlidingTextVisualEffect>(WorldPoint{point.x, point.y, startHeight}, point, words,
                                                         colour, definition.speed, definition.duration);
    }
    }
    // Reached only for a type the switch does not name. The exception leaves through addEffect
    // before anything has been filed.
    throw std::runtime_error("unknown visual effect type");
}

void HexVisualEffectManager::startEffect(uint64_t effectId, const HexCoord& cell, uint64_t creatureId,
                                         const std::optional<std::string>& text) {
    if (effectId == 0) {
        return;
    }
    const HexVisualEffectLibrary::EffectProperties& definition =
        HexVisualEffectLibrary::getInstance()->getVisualEffectProperties(effectId);
    // The definition and text are captured by reference, since the factory runs inside this
    // addEffect call.
    addEffect(CellFactory([this, &definition, creatureId, &text](HexCoord at) {
                  return makeEffect(definition, at, creatureId, text);
              }),
              cell);
}

void HexVisualEffectManager::addEffect(const CellFactory& factory, const HexCoord& cell) {
    std::shared_ptr<HexVisualEffect> effect = factory(cell);
    if (effect == nullptr) {
        return;
    }
    effect->setAnchorCoord(cell);
    // Must come before the new effect is filed: the list then holds only the older texts, and the
    // new one is not pushed away from itself.
    pushOverlappingSlidingText(effect.get(), cell);
    effects[cell].push_back(std::move(effect));
}

// A travelling effect is filed under the cell it starts from; later ticks move it on. No stacking
// is done here.
void HexVisualEffectManager::addEffect(const TravelFactory& factory, const HexCoord& from, const HexCoord& to) {
    std::shared_ptr<HexVisualEffect> effect = factory(from, to);
    if (effect == nullptr) {
        return;
    }
    effect->setAnchorCoord(from);
    effects[from].push_back(std::move(effect));
}

// Makes room for a new sliding text by raising the older ones of its cell; the new one stays where
// it is. Effects of other kinds are left alone.
void HexVisualEffectManager::pushOverlappingSlidingText(const HexVisualEffect* effect, const HexCoord& cell) {
    const auto* added = dynamic_cast<const SlidingTextVisualEffect*>(effect);
    if (added == nullptr) {
        return;
    }
    const auto found = effects.find(cell);
    if (found == effects.end()) {
        return;
    }
    std::vector<std::pair<float, SlidingTextVisualEffect*>> texts;
    for (const std::shared_ptr<HexVisualEffect>& other : found->second) {
        if (auto* sliding = dynamic_cast<SlidingTextVisualEffect*>(other.get())) {
            texts.emplace_back(sliding->getCurrentTextZ(), sliding);
        }
    }
    // The walk below needs the texts from lowest to highest, since each push decides how much room
    // the next text has.
    std::sort(texts.begin(), texts.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    const float gap = getStackingGap();
    // The level is the lowest height the next text may have. With a gap of 0.5, a new text at 2.0
    // and others at 2.2, 2.6 and 4.0, it starts at 2.5: the first is pushed by 0.3, the second by
    // 0.4 to 3.0, and the third, above 3.5, stays.
    float level = added->getCurrentTextZ() + gap;
    for (const auto& [height, text] : texts) {
        if (level > height) {
            text->pushUpText(level - height);
            level += gap;
        } else {
            level = height + gap;
        }
    }
}

void HexVisualEffectManager::processTickEvent(HexEvent* /*event*/) {
    // Moves are applied after every effect has been updated, so the map is
    // never changed while it is walked and no effect is updated twice.
    std::vector<std::pair<HexCoord, std::shared_ptr<HexVisualEffect>>> moves;
    for (auto& [cell, list] : effects) {
        for (const std::shared_ptr<HexVisualEffect>& effect : list) {
            // The returned cell is only tested for presence; the new place is read from
            // getAnchorCoord below, so an effect must have set its anchor itself by then.
            if (effect->update().has_value()) {
                moves.emplace_back(cell, effect);
            }
        }
    }
    for (auto& [oldCell, effect] : moves) {
        // Looked up afresh for each move, because an earlier one may have erased or added map
        // entries. The pointer in moves keeps the effect alive between leaving one list and
        // joining the other.
        const auto found = effects.find(oldCell);
        if (found != effects.end()) {
            EffectList& list = found->second;
            list.erase(std::remove(list.begin(), list.end(), effect), list.end());
            if (list.empty()) {
                effects.erase(found);
            }
        }
        effects[effect->getAnchorCoord()].push_back(effect);
    }
    // Runs after the moves, so an effect that changed cell and finished in the same tick is
    // dropped from its new cell. Erasing a map entry invalidates its iterator, hence the step to
    // the one erase returns.
    for (auto it = effects.begin(); it != effects.end();) {
        EffectList& list = it->second;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const std::shared_ptr<HexVisualEffect>& effect) { return effect->isFinished(); }),
                   list.end());
        it = list.empty() ? effects.erase(it) : std::next(it);
    }
}
