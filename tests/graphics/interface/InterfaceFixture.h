// Shared fixture of the window tests that need no window system: a clean,
// open event bus, an interface manager of a given screen size without a
// world, and measures of text and sprites that stand in for the font and the
// sprite sheets (every byte of text 20 font units wide, the close and scroll
// buttons 9 × 9 sprite pixels, a skin whose frame is 16 pixels high with
// borders 3 skin pixels wide). Input goes in as the window input handler
// posts it: events on the bus, then one drain.
#pragma once

#include "HexUtf8.h"
#include "TickHandler.h"
#include "client/HexInputLibrary.h"
#include "events/EventHandler.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/interface/InterfaceMetrics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class InterfaceFixture : public ::testing::Test {
protected:
    static constexpr double SKIN_FRAME_HEIGHT = 16;
    static constexpr double SKIN_BORDER_TEXELS = 3;
    static constexpr double FONT_UNITS_PER_CHARACTER = 20;

    void SetUp() override {
        bus = EventHandler::getInstance();
        bus->reset();
        bus->initialize();
        InterfaceMetrics::setTextWidthSource([](const std::string& text) {
            return static_cast<float>(FONT_UNITS_PER_CHARACTER * HexUtf8::length(text));
        });
        InterfaceMetrics::setFrameSizeSource([](const std::string& name) -> HexDraw::vec2d {
            if (name == InterfaceMetrics::MENU_SKIN_IMAGE_NAME) return {16, SKIN_FRAME_HEIGHT};
            return {9, 9};
        });
        InterfaceMetrics::setSkinBorderSource([](double pixelScale) {
            const double border = pixelScale / SKIN_FRAME_HEIGHT * SKIN_BORDER_TEXELS;
            return std::array<double, 4>{border, border, border, border};
        });
        captured.clear();
        captureSubscriptions.clear();
        interface = std::make_unique<DebugInterface>(0, nullptr, nullptr);
        interface->setSize(1920, 1080, 1920, 1080);
    }

    void TearDown() override {
        interface.reset();
        captureSubscriptions.clear();
        bus->reset();
        bus->terminate();
        InterfaceMetrics::setTextWidthSource({});
        InterfaceMetrics::setFrameSizeSource({});
        InterfaceMetrics::setSkinBorderSource({});
    }

    void drain() { bus->processEvents(); }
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
    void type(uint32_t codePoint) {
        EventHandler::addEvent(HexEvent::makeCharEvent(codePoint));
        drain();
    }
    // A paste: the window passes the clipboard on as a run of character events in one drain.
    void paste(const std::vector<uint32_t>& characters) {
        for (uint32_t c : characters) EventHandler::addEvent(HexEvent::makeCharEvent(c));
        drain();
    }

    // Keeps every event of the type posted from now on (its fields are read at once into records by the caller).
    void capture(HexEvent::EventType type, EventHandler::EventFunction function) {
        captureSubscriptions.push_back(EventHandler::subscribeToEvent(type, std::move(function), "InterfaceFixture"));
    }

    double texel() const { return interface->getSize().x * InterfaceMetrics::TEXEL_PER_WIDTH; }

    EventHandler* bus = nullptr;
    std::unique_ptr<DebugInterface> interface;
    std::vector<std::unique_ptr<EventSubscription>> captureSubscriptions;
    std::vector<int32_t> captured;
};
