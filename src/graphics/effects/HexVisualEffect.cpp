#include "graphics/effects/HexVisualEffect.h"

#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"

#include <algorithm>

HexVisualEffect::HexVisualEffect(int32_t duration)
    : endTick(TickHandler::getInstance()->getTick() + static_cast<uint32_t>(std::max(duration, 0))) {
    endSubscription = EventHandler::subscribeToTickEvent(
        endTick, [this](HexEvent* event) { processTickEvent(event); }, subscriptionLabel());
}

HexVisualEffect::~HexVisualEffect() = default;

std::optional<HexCoord> HexVisualEffect::update() { return std::nullopt; }

bool HexVisualEffect::isFinished() const {
    // A client's tick jumps to the server's when it has fallen far behind,
    // announcing none of the ticks between: an effect whose end tick was
    // among them is over all the same. Compared as a signed difference, so
    // that the wrap of the counter ends nothing early.
    return finished || static_cast<int32_t>(TickHandler::getInstance()->getTick() - endTick) > 0;
}

void HexVisualEffect::processTickEvent(HexEvent* /*event*/) { finished = true; }
