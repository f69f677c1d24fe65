/*
 * Holds one table that gives each kind of heads-up window its entry, with the function that makes
 * it. The table is filled with the defaults at first use, and get, set and resetToDefaults all
 * work on that same table. DebugHudLayout walks the kinds in number order, looks each one up here
 * and calls its maker with the world, the interface and the controlled creature's id.
 */
#include "graphics/hud/DebugHudWindowKinds.h"

#include "graphics/actions/DebugAbilityMenu.h"
#include "graphics/actions/DebugActionMenu.h"
#include "graphics/hud/DebugConsoleMenu.h"
#include "graphics/hud/DebugFpsMenu.h"
#include "graphics/hud/DebugInfoMessageMenu.h"
#include "graphics/hud/DebugInterfaceCreatureMenu.h"
#include "graphics/hud/DebugMenuSelectorMenu.h"
#include "graphics/hud/DebugMiniMapMenu.h"
#include "graphics/hud/DebugRulerMenuHandler.h"
#include "graphics/items/DebugBookMenuHandler.h"
#include "graphics/items/DebugContainerMenuHandler.h"
#include "graphics/items/DebugCraftMenuHandler.h"
#include "graphics/items/DebugCreatureInfoMenuHandler.h"
#include "graphics/items/DebugInventoryMenu.h"
#include "graphics/items/DebugRenameMenuHandler.h"
#include "graphics/status/DebugExperienceMenu.h"
#include "graphics/status/DebugExperienceStatScoreMenu.h"
#include "graphics/status/DebugStatusMenu.h"

#include <array>

namespace {

using Kinds = std::array<DebugHudWindowKinds::Entry, DebugHudWindowKinds::KIND_COUNT>;

// Entries are stored by kind number, so the order of these statements does not affect the layout.
// All makers share one signature, which lets the layout call them alike; a parameter that a window
// does not need stays unnamed. A new kind needs a row here, or the layout has no maker for it.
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
    // The creature is the one controlled at the moment the layout makes the window.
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
    // The creature is only the starting value, since the console follows later control events. A
    // console kept across a resize is not made again and keeps the creature it has.
    kinds[K::CONSOLE] =
        K::entryFor<DebugConsoleMenu>([](HexWorld* world, DebugInterface* interface, uint64_t creature) {
            return std::make_unique<DebugConsoleMenu>(world, interface, creature);
        });
    // Unlike the other kinds, this one is made anew at each layout, even when the interface kept
    // the old window.
    kinds[K::ACTION_MENU] =
        K::entryFor<DebugActionMenu>([](HexWorld* world, DebugInterface* interface, uint64_t creature) {
            return std::make_unique<DebugActionMenu>(world, interface, creature);
        });
    kinds[K::ABILITY_BAR] =
        K::entryFor<DebugAbilityMenu>([](HexWorld* world, DebugInterface* interface, uint64_t creature) {
            // This constructor takes the creature before the interface, the reverse of its
            // neighbours.
            return std::make_unique<DebugAbilityMenu>(world, creature, interface);
        });
    // Status, inventory, battle list and experience share the right-hand column. Their kind
    // numbers decide which stands higher, not their order here.
    kinds[K::STATUS] = K::entryFor<DebugStatusMenu>([](HexWorld* world, DebugInterface* interface, uint64_t creature) {
        return std::make_unique<DebugStatusMenu>(world, interface, creature);
    });
    kinds[K::INVENTORY] =
        K::entryFor<DebugInventoryMenu>([](HexWorld* world, DebugInterface* interface, uint64_t creature) {
            return std::make_unique<DebugInventoryMenu>(world, interface, creature);
        });
    kinds[K::EXPERIENCE] =
        K::entryFor<DebugExperienceMenu>([](HexWorld* world, DebugInterface* interface, uint64_t creature) {
            return std::make_unique<DebugExperienceMenu>(world, interface, creature);
        });
    kinds[K::TRAINING] =
        K::entryFor<DebugExperienceStatScoreMenu>([](HexWorld* world, DebugInterface* interface, uint64_t creature) {
            return std::make_unique<DebugExperienceStatScoreMenu>(world, interface, creature);
        });
    // The layout gives the handlers from here on a zero-size area at the screen's centre, as they
    // place what they show themselves.
    kinds[K::CONTAINER_HANDLER] =
        K::entryFor<DebugContainerMenuHandler>([](HexWorld* world, DebugInterface* interface, uint64_t creature) {
            return std::make_unique<DebugContainerMenuHandler>(world, interface, creature);
        });
    kinds[K::CREATURE_INFO_HANDLER] =
        K::entryFor<DebugCreatureInfoMenuHandler>([](HexWorld* world, DebugInterface* interface, uint64_t) {
            return std::make_unique<DebugCreatureInfoMenuHandler>(world, interface);
        });
    kinds[K::CRAFT_HANDLER] =
        K::entryFor<DebugCraftMenuHandler>([](HexWorld* world, DebugInterface* interface, uint64_t creature) {
            return std::make_unique<DebugCraftMenuHandler>(world, interface, creature);
        });
    kinds[K::BOOK_HANDLER] =
        K::entryFor<DebugBookMenuHandler>([](HexWorld* world, DebugInterface* interface, uint64_t creature) {
            return std::make_unique<DebugBookMenuHandler>(world, interface, creature);
        });
    kinds[K::RENAME_HANDLER] =
        K::entryFor<DebugRenameMenuHandler>([](HexWorld* world, DebugInterface* interface, uint64_t creature) {
            return std::make_unique<DebugRenameMenuHandler>(world, interface, creature);
        });
    return kinds;
}

// Built at the first call, so code that runs during static initialisation in another source file
// can already use it. Only that first construction is guarded by the language; later reads and
// writes are not synchronised.
Kinds& kinds() {
    static Kinds table = defaultKinds();
    return table;
}

} // namespace

// at() throws std::out_of_range for a number outside the table, KIND_COUNT included. The reference
// points into the live table, so a later set or resetToDefaults changes what it shows.
const DebugHudWindowKinds::Entry& DebugHudWindowKinds::get(Kind kind) { return kinds().at(kind); }

// Takes effect when the layout next makes this kind; windows that already exist are untouched. An
// entry without a maker leaves the kind out of a fresh layout.
void DebugHudWindowKinds::set(Kind kind, Entry entry) { kinds().at(kind) = std::move(entry); }

// Assigns over the table in place: each replacement made through set is dropped, while references
// from get stay valid and show the default entries.
void DebugHudWindowKinds::resetToDefaults() { kinds() = defaultKinds(); }
