/*
 * Keeps the times of the last 30 frames in a ring and turns the span between the oldest and the
 * newest into a rate drawn as text. Each draw first overwrites the oldest time, then reads the
 * rate if the counter is shown; the input action only flips that switch.
 */
#include "graphics/hud/DebugFpsMenu.h"

#include "client/HexInputLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"
#include "graphics/text/DebugTextDrawer.h"

DebugFpsMenu::DebugFpsMenu(HexWorld* world) : DebugInterfaceMenuI(world, false) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::INPUT_ACTION_EVENT, [this](HexEvent* event) { processInputActionEvent(event); },
        subscriptionLabel()));
    // Until the ring is full, the span counts from construction instead of from the clock's epoch.
    frameTimes.fill(std::chrono::steady_clock::now());
}

DebugFpsMenu::~DebugFpsMenu() = default;

void DebugFpsMenu::processInputActionEvent(HexEvent* event) {
    const auto action = event->getValue<int32_t>(HexEvent::INPUT_ACTION);
    const auto keyAction = event->getValue<int32_t>(HexEvent::KEY_ACTION);
    if (action == HexInputLibrary::FPS_TOGGLE && keyAction == HexInputLibrary::KEY_RELEASE) shown = !shown;
}

void DebugFpsMenu::recordFrame(std::chrono::steady_clock::time_point time) {
    frameTimes[static_cast<size_t>(ringIndex)] = time;
    ringIndex = (ringIndex + 1) % RING_SIZE;
}

double DebugFpsMenu::getRate() const {
    // Adding RING_SIZE keeps the index from going negative: ringIndex 0 gives slot 29, not -1.
    const auto newest = frameTimes[static_cast<size_t>((ringIndex + RING_SIZE - 1) % RING_SIZE)];
    const auto oldest = frameTimes[static_cast<size_t>(ringIndex)];
    const int64_t span = std::chrono::duration_cast<std::chrono::nanoseconds>(newest - oldest).count();
    // Two frames within one clock tick would divide by zero.
    if (span <= 0) return 0;
    // 29 intervals of 10^9 ns, as the double just below 2.9e10.
    return 28999999999.999996 / static_cast<double>(span);
}

std::string DebugFpsMenu::formatRate(double rate) {
    // A rate that does not fit an int (or is not a number) is not a frame rate.
    if (!(rate >= 0 && rate < 1e9)) rate = 0;
    // The cast is defined because the rate is below 1e9 here. A span of 500 ms gives just under
    // 58, which truncates to 57 and 99, so "57.99".
    const int whole = static_cast<int>(rate);
    const int hundredths = static_cast<int>((rate - whole) * 100);
    std::string text = std::to_string(whole) + ".";
    // 5.0625 has 6 hundredths and must read "5.06", not "5.6".
    if (hundredths <= 9) text += "0";
    return text + std::to_string(hundredths);
}

void DebugFpsMenu::draw() {
    recordFrame(std::chrono::steady_clock::now());
    if (!shown) return;
    DebugTextDrawer::drawOutlinedText2d(formatRate(getRate()), {static_cast<float>(maxX), static_cast<float>(minY)}, 0,
                                        {0.9f, 0.9f, 0.9f}, DebugTextDrawer::black, DebugTextDrawer::BOTTOM_RIGHT);
}
