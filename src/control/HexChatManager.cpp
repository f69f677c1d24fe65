#include "control/HexChatManager.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <string>

HexChatManager::HexChatManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CHAT_MESSAGE_REQUEST_EVENT, [this](HexEvent* event) { processChatRequestEvent(event); },
        subscriptionLabel()));
}

HexChatManager::~HexChatManager() { subscriptions.clear(); }

void HexChatManager::processChatRequestEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto text = event->getValue<std::string>(HexEvent::TEXT);
    // The name travels with the line: a client may hear a speaker who has
    // just come near before its record, or the text of its name, reaches it.
    const std::string name = world != nullptr ? world->getCreature(creatureId)->getNameText() : std::string();
    EventHandler::addEvent(HexEvent::makeChatMessageEvent(creatureId, text, name));
}
