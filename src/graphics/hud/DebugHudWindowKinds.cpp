#include "graphics/hud/DebugHudWindowKinds.h"

#include "graphics/hud/DebugConsoleMenu.h"
#include "graphics/hud/DebugFpsMenu.h"
#include "graphics/hud/DebugInfoMessageMenu.h"
#include "graphics/hud/DebugInterfaceCreatureMenu.h"
#include "graphics/hud/DebugMenuSelectorMenu.h"
#include "graphics/hud/DebugMiniMapMenu.h"
#include "graphics/hud/DebugRulerMenuHandler.h"

#include <array>

namespace {

using Kinds = std::array<DebugHudWindowKinds::Entry, DebugHudWindowKinds::KIND_COUNT>;

Kinds defaultKinds() {
    using K = DebugHudWindowKinds;
    Kinds kinds;
    kinds[K::INFO_MESSAGES] = K::entryFor<DebugInfoMessageMenu>(
        [](HexWorld* world, DebugInterface*, uint64_t) { return std::make_unique<DebugInfoMessageMenu>(world); });
    kinds[K::FPS] = K::entryFor<DebugFpsMenu>(
        [](HexWorld* world, DebugInterface*, uint64_t) { return std::make_unique<DebugFpsMenu>(world); });
    kinds[K::MENU_SELECTOR] =
        K::entryFor<DebugMenuSelectorMenu>([](HexWorld* world, DebugInterface* interface, uint64_t) {
            return std::make_unique<DebugMenuSelectorMenu>(world, interface);
        });
    kinds[K::BATTLE_LIST] =
        K::entryFor<DebugInterfaceCreatureMenu>([](HexWorld* world, DebugInterface* interface, uint64_t creature) {
            return std::make_unique<DebugInterfaceCreatureMenu>(world, interface, creature);
        });
    kinds[K::MINIMAP] =
        K::entryFor<DebugMiniMapMenu>([](HexWorld* world, DebugInterface* interface, uint64_t creature) {
            return std::make_unique<DebugMiniMapMenu>(world, interface, creature);
        });
    kinds[K::RULER_HANDLER] =
        K::entryFor<DebugRulerMenuHandler>([](HexWorld* world, DebugInterface* interface, uint64_t creature) {
            return std::make_unique<DebugRulerMenuHandler>(world, interface, creature);
        });
    kinds[K::CONSOLE] =
        K::entryFor<DebugConsoleMenu>([](HexWorld* world, DebugInterface* interface, uint64_t creature) {
            return std::make_unique<DebugConsoleMenu>(world, interface, creature);
        });
    return kinds;
}

Kinds& kinds() {
    static Kinds table = defaultKinds();
    return table;
}

} // namespace

const DebugHudWindowKinds::Entry& DebugHudWindowKinds::get(Kind kind) { return kinds().at(kind); }

void DebugHudWindowKinds::set(Kind kind, Entry entry) { kinds().at(kind) = std::move(entry); }

void DebugHudWindowKinds::resetToDefaults() { kinds() = defaultKinds(); }
