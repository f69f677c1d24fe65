// Shared pieces of the brain tests: a behaviour whose score the test sets and
// which logs its starts and stops, and a server world on a clean bus whose
// ticks the test runs one by one as the main loop would.
#pragma once

#include "HexWorld.h"
#include "behavior/HexBrainLibrary.h"
#include "TickHandler.h"
#include "behavior/HexBehavior.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brain_test {

// A behaviour that reports what the test tells it and logs "start <name>"
// and "stop <name>" into a shared log.
class ProbeBehavior : public HexBehavior {
public:
    ProbeBehavior(HexWorld* world, std::string name, int score, std::vector<std::string>* log)
        : HexBehavior(world), name(std::move(name)), score(score), log(log) {}

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override {
        HexBehavior::initialize(creatureId, std::move(scoreCallback));
        if (reportDuringInitialize) {
            reportScore(*reportDuringInitialize);
        }
    }
    void start() override {
        log->push_back("start " + name);
        if (onStart) onStart();
    }
    void stop() override { log->push_back("stop " + name); }
    int getScore() override { return score; }
    std::string getName() const override { return name; }

    // Sets the score and reports it, as a behaviour's event handler would.
    void report(int value) {
        score = value;
        reportScore(value);
    }

    std::optional<int> reportDuringInitialize; // reported from initialize, not stored
    std::function<void()> onStart;             // runs inside start()

private:
    std::string name;
    int score;
    std::vector<std::string>* log;
};

class BrainWorldTest : public ::testing::Test {
protected:
    static constexpr uint32_t START_TICK = 500;
    static constexpr uint64_t CREATURE = 7001;

    void SetUp() override {
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->setTick(START_TICK);
        testing::internal::CaptureStdout();
        world.initializeWithoutEvents(FLAT_TERRAIN);
        testing::internal::GetCapturedStdout();
        world.addCreature(std::make_unique<HexCreature>(CREATURE));
        drain();
    }
    void TearDown() override { EventHandler::getInstance()->reset(); }

    static void drain() { EventHandler::getInstance()->processEvents(); }
    static uint32_t now() { return TickHandler::getInstance()->getTick(); }
    // Moves to the next tick and dispatches its tick event.
    static void nextTick() {
        const uint32_t t = now() + 1;
        TickHandler::getInstance()->setTick(t);
        EventHandler::addEvent(HexEvent::makeTickEvent(t));
        drain();
    }
    static void runTicks(uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) nextTick();
    }

    std::unique_ptr<ProbeBehavior> probe(const std::string& name, int score) {
        return std::make_unique<ProbeBehavior>(&world, name, score, &log);
    }

    HexWorld world{8, true, "brain_world", 0, nullptr};
    std::vector<std::string> log;
};

// The text of whatever a call raises; "" when it raises nothing.
template <typename F>
std::string failureOf(F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// A brain world with a brain library, for tests of the brain files' keywords:
// make() builds the behaviour a keyword and its parameter text describe, for
// the test creature, and as<B>() checks the class it made.
class KeywordWorldTest : public BrainWorldTest {
protected:
    std::unique_ptr<HexBehavior> make(const std::string& keyword, const std::string& parameters) {
        return library.loadBehavior(keyword, parameters)(&world, CREATURE);
    }
    template <typename B>
    B* as(const std::unique_ptr<HexBehavior>& made) {
        B* typed = dynamic_cast<B*>(made.get());
        EXPECT_NE(typed, nullptr) << made->getName();
        return typed;
    }
    HexBrainLibrary library;
};

} // namespace brain_test
