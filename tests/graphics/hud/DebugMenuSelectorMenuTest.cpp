// The window selector: where its six slots stand, the 15 px hit radius, and
// opening and closing windows of a slot's kind through the interface list.
#include "HudFixture.h"

#include "graphics/hud/DebugInterfaceCreatureMenu.h"
#include "graphics/hud/DebugMenuSelectorMenu.h"
#include "graphics/hud/DebugMiniMapMenu.h"
#include "graphics/interface/DebugMovableMenu.h"

namespace hud_test {
namespace {

using K = DebugHudWindowKinds;

// A window of another folder, closable like every player window.
template <int KindNumber>
class StandIn : public DebugMovableMenu {
public:
    StandIn(HexWorld* world, DebugInterface* interface) : DebugMovableMenu(world, interface, true, true) {}
};

template <int KindNumber>
void registerStandIn() {
    K::set(static_cast<K::Kind>(KindNumber),
           K::entryFor<StandIn<KindNumber>>([](HexWorld* world, DebugInterface* interface, uint64_t) {
               return std::make_unique<StandIn<KindNumber>>(world, interface);
           }));
}

class DebugMenuSelectorMenuTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        registerStandIn<K::STATUS>();
        registerStandIn<K::INVENTORY>();
        registerStandIn<K::EXPERIENCE>();
        registerStandIn<K::TRAINING>();
        controlPlayer();
        makeInterface();
        for (auto& menu : interface->getMenus()) {
            if (auto* found = dynamic_cast<DebugMenuSelectorMenu*>(menu.get())) selector = found;
        }
        ASSERT_NE(selector, nullptr);
    }
    size_t countOf(K::Kind kind) {
        size_t count = 0;
        for (auto& menu : interface->getMenus()) count += K::get(kind).isKind(menu.get()) ? 1 : 0;
        return count;
    }
    // Lets the manager drop closed windows and the bar see the list, as a frame does.
    void frame() {
        interface->removeClosedMenus();
        selector->updateButtonStates();
    }
    DebugMenuSelectorMenu* selector = nullptr;
};

TEST_F(DebugMenuSelectorMenuTest, SixSlotsThirtyPixelsApartFromStatusAtTheRightToMinimapAtTheLeft) {
    ASSERT_EQ(selector->getSlots().size(), 6u);
    EXPECT_EQ(selector->getSlots()[0].first, "status_menu");
    EXPECT_EQ(selector->getSlots()[0].second, (HexDraw::vec2d{1275 - 25, 690}));
    EXPECT_EQ(selector->getSlots()[5].first, "minimap_menu");
    EXPECT_EQ(selector->getSlots()[5].second, (HexDraw::vec2d{1075 + 25, 690}));
    moveMouse(1250 - 15, 690);
    EXPECT_EQ(selector->getHoveredName(), "") << "15 px away is outside";
    moveMouse(1250 - 14, 690);
    EXPECT_EQ(selector->getHoveredName(), "status_menu");
}

TEST_F(DebugMenuSelectorMenuTest, TheDescriptionOfAHoveredSlotIsWrittenUnderTheBarNotOverItsSlots) {
    for (const auto& [name, centre] : selector->getSlots()) {
        for (const HexDraw::vec2d offset : {HexDraw::vec2d{0, 0}, HexDraw::vec2d{-10, -10}, HexDraw::vec2d{10, 10}}) {
            moveMouse(static_cast<int32_t>(centre.x + offset.x), static_cast<int32_t>(centre.y + offset.y));
            ASSERT_EQ(selector->getHoveredName(), name);
            const HexDraw::vec2d at = selector->getDescriptionPosition();
            // The text hangs down and to the left of its top right corner.
            EXPECT_LE(at.y, selector->getMinY()) << name << ": the text's top lies under the bar";
            for (const auto& [other, otherCentre] : selector->getSlots()) {
                EXPECT_LT(at.y, otherCentre.y - DebugMenuSelectorMenu::SLOT_RADIUS) << name << " over " << other;
            }
            EXPECT_EQ(at.x, centre.x + offset.x - 5) << "beside the pointer";
        }
    }
}

TEST_F(DebugMenuSelectorMenuTest, EverySlotClosesTheOpenWindowsOfItsKindOrOpensOne) {
    // The layout opened one window of each kind; each slot closes it and opens a new one.
    for (const auto& slot : DebugMenuSelectorMenu::SLOTS) {
        const size_t before = countOf(slot.kind);
        frame();
        const auto& centre = [&] {
            for (const auto& [name, at] : selector->getSlots()) {
                if (name == slot.name) return at;
            }
            return HexDraw::vec2d{};
        }();
        click(static_cast<int32_t>(centre.x), static_cast<int32_t>(centre.y));
        frame();
        if (before == 0) {
            EXPECT_EQ(countOf(slot.kind), 1u) << slot.name << " opens one";
            EXPECT_EQ(selector->getButtonState(slot.name), 1);
        } else {
            EXPECT_EQ(countOf(slot.kind), 0u) << slot.name << " closes";
            EXPECT_EQ(selector->getButtonState(slot.name), 0);
        }
        click(static_cast<int32_t>(centre.x), static_cast<int32_t>(centre.y));
        frame();
        EXPECT_EQ(countOf(slot.kind), before == 0 ? 0u : 1u) << slot.name << " toggles back";
    }
    // Two presses before a frame both see the slot closed: two windows.
    selector->processButtonPress("status_menu");
    frame();
    ASSERT_EQ(selector->getButtonState("status_menu"), 0);
    selector->processButtonPress("status_menu");
    EXPECT_EQ(countOf(K::STATUS), 1u);
    EXPECT_EQ(selector->getButtonState("status_menu"), 0);
    selector->processButtonPress("status_menu");
    EXPECT_EQ(countOf(K::STATUS), 2u);
    frame();
    selector->processButtonPress("status_menu");
    frame();
    EXPECT_EQ(countOf(K::STATUS), 0u) << "one press closes both";
    selector->processButtonPress("no_such_menu");
}

} // namespace
} // namespace hud_test
