// The windows of the heads-up display, one kind per row of the layout, and
// for each kind how to make one (world, interface manager, controlled
// creature id) and how to recognise one in the manager's list. The layout
// builds its windows through these makers and the window selector opens and
// closes windows of its six kinds through them, so both name a window class
// in one place.
//
// Every kind is registered from the start; a test may put a window of its own
// in a kind's place with set, and a kind without a maker is left out of the
// layout, its selector slot opening nothing.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class DebugInterface;
class DebugInterfaceMenuI;
class HexWorld;

class DebugHudWindowKinds {
public:
    // In the order of the layout's list, front first.
    enum Kind : int32_t {
        INFO_MESSAGES = 0,
        ACTION_MENU,
        FPS,
        MENU_SELECTOR,
        ABILITY_BAR,
        STATUS,
        INVENTORY,
        BATTLE_LIST,
        EXPERIENCE,
        TRAINING,
        MINIMAP,
        CONTAINER_HANDLER,
        CREATURE_INFO_HANDLER,
        CRAFT_HANDLER,
        BOOK_HANDLER,
        RULER_HANDLER,
        RENAME_HANDLER,
        CONSOLE,
        KIND_COUNT,
    };

    using Maker = std::function<std::unique_ptr<DebugInterfaceMenuI>(HexWorld* world, DebugInterface* interface,
                                                                     uint64_t creatureId)>;
    using KindTest = std::function<bool(const DebugInterfaceMenuI* window)>;
    struct Entry {
        Maker make;     // empty: the kind is not available
        KindTest isKind; // empty: no window is of the kind
    };

    DebugHudWindowKinds() = delete;

    static const Entry& get(Kind kind);
    static void set(Kind kind, Entry entry);
    // Back to the kinds of this folder only (tests).
    static void resetToDefaults();

    // A maker with a run-time type test for class T.
    template <typename T>
    static Entry entryFor(Maker make) {
        return {std::move(make), [](const DebugInterfaceMenuI* window) {
                    return dynamic_cast<const T*>(window) != nullptr;
                }};
    }
};
