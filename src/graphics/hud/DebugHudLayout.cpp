#include "graphics/hud/DebugHudLayout.h"

#include "graphics/hud/DebugHudWindowKinds.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/interface/MenuPlacement.h"

#include <algorithm>
#include <memory>

namespace {

// The right edge of the training window and the minimap at the left side.
constexpr int32_t LEFT_WINDOWS_RIGHT = 205;

using Kind = DebugHudWindowKinds::Kind;

std::unique_ptr<DebugInterfaceMenuI> make(DebugInterface& interface, Kind kind) {
    const DebugHudWindowKinds::Entry& entry = DebugHudWindowKinds::get(kind);
    // A window the interface keeps across a resize comes back with what it
    // holds; the action menu is a pop-up of the moment and closes instead.
    std::unique_ptr<DebugInterfaceMenuI> kept = entry.isKind ? interface.takeKeptWindow(entry.isKind) : nullptr;
    if (kept && kind != DebugHudWindowKinds::ACTION_MENU) return kept;
    kept.reset();
    // Any other kind missing at a resize was closed by the player (its close
    // button or the window selector), and a resize does not undo that.
    if (entry.isKind && interface.isLayingOutAgain() && kind != DebugHudWindowKinds::ACTION_MENU) return nullptr;
    if (!entry.make) return nullptr;
    return entry.make(interface.getWorld(), &interface, interface.getControlledCreatureId());
}

} // namespace

std::pair<int32_t, int32_t> DebugHudLayout::consoleRange(int32_t screenWidth) {
    constexpr int32_t LEFT = 300;
    constexpr int32_t RIGHT = 1300;
    constexpr int32_t NARROWEST = 300;
    const int32_t right = std::min(RIGHT, screenWidth - 215);
    if (right - LEFT >= NARROWEST) return {LEFT, right};
    const int32_t left = std::min(LEFT, std::max(screenWidth / 4, 0));
    return {left, std::max(left + 1, screenWidth - 5)};
}

void DebugHudLayout::buildHeadsUpWindows(DebugInterface& interface) {
    if (interface.getWorld() == nullptr) return;
    const HexDraw::vec2d screen = interface.getSize();
    const auto w = static_cast<uint32_t>(screen.x);
    const auto h = static_cast<uint32_t>(screen.y);
    const auto W = static_cast<int32_t>(w);
    const auto H = static_cast<int32_t>(h);
    const auto halfW = static_cast<int32_t>(w / 2);
    const auto halfH = static_cast<int32_t>(h / 2);
    auto& menus = interface.getMenus();

    // The right-hand column: its running top edge, in single precision at
    // every step as the column has always been laid out, and its left edge.
    float columnTop = 0;
    float columnStartTop = 0;
    double columnLeft = static_cast<double>(W) - 205;
    bool columnEmpty = true;
    // The ability bar's area, which a second column must stay under.
    const int32_t barMinX = halfW - 400;
    const int32_t barMaxX = halfW + 400;
    const int32_t barMinY = H - 100;

    for (int32_t k = 0; k < DebugHudWindowKinds::KIND_COUNT; ++k) {
        const auto kind = static_cast<Kind>(k);
        std::unique_ptr<DebugInterfaceMenuI> window = make(interface, kind);
        if (kind == DebugHudWindowKinds::MENU_SELECTOR) {
            // The column starts under the selector even when it is not shown.
            const HexDraw::vec2d selectorSize = window ? window->getDefaultSize() : HexDraw::vec2d{200, 50};
            const auto centreY = static_cast<float>(H - 5 - selectorSize.y / 2);
            columnTop = static_cast<float>(centreY - selectorSize.y / 2 - 10);
            columnStartTop = columnTop;
            if (window) window->setBorders(HexDraw::vec2d{static_cast<double>(W - 105), centreY}, selectorSize);
        }
        if (!window) continue;
        switch (kind) {
        case DebugHudWindowKinds::MENU_SELECTOR:
            break;
        case DebugHudWindowKinds::FPS:
            window->setBorders(W - 205, W - 5, 5, 30);
            break;
        case DebugHudWindowKinds::ABILITY_BAR:
            window->setBorders(halfW - 400, halfW + 400, H - 100, H - 10);
            break;
        case DebugHudWindowKinds::STATUS:
        case DebugHudWindowKinds::INVENTORY:
        case DebugHudWindowKinds::BATTLE_LIST:
        case DebugHudWindowKinds::EXPERIENCE: {
            const HexDraw::vec2d windowSize = window->getDefaultSize();
            // A window that would reach below the screen starts a column to
            // the left of this one: a window opened off the screen cannot be
            // seen, and the window selector would close it at the first press
            // of its slot.
            if (!columnEmpty && columnTop - windowSize.y < MenuPlacement::GAP) {
                columnLeft -= windowSize.x + 10;
                columnEmpty = true;
            }
            if (columnEmpty) {
                // A column that meets the ability bar starts under it.
                columnTop = columnStartTop;
                if (columnLeft < barMaxX && columnLeft + windowSize.x > barMinX) {
                    columnTop = std::min(columnTop, static_cast<float>(barMinY - 10));
                }
            }
            const auto centreY = static_cast<float>(columnTop - windowSize.y / 2);
            const double centreX = columnLeft + windowSize.x / 2;
            // The left-hand windows keep x 5..205: a screen too small for
            // another column gets the window where a window opened during
            // play would go.
            if (centreY - windowSize.y / 2 < MenuPlacement::GAP || columnLeft < LEFT_WINDOWS_RIGHT + 10) {
                window->setBorders(interface.findNewMenuPosition(windowSize), windowSize);
                break;
            }
            window->setBorders(HexDraw::vec2d{centreX, centreY}, windowSize);
            columnTop = static_cast<float>(centreY - windowSize.y / 2 - 10);
            columnEmpty = false;
            break;
        }
        case DebugHudWindowKinds::TRAINING:
            window->setBorders(5, 205, 10, 210);
            break;
        case DebugHudWindowKinds::MINIMAP:
            window->setBorders(5, 205, H - 205, H - 5);
            break;
        case DebugHudWindowKinds::CONSOLE: {
            const auto [left, right] = consoleRange(W);
            window->setBorders(left, right, 10, 160);
            break;
        }
        default:
            // Windows that place what they show themselves: a zero-size area at the centre.
            window->setBorders(halfW, halfW, halfH, halfH);
            break;
        }
        menus.push_back(std::move(window));
    }
}
