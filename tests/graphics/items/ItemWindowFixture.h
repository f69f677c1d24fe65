// A flat server world with the shipped tiles and items, an interface manager
// of 1920 x 1080 without a window, and text and sprite measures that stand in
// for the font and the sheets (every byte of text 20 font units wide, buttons
// 9 x 9 sprite pixels, a skin frame 16 pixels high with 3-pixel borders), for
// the item windows' logic. Input goes in as the window input handler posts
// it: events on the bus, then one drain. `slots` records every
// MOUSE_INVENTORY_SLOT_EVENT in order.
#pragma once

#include "HexUtf8.h"
#include "client/HexInputLibrary.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/interface/InterfaceMetrics.h"
#include "items/ItemWorldFixture.h"

#include <memory>
#include <utility>
#include <vector>

namespace item_windows {

class ItemWindowTest : public item_world::ItemWorldTest {
protected:
    void SetUp() override {
        item_world::ItemWorldTest::SetUp();
        InterfaceMetrics::setTextWidthSource(
            [](const std::string& text) { return static_cast<float>(20 * HexUtf8::length(text)); });
        InterfaceMetrics::setFrameSizeSource([](const std::string& name) -> HexDraw::vec2d {
            if (name == InterfaceMetrics::MENU_SKIN_IMAGE_NAME) return {16, 16};
            return {9, 9};
        });
        InterfaceMetrics::setSkinBorderSource([](double pixelScale) {
            const double border = pixelScale / 16 * 3;
            return std::array<double, 4>{border, border, border, border};
        });
        interface = std::make_unique<DebugInterface>(0, nullptr, nullptr);
        interface->setSize(1920, 1080, 1920, 1080);
        slotRecorder = std::make_unique<flat_world::EventRecorder>(
            std::vector<HexEvent::EventType>{HexEvent::MOUSE_INVENTORY_SLOT_EVENT});
    }
    void TearDown() override {
        slotRecorder.reset();
        interface.reset();
        InterfaceMetrics::setTextWidthSource({});
        InterfaceMetrics::setFrameSizeSource({});
        InterfaceMetrics::setSkinBorderSource({});
        item_world::ItemWorldTest::TearDown();
    }

    void moveMouse(int32_t x, int32_t y) {
        EventHandler::addEvent(HexEvent::makeMouseMoveEvent(x, y));
        drain();
    }
    void action(HexInputLibrary::Action inputAction, int32_t keyAction) {
        EventHandler::addEvent(HexEvent::makeInputActionEvent(inputAction, keyAction, 0));
        drain();
    }
    void press() { action(HexInputLibrary::SELECT, HexInputLibrary::KEY_PRESS); }
    void release() { action(HexInputLibrary::SELECT, HexInputLibrary::KEY_RELEASE); }
    void click(int32_t x, int32_t y) {
        moveMouse(x, y);
        press();
        release();
    }
    // Advances the steady tick alone (the game tick stands still meanwhile).
    static void steadyTicks(int count) {
        TickHandler* ticks = TickHandler::getInstance();
        const bool paused = ticks->isPaused();
        if (!paused) ticks->pauseTicking();
        for (int i = 0; i < count; ++i) ticks->tick();
        if (!paused) ticks->resumeTicking();
    }
    // The slot reports since the last call, as (container, index).
    std::vector<std::pair<uint64_t, uint32_t>> takeSlots() {
        std::vector<std::pair<uint64_t, uint32_t>> result;
        for (const auto& entry : slotRecorder->take()) {
            result.emplace_back(entry.event->getValue<uint64_t>(HexEvent::CONTAINER_ID),
                                entry.event->getValue<uint32_t>(HexEvent::CONTAINER_INDEX));
        }
        return result;
    }

    // A living creature at pos, able to carry, with the default body inventory of ten slots:
    // head, accessory x2, torso, hand x2, legs, accessory x2, feet.
    HexCreature* addPlayer(uint64_t id, const HexCoord& pos) {
        static constexpr HexContainer::ContainerSlotType kinds[10] = {
            HexContainer::HEAD_SLOT,  HexContainer::ACCESSORY_SLOT, HexContainer::ACCESSORY_SLOT,
            HexContainer::TORSO_SLOT, HexContainer::HAND_SLOT,      HexContainer::HAND_SLOT,
            HexContainer::LEGS_SLOT,  HexContainer::ACCESSORY_SLOT, HexContainer::ACCESSORY_SLOT,
            HexContainer::FEET_SLOT};
        auto inventory = std::make_unique<HexContainer>(10, &world);
        for (int32_t slot = 0; slot < 10; ++slot) inventory->setSlotType(slot, kinds[slot]);
        inventory->setCreatureOwner(id);
        const uint64_t inventoryId = inventory->getId();
        containers->addContainer(std::move(inventory));
        HexCreature::Properties values = walkerProperties();
        values[HexCreature::INVENTORY_ID] = static_cast<int32_t>(inventoryId);
        values[HexCreature::ACTIVE_WEAPON_SLOT] = -1;
        values[HexCreature::MAX_STAMINA] = 100; // strength to carry what the tests give it
        values[HexCreature::MAX_NUTRITION] = 10;
        values[HexCreature::CURRENT_NUTRITION] = 10;
        return placeCreature(id, values, pos);
    }
    static uint64_t inventoryOf(const HexCreature* creature) {
        return static_cast<uint64_t>(creature->getProperty(HexCreature::INVENTORY_ID, flat_world::EFFECTIVE));
    }

    std::unique_ptr<DebugInterface> interface;
    std::unique_ptr<flat_world::EventRecorder> slotRecorder;
};

} // namespace item_windows
