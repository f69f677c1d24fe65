// The heads-up windows' tests without a window system: a flat 16 x 16 server
// world (FlatWorldTest), an interface manager of 1280 x 720 given that world,
// and the measures of text and sprites that InterfaceFixture uses (every
// byte of text 20 font units wide, a skin frame 16 px high with borders of 3
// skin pixels). Input goes in as the window's input handler posts it.
#pragma once

#include "FlatWorldFixture.h"
#include "HexUtf8.h"
#include "client/HexInputLibrary.h"
#include "control/HexCreatureControlManager.h"
#include "events/EventSubscription.h"
#include "graphics/hud/DebugHudWindowKinds.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/interface/InterfaceMetrics.h"

#include <memory>
#include <string>
#include <vector>

namespace hud_test {

class HudFixture : public flat_world::FlatWorldTest {
protected:
    static constexpr uint64_t PLAYER = 5001;

    void SetUp() override {
        flat_world::FlatWorldTest::SetUp();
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
        DebugHudWindowKinds::resetToDefaults();
    }
    void TearDown() override {
        interface.reset();
        DebugHudWindowKinds::resetToDefaults();
        InterfaceMetrics::setTextWidthSource({});
        InterfaceMetrics::setFrameSizeSource({});
        InterfaceMetrics::setSkinBorderSource({});
        flat_world::FlatWorldTest::TearDown();
    }

    // The player controls PLAYER, standing on the grass at (5, 5).
    void controlPlayer() {
        addCreature(PLAYER, {5, 5, 2});
        auto event = HexEvent::makeCreatureControlEvent(0, PLAYER);
        world.getCreatureControlManager()->processCreatureControlEvent(event.get());
    }
    // The interface of the screen, with the world (the layout is built).
    void makeInterface(uint32_t width = 1280, uint32_t height = 720) {
        interface = std::make_unique<DebugInterface>(0, nullptr, nullptr);
        EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, PLAYER));
        drain();
        interface->setSize(width, height, width, height);
        interface->setWorld(&world);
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

    // Keeps a copy of every event of the kinds posted from now on.
    void record(std::vector<HexEvent::EventType> types) {
        recorder = std::make_unique<flat_world::EventRecorder>(std::move(types));
    }
    std::vector<flat_world::Recorded> take() {
        return recorder ? recorder->take() : std::vector<flat_world::Recorded>{};
    }

    std::unique_ptr<DebugInterface> interface;
    std::unique_ptr<flat_world::EventRecorder> recorder;
};

} // namespace hud_test
