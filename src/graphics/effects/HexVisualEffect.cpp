#include "graphics/effects/HexVisualEffect.h"

#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"

#include <algorithm>

HexVisualEffect::HexVisualEffect(int32_t duration) {
    const uint32_t endTick = TickHandler::getInstance()->getTick() + static_cast<uint32_t>(std::max(duration, 0));
    endSubscription = EventHandler::subscribeToTickEvent(
        endTick, [this](HexEvent* event) { processTickEvent(event); }, subscriptionLabel());
}

HexVisualEffect::~HexVisualEffect() = default;

std::optional<HexCoord> HexVisualEffect::update() { return std::nullopt; }

bool HexVisualEffect::isFinished() const { return finished; }

void HexVisualEffect::processTickEvent(HexEvent* /*event*/) { finished = true; }
