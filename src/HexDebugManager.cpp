#include "HexDebugManager.h"

#include "HexWorld.h"
#include "behavior/HexBehavior.h"
#include "behavior/HexCreatureBrain.h"
#include "behavior/behaviors/BehaviorSubBrain.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"

#include <string>

HexDebugManager::HexDebugManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::BEHAVIOR_INFO_REQUEST_EVENT, [this](HexEvent* event) { processBehaviorInfoRequestEvent(event); },
        "HexDebugManager:" + std::to_string(__LINE__)));
}

HexDebugManager::~HexDebugManager() = default;

void HexDebugManager::processBehaviorInfoRequestEvent(HexEvent* event) {
    EventHandler::addEvent(makeBehaviorInfoEvent(event->getValue<uint64_t>(HexEvent::CREATURE_ID)));
}

std::unique_ptr<HexEvent> HexDebugManager::makeBehaviorInfoEvent(uint64_t creatureId) const {
    // A creature without a brain gets the placeholder brain, whose current
    // behaviour is the placeholder behaviour: there is always an answer.
    const HexBehavior* behavior = world->getBrain(creatureId)->getCurrentBehavior();
    std::string behaviorText = behavior->getName();
    if (const auto* subBrain = dynamic_cast<const BehaviorSubBrain*>(behavior)) {
        if (const HexCreatureBrain* inner = subBrain->getSubBrain()) {
            behaviorText += "\n" + inner->getCurrentBehavior()->getName();
        }
    }
    return HexEvent::makeBehaviorInfoEvent(creatureId, behaviorText, "", "", "");
}
