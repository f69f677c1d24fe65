#include "creatures/HexCreature.h"

#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"

namespace {

std::size_t slot(HexCreature::Property property) { return static_cast<std::size_t>(property); }

} // namespace

HexCreature::HexCreature(uint64_t id) : id(id) {
    for (Properties& set : properties) {
        set[slot(VALID)] = 1;
        set[slot(ALIVE)] = 1;
    }
}

HexCreature::HexCreature(InvalidTag) : id(0) {}

HexCreature::~HexCreature() = default;

HexCreature* HexCreature::getInvalidCreature() {
    static HexCreature invalid{InvalidTag{}};
    return &invalid;
}

int32_t HexCreature::getProperty(Property property, PropertyType type) const {
    return properties[type == BASE_PROPERTIES ? 0 : 1][slot(property)];
}

void HexCreature::setProperty(Property property, int32_t value, PropertyType type) {
    properties[type == BASE_PROPERTIES ? 0 : 1][slot(property)] = value;
}

const HexCreature::Properties& HexCreature::getAllProperties(PropertyType type) const {
    return properties[type == BASE_PROPERTIES ? 0 : 1];
}

void HexCreature::setAllProperties(const Properties& values, PropertyType type) {
    properties[type == BASE_PROPERTIES ? 0 : 1] = values;
}

void HexCreature::setPos(const HexCoord& cell) {
    const HexCoord old = pos;
    pos = cell;
    EventHandler::addEvent(HexEvent::makeCreatureUpdatePosEvent(id, old, cell));
}

void HexCreature::setMove(const HexCoord& start, const HexCoord& targetCell, uint32_t startTick, uint32_t endTick) {
    pos = start;
    targetPos = targetCell;
    moveStartTick = startTick;
    moveEndTick = endTick;
    setProperty(MOVE_STATE, 1, EFFECTIVE_PROPERTIES);
}

void HexCreature::setDeadState() {
    setProperty(ALIVE, 0, EFFECTIVE_PROPERTIES);
    EventHandler::addEvent(HexEvent::makeCreatureUpdatePropertyEvent(id, ALIVE, EFFECTIVE_PROPERTIES));
    setProperty(MOVE_STATE, 0, EFFECTIVE_PROPERTIES);
    targetPos = pos;
    moveStartTick = 0;
    moveEndTick = 0;
    target = 0;
    subscriptions.clear();
}

void HexCreature::addStatEffect(uint64_t sourceId, const StatEffect& effect) {
    effects.erase(sourceId);
    effects.emplace(sourceId, effect);
    EventHandler::addEvent(HexEvent::makeStatEffectUpdateEvent(id, sourceId));
}

void HexCreature::removeStatEffect(uint64_t sourceId) {
    effects.erase(sourceId);
    EventHandler::addEvent(HexEvent::makeStatEffectUpdateEvent(id, sourceId));
}
