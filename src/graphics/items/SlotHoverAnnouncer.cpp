/*
 * Keeps the last announced slot and the window behind it, and queues an event for each
 * announcement it accepts.
 */
#include "graphics/items/SlotHoverAnnouncer.h"

#include "events/EventHandler.h"
#include "events/HexEvent.h"

const void* SlotHoverAnnouncer::announcer = nullptr;
std::pair<uint64_t, uint32_t> SlotHoverAnnouncer::hovered{0, 0};
uint64_t SlotHoverAnnouncer::serial = 0;

void SlotHoverAnnouncer::announce(const void* window, uint64_t containerId, uint32_t index) {
    if (containerId != 0) {
        announcer = window;
    } else if (announcer == window) {
        announcer = nullptr;
    } else {
        // Window A announces (7, 2), B announces (9, 0), then A leaves: A is no longer the
        // announcer, so B's slot stands.
        return;
    }
    hovered = {containerId, containerId != 0 ? index : 0};
    ++serial;
    EventHandler::addEvent(HexEvent::makeMouseInventorySlotEvent(containerId, index));
}

void SlotHoverAnnouncer::forget(const void* window) {
    if (announcer == window) {
        announcer = nullptr;
        hovered = {0, 0};
        ++serial;
    }
}
