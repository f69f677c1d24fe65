#include "graphics/items/SlotHoverAnnouncer.h"

#include "events/EventHandler.h"
#include "events/HexEvent.h"

const void* SlotHoverAnnouncer::announcer = nullptr;

void SlotHoverAnnouncer::announce(const void* window, uint64_t containerId, uint32_t index) {
    if (containerId != 0) {
        announcer = window;
    } else if (announcer == window) {
        announcer = nullptr;
    } else {
        return;
    }
    EventHandler::addEvent(HexEvent::makeMouseInventorySlotEvent(containerId, index));
}

void SlotHoverAnnouncer::forget(const void* window) {
    if (announcer == window) announcer = nullptr;
}
