/*
 * Pins the exact text of diagnostic lines on standard output and the independence of the two tick
 * counts.
 */
#include "Diagnostics.h"
#include "TickHandler.h"

#include <gtest/gtest.h>

TEST(DiagnosticsTest, DiagnosticLineCarriesFileFunctionLineTickAndValues) {
    TickHandler::getInstance()->setTick(42);
    testing::internal::CaptureStdout();
    DiagnosticLine("HexWorldManager", "initializeWorld", 268).value("seed", 7);
    // The warning form shows neither function nor tick, and streamed text follows the values.
    DiagnosticLine::warning("HexCoord", 283).value("direction", 9) << "Error: Invalid direction";
    std::string out = testing::internal::GetCapturedStdout();
    // The tick handler is shared by the whole process, so later tests get tick 0 back.
    TickHandler::getInstance()->setTick(0);
    EXPECT_EQ(out,
              "HexWorldManager:initializeWorld:268 (42) seed: 7 \n"
              "Warning. HexCoord:283 direction: 9 Error: Invalid direction\n");
}

TEST(TickHandlerTest, SetTickLeavesSteadyTick) {
    TickHandler* ticks = TickHandler::getInstance();
    uint32_t steady = ticks->getSteadyTick();
    ticks->setTick(500);
    EXPECT_EQ(ticks->getTick(), 500u);
    EXPECT_EQ(ticks->getSteadyTick(), steady);
    ticks->setTick(0);
}
