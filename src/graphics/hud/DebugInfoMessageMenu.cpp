/*
 * Turns INFO_MESSAGE_EVENT into a timed text on the screen. The event handler stores the text as
 * lines together with its colour and arrival tick, and each draw works out from that tick whether
 * the text is still due. Nothing clears an expired message: it stays readable through the getters
 * until the next one replaces it.
 */
#include "graphics/hud/DebugInfoMessageMenu.h"

#include "HexFileLoader.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "control/HexCreatureControlManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"
#include "graphics/text/DebugTextDrawer.h"

DebugInfoMessageMenu::DebugInfoMessageMenu(HexWorld* world) : DebugInterfaceMenuI(world, false) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::INFO_MESSAGE_EVENT, [this](HexEvent* event) { processInfoMessageEvent(event); },
        subscriptionLabel()));
}

DebugInfoMessageMenu::~DebugInfoMessageMenu() = default;

void DebugInfoMessageMenu::processInfoMessageEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // Without a world or a control manager nobody can be the addressee, so the message is dropped.
    const HexCreatureControlManager* control = world != nullptr ? world->getCreatureControlManager() : nullptr;
    if (control == nullptr || creatureId != control->getControlledCreatureId()) return;
    // Every field is read before anything is replaced, so a short message
    // leaves the previous one standing.
    const auto text = event->getValue<std::string>(HexEvent::TEXT);
    const auto r = event->getValue<uint8_t>(HexEvent::COLOR_R);
    const auto g = event->getValue<uint8_t>(HexEvent::COLOR_G);
    const auto b = event->getValue<uint8_t>(HexEvent::COLOR_B);
    // Maps a colour byte to the range 0 to 1: 255 becomes 1.0 and 51 becomes 0.2.
    constexpr float byteToFloat = 1.0f / 255.0f;
    lines = HexFileLoader::splitString(text, '\n');
    color = {static_cast<float>(r) * byteToFloat, static_cast<float>(g) * byteToFloat,
             static_cast<float>(b) * byteToFloat};
    // A newer message restarts the full period, even while the earlier one is still on screen.
    shownSinceTick = TickHandler::getInstance()->getSteadyTick();
}

bool DebugInfoMessageMenu::isShowing() const { return isShowingAt(TickHandler::getInstance()->getSteadyTick()); }

// A message that arrived at tick 1000 shows up to tick 1499 and is gone at 1500.
bool DebugInfoMessageMenu::isShowingAt(uint32_t steadyTick) const {
    // Unsigned difference: the steady tick may wrap without a message sticking.
    return !lines.empty() && steadyTick - shownSinceTick < INFO_MESSAGE_TICKS;
}

void DebugInfoMessageMenu::draw() {
    if (!isShowing()) return;
    for (size_t i = 0; i < lines.size(); ++i) {
        const DebugTextDrawer::Vec2 position{static_cast<float>(center.x),
                                             static_cast<float>(center.y - LINE_SPACING * static_cast<double>(i))};
        DebugTextDrawer::drawOutlinedText2d(lines[i], position, 0, color, DebugTextDrawer::CENTER);
    }
}
