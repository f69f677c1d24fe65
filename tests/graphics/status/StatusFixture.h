// The condition windows' test bench: the flat server world of the creature
// tests with one creature, and an interface manager with the stand-in text
// and sprite measures of the window tests, so the windows run without a
// display. Input goes in as the window's input handler posts it.
#pragma once

#include "FlatWorldFixture.h"
#include "HexUtf8.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/interface/InterfaceMetrics.h"

#include <memory>

namespace status_test {

class StatusFixture : public flat_world::FlatWorldTest {
protected:
    static constexpr uint64_t CREATURE = 5001;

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
        interface = std::make_unique<DebugInterface>(0, nullptr, nullptr);
        interface->setSize(1280, 1024, 1280, 1024);
        // Fed, so that no hunger effect joins the effects a test lays on.
        HexCreature::Properties values = walkerProperties();
        values[HexCreature::MAX_NUTRITION] = 1000;
        values[HexCreature::CURRENT_NUTRITION] = 1000;
        values[HexCreature::NUTRITION_TICK] = static_cast<int32_t>(now());
        creature = placeCreature(CREATURE, values, HexCoord(4, 4, 2));
    }
    void TearDown() override {
        interface.reset();
        InterfaceMetrics::setTextWidthSource({});
        InterfaceMetrics::setFrameSizeSource({});
        InterfaceMetrics::setSkinBorderSource({});
        flat_world::FlatWorldTest::TearDown();
    }

    void moveMouse(int32_t x, int32_t y) {
        EventHandler::addEvent(HexEvent::makeMouseMoveEvent(x, y));
        drain();
    }
    // One main-loop step: the steady tick advances (and the game tick with it).
    static void step() {
        TickHandler::getInstance()->tick();
        drain();
    }
    void set(HexCreature::Property property, int32_t value) {
        creature->setProperty(property, value, flat_world::EFFECTIVE);
    }

    std::unique_ptr<DebugInterface> interface;
    HexCreature* creature = nullptr;
};

} // namespace status_test
