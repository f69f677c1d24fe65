// The one voice of the item windows on which slot is under the pointer.
// Every container window and the inventory panel watch the pointer on their
// own and post MOUSE_INVENTORY_SLOT_EVENT when their hovered slot changes:
// their container and slot on entering one, (0, 0) on leaving. Those who
// listen (the interface handler's dragging, the action menu, the ability
// bar) keep the last pair they receive. When one pointer move takes the
// pointer from a slot of one window onto a slot of another, both windows post,
// in the order they subscribed; were the leaving window's (0, 0) the later,
// the listeners would see no slot although one is under the pointer, and a
// drag from a bag onto the body would fall on nothing.
//
// So a window's leaving is announced only while its slot is still the one
// announced last: a window that entered a slot since has already said where
// the pointer is. Main thread only, like the windows.
#pragma once

#include <cstdint>
#include <utility>

class SlotHoverAnnouncer {
public:
    // The window's hovered pair changed to (containerId, index): a slot is
    // announced and its window becomes the one announced last; (0, 0) is
    // announced only when the window is that one, which then no longer is.
    static void announce(const void* window, uint64_t containerId, uint32_t index);
    // The window goes: it is no longer the one announced last. Posts nothing.
    static void forget(const void* window);
    // The window whose slot was announced last; nullptr when none.
    static const void* getAnnouncer() { return announcer; }
    // The pair announced last, (0, 0) when no slot is under the pointer. It
    // holds as soon as the window saw the pointer move, while its event still
    // waits in the queue behind a click that came with the same move.
    static std::pair<uint64_t, uint32_t> getHoveredSlot() { return hovered; }
    // Counts the changes of the hovered pair (a window's going included), so
    // that a reader can tell whether the pair changed since it last looked.
    static uint64_t getSerial() { return serial; }

private:
    static const void* announcer;
    static std::pair<uint64_t, uint32_t> hovered;
    static uint64_t serial;
};
