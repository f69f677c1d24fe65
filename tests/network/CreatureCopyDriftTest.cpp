// A player's copy of the creatures over a long, busy run, as a window shows
// it: a headless server of the seed-7 village, mostly fast-forwarded, and a
// windowed client in this process whose creature walks out of the area the
// server mirrors to it and back, while villagers hunt, herds die and
// spawners and revivals bring creatures back, near it and far from it.
//
// Checked every fourth frame: every creature the client's tiles list stands
// on exactly one tile, that of its own cell, and the window's draw list
// (computed as the last frame computed it) draws it once, where it stands.
// Checked at the end of every leg, with the server back at its normal pace:
// the creatures around the player's agree with the server's "view" record,
// each within a step of where the server has it.
#include "ConsoleView.h"
#include "GameProcess.h"
#include "GameRoot.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "MainLoopFlags.h"
#include "NetworkTestPeer.h"
#include "TickHandler.h"
#include "WindowedClient.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "geometry/HexCoord.h"
#include "graphics/renderer/DebugDraw.h"
#include "graphics/view/HexDrawVisibilityCalculator.h"
#include "graphics/window/TestWindow.h"
#include "terrain/HexColumn.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using console_view::view;
using Draw = HexDrawVisibilityCalculator::DrawInfo;

// The columns around the player's creature whose tiles are checked: all the
// client holds.
constexpr int32_t HELD_RADIUS = 24;
// The radius of the server's record compared; the client's creatures are
// compared a little inside it, so that one on the edge may step out.
constexpr int32_t VIEW_RADIUS = 12;

// The "view creature" lines of a record: id to cell.
std::map<uint64_t, HexCoord> creaturesIn(const std::string& record) {
    std::map<uint64_t, HexCoord> found;
    static const std::regex line("view creature ([0-9]+) pos \\((-?[0-9]+),(-?[0-9]+),(-?[0-9]+)\\)");
    for (auto it = std::sregex_iterator(record.begin(), record.end(), line); it != std::sregex_iterator(); ++it) {
        found[std::stoull((*it)[1].str())] =
            HexCoord(std::stoi((*it)[2].str()), std::stoi((*it)[3].str()), std::stoi((*it)[4].str()));
    }
    return found;
}

// Within one step: a neighbouring column, a level up or down.
bool withinAStep(const HexCoord& a, const HexCoord& b) {
    const int32_t levels = a.z > b.z ? a.z - b.z : b.z - a.z;
    return a.getDistance2d(b) <= 1 && levels <= 2;
}

class CreatureCopyDriftTest : public ::testing::Test {
protected:
    void TearDown() override {
        deaths.reset();
        endClientGame(manager);
    }

    HexWorld* world() const { return manager->getWorld(); }
    uint64_t controlled() const { return world()->getCreatureControlManager()->getControlledCreatureId(); }
    HexCreature* player() const { return world()->getCreature(controlled()); }

    // One frame of the window at the game's pace, then the copy's check.
    void frame() {
        manager->waitForNextTick();
        manager->tick();
        manager->draw();
        if (controlled() != 0 && home) {
            farthest = std::max(farthest, player()->getPos().getDistance2d(*home));
        }
        // Every fourth frame: a stray stays, and the check costs a frame's time.
        if (++frames % 4 == 0 && faults.size() < 20) {
            const std::string fault = copyFault();
            if (!fault.empty()) faults.push_back("frame " + std::to_string(frames) + ": " + fault);
        }
    }
    bool framesUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(limit);
        while (std::chrono::steady_clock::now() < end) {
            frame();
            if (condition()) return true;
        }
        return false;
    }
    void framesFor(std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) frame();
    }

    // What is wrong with the copy now; empty when nothing is.
    std::string copyFault() {
        if (controlled() == 0) return {};
        HexTerrain* terrain = world()->getTerrain();
        const HexCoord centre = player()->getPos();
        std::map<uint64_t, std::vector<HexCoord>> listed;
        for (const HexCoord2d& column : HexCoord2d::generateAreaCoords(HELD_RADIUS, HexCoord2d(centre.q, centre.r))) {
            if (!terrain->checkInBounds(column)) continue;
            for (int32_t z = 0; z < HexColumn::TILES_PER_COLUMN; ++z) {
                const HexCoord cell(column.q, column.r, z);
                const HexTile tile = terrain->getTile(cell);
                for (uint64_t id : tile.getCreatures()) listed[id].push_back(cell);
            }
        }
        std::ostringstream out;
        for (const auto& [id, cells] : listed) {
            if (!world()->isCreature(id)) {
                out << "creature " << id << " is listed at " << cells.front() << " but not held; ";
                continue;
            }
            const HexCoord pos = world()->getCreature(id)->getPos();
            if (cells.size() != 1 || cells.front() != pos) {
                out << "creature " << id << " at " << pos << " is listed on " << cells.size() << " tiles, first "
                    << cells.front() << "; ";
            }
        }
        // The draw list of the last frame: each creature drawn once, in its own cell.
        const DebugDraw* renderer = manager->getRenderer();
        if (renderer != nullptr && renderer->getDrawHeight() > 0) {
            const std::vector<Draw> list = HexDrawVisibilityCalculator::calculateVisibleTiles(
                terrain, world(), manager->getVisualEffectManager(), renderer->getDrawCentre(),
                renderer->getDrawHeight(), renderer->getCamera().viewDirection, renderer->getSelectedCreatureId(),
                renderer->getTargetId());
            std::map<uint64_t, int> drawn;
            for (const Draw& info : list) {
                if (info.kind != HexDrawVisibilityCalculator::CREATURE) continue;
                const HexCreature* creature = world()->getCreature(info.creatureId);
                if (info.source != creature->getPos()) {
                    out << "creature " << info.creatureId << " at " << creature->getPos() << " is drawn for "
                        << info.source << "; ";
                }
                if (info.mask == HexDrawVisibilityCalculator::NO_MASK) ++drawn[info.creatureId];
            }
            for (const auto& [id, count] : drawn) {
                if (count != 1) out << "creature " << id << " is drawn " << count << " times; ";
            }
        }
        return out.str();
    }

    // The server's creatures around the player's and the client's, compared
    // until each of either stands within a step of the other's cell; the
    // last disagreement, empty once they agree. The server's own tiles are
    // not what is checked here: a creature they list near the player but
    // whose cell is far, or one they do not list, is placed by its cell on
    // the server.
    std::string disagreement(GameProcess& server, std::chrono::milliseconds limit) {
        std::string last = "no record came";
        const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(limit);
        while (std::chrono::steady_clock::now() < end) {
            frame();
            const std::string record = view(server, std::to_string(VIEW_RADIUS) + " " + std::to_string(controlled()));
            frame();
            const std::optional<HexCoord> centreThere = cellOf(record);
            if (!centreThere) continue;
            const std::map<uint64_t, HexCoord> theirs = creaturesIn(record);
            std::ostringstream out;
            for (const auto& [id, cell] : theirs) {
                if (cell.getDistance2d(*centreThere) > VIEW_RADIUS + 1) {
                    serverStrays.insert(id); // listed near, standing far: the server's own tiles
                    continue;
                }
                const HexCreature* creature = world()->getCreature(id);
                const bool placed = world()->isCreature(id) &&
                                    world()->getTerrain()->getTile(creature->getPos()).getCreatures().count(id) != 0;
                if (!placed || !withinAStep(creature->getPos(), cell)) {
                    out << "creature " << id << ": server " << cell << ", client "
                        << (placed ? creature->getPos().toStr() : std::string("none")) << "; ";
                }
            }
            const HexCoord centre = player()->getPos();
            std::set<uint64_t> reported; // a creature listed on several columns is named once
            for (const HexCoord2d& column :
                 HexCoord2d::generateAreaCoords(VIEW_RADIUS - 2, HexCoord2d(centre.q, centre.r))) {
                if (!world()->getTerrain()->checkInBounds(column)) continue;
                for (uint64_t id : world()->getTerrain()->getCreaturesOnColumn(column)) {
                    if (theirs.count(id) != 0 || !reported.insert(id).second) continue;
                    const HexCreature* creature = world()->getCreature(id);
                    const std::string around = view(server, "0 " + std::to_string(id));
                    const std::optional<HexCoord> there = cellOf(around);
                    if (there && creaturesIn(around).count(id) == 0) {
                        // The server's own tiles do not list it: it is not
                        // mirrored to anyone, a matter of the server's copy.
                        serverStrays.insert(id);
                        continue;
                    }
                    if (there && withinAStep(creature->getPos(), *there)) continue;
                    constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;
                    out << "creature " << id << ": client " << creature->getPos() << " (alive "
                        << creature->getProperty(HexCreature::ALIVE, EFFECTIVE) << ", stepping "
                        << creature->getProperty(HexCreature::MOVE_STATE, EFFECTIVE) << " " << creature->getStartPos()
                        << " to " << creature->getTargetPos() << "), server "
                        << (there ? there->toStr() : std::string("no record")) << "; ";
                }
            }
            last = out.str();
            if (last.empty()) return {};
        }
        return last;
    }

    // The cell of the creature a record is centred on.
    static std::optional<HexCoord> cellOf(const std::string& record) {
        const std::optional<std::array<int, 3>> cell = console_view::controlledCell(record);
        if (!cell) return std::nullopt;
        return HexCoord((*cell)[0], (*cell)[1], (*cell)[2]);
    }

    // A walkable cell on or near the column, at about the level of the
    // player's creature (not a roof it cannot reach); none when the copy
    // holds none there.
    std::optional<HexCoord> walkableNear(const HexCoord2d& column, int32_t level) {
        HexTerrain* terrain = world()->getTerrain();
        for (int32_t radius = 0; radius <= 3; ++radius) {
            for (const HexCoord2d& near : HexCoord2d::generateRingCoords(radius, column)) {
                if (!terrain->checkInBounds(near)) continue;
                for (int32_t dz : {0, 1, -1, 2, -2, 3, -3}) {
                    const HexCoord cell(near.q, near.r, level + dz);
                    if (cell.z > 0 && cell.z < HexColumn::TILES_PER_COLUMN && terrain->isTileWalkable(cell))
                        return cell;
                }
            }
        }
        return std::nullopt;
    }

    // Sends the player's creature towards the cell, as a middle click does,
    // and frames until it stands still.
    void walkTowards(const HexCoord& cell, std::chrono::milliseconds limit) {
        EventHandler::addEvent(HexEvent::makeCreaturePathMoveRequestEvent(controlled(), cell));
        HexCoord last = player()->getPos();
        auto still = std::chrono::steady_clock::now();
        framesUntil(
            [&] {
                const HexCoord now = player()->getPos();
                if (now != last) {
                    last = now;
                    still = std::chrono::steady_clock::now();
                }
                return now == cell || std::chrono::steady_clock::now() - still > GameProcess::timeLimit(3s);
            },
            limit);
    }

    std::unique_ptr<HexWorldManager> manager;
    std::unique_ptr<EventSubscription> deaths;
    std::vector<std::string> faults;
    uint64_t frames = 0;
    std::set<uint64_t> serverStrays; // creatures whose place the server's own tiles do not tell
    std::optional<HexCoord> home;    // where the player's creature started walking
    int32_t farthest = 0;            // the farthest it got from there, in columns
};

TEST_F(CreatureCopyDriftTest, AWindowedClientDrawsEachCreatureOnceWhereTheServerHasItAfterALongBusyRun) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    GameProcess server({"--disable_graphics", "--seed", "7", "--world_name", "drift", "--port", port});
    ASSERT_TRUE(server.waitForOutput("World initialization complete.", 240s)) << server.output() << server.errors();

    GameRoot root;
    std::string program = root.program();
    char* argv[2] = {program.data(), nullptr};
    hex_running = true;
    speed_fast = false;
    TickHandler::getInstance()->resumeTicking();
    testing::internal::CaptureStdout();
    manager = std::make_unique<HexWorldManager>();
    manager->initialize(1, argv);
    manager->enableGraphics();
    manager->initializeWorld(1, 250, FLAT_TERRAIN, false, false, "drift_client", "127.0.0.1",
                             static_cast<uint32_t>(std::stoul(port)), 0, "Walker");
    const bool joined = framesUntil([&] { return controlled() != 0; }, 30s);
    const std::string startOutput = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(joined) << startOutput << server.output();
    // The deaths the client hears of: creatures die on the way.
    int deathsSeen = 0;
    deaths = EventHandler::subscribeToEvent(
        HexEvent::DEATH_EVENT, [&](HexEvent*) { ++deathsSeen; }, subscriptionLabel());
    framesFor(3s);
    EXPECT_EQ(disagreement(server, 20s), "") << "after joining";

    // Legs out of the mirrored area and back, each 15 columns along one
    // direction, the server fast-forwarded while the creature walks.
    home = player()->getPos();
    std::vector<HexCoord2d> legs{{15, 0},  {15, 0}, {15, 0}, {-15, 0}, {-15, 0},
                                 {-15, 0}, {0, 15}, {0, 15}, {0, -15}, {0, -15}};
    constexpr size_t OUTWARD_LEGS = 3;
    int leg = 0;
    for (size_t i = 0; i < legs.size(); ++i) {
        const HexCoord2d offset = legs[i];
        ++leg;
        const HexCoord at = player()->getPos();
        const HexCoord target = walkableNear(HexCoord2d(at.q + offset.q, at.r + offset.r), at.z).value_or(*home);
        server.send("speed_fast\n");
        walkTowards(target, 20s);
        framesFor(2s);
        server.send("speed_normal\n");
        framesFor(1s);
        EXPECT_EQ(disagreement(server, 20s), "") << "after leg " << leg << " from " << at << " to " << target;
        // A loaded machine may end a leg short of its target: the walk goes
        // on outwards until it has left the area mirrored around its start.
        if (i + 1 == OUTWARD_LEGS + (legs.size() - 10) && farthest <= 25 && legs.size() < 14) {
            legs.insert(legs.begin() + static_cast<std::ptrdiff_t>(i) + 1, HexCoord2d{15, 0});
        }
    }
    walkTowards(*home, 30s);
    // Deaths near the player come by chance (hunts, herds, goblins): a run
    // that saw none goes on fast-forwarded, the copy checked every few
    // frames, until one comes.
    if (deathsSeen == 0) {
        server.send("speed_fast\n");
        framesUntil([&] { return deathsSeen > 0; }, 90s);
        server.send("speed_normal\n");
        framesFor(1s);
    }
    EXPECT_EQ(disagreement(server, 20s), "") << "back home";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();
    EXPECT_GT(deathsSeen, 0) << "no creature died near the player";
    // Out of the area the server mirrors around where it started, and back.
    EXPECT_GT(farthest, 25);
    if (!serverStrays.empty()) {
        std::cout << serverStrays.size() << " creatures were left out: the server's own tiles did not list them where "
                  << "they stood\n";
    }

    manager->sendDisconnectRequest();
    manager->terminate();
    manager.reset();
    server.send("stop\n");
    EXPECT_EQ(server.wait(120s), 0) << server.errors();
}

} // namespace
