// A windowed player stands in the start village of the world of seed 7, with
// red brick walls on screen, while second players join the same server with
// characters of new colours: each comes from the title screen's Join World
// and the character creation window of a process of its own (this test
// program again, in the joiner's role), so the server makes its recoloured
// sprites and the first window asks for their definitions and builds their
// sheets. The frames the first window draws are read back before the swap:
// the walls must stay the walls it drew before, the joiner must not be drawn
// as the invalid sprite once its definition came, and the first client's
// copy of the walls' columns must stay the server's. A joiner stands beside
// the player, then at the screen's edge; it leaves and another joins; the
// minimap (open from the start) draws into its own texture all the while.
// RENDER_TEST_DUMP set to a path prefix writes each measured frame as a PNG.
#include "ConsoleView.h"
#include "GameProcess.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "MainLoopFlags.h"
#include "NetworkTestPeer.h"
#include "TitleScreenClient.h"
#include "WindowedClient.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "graphics/PngLoader.h"
#include "graphics/SpriteManager.h"
#include "graphics/SpriteSheets.h"
#include "graphics/interface/DebugButton.h"
#include "graphics/interface/TextField.h"
#include "graphics/menus/ColorPaletteMenu.h"
#include "graphics/renderer/DebugDraw.h"
#include "graphics/window/TestWindow.h"
#include "server/HexCommandParser.h"
#include "terrain/HexColumn.h"
#include "terrain/HexTerrain.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Set in the joiner's process: "<port> <name> <six colour indices>".
constexpr const char* JOINER_ROLE = "QUILLMARSH_WALLS_JOINER";
// The radius of the columns whose copies are compared: the walls on screen.
constexpr int32_t WALL_RADIUS = 6;

// A red-brown brick pixel, lit or shaded: red well above green and blue.
bool isBrick(const uint8_t* p) { return p[0] > 90 && p[0] > p[1] + 60 && p[0] > p[2] + 60 && p[1] < 110; }
// The invalid sprite's magenta.
bool isInvalid(const uint8_t* p) { return p[0] > 160 && p[2] > 160 && p[1] < 90; }

// The second player's process: joins from the title screen, makes a
// character with the given colours in the creation window, says which
// creature it controls and plays until its console reads "stop".
void playTheJoiner(const std::string& role) {
    std::istringstream words(role);
    std::string port;
    std::string name;
    words >> port >> name;
    std::array<int, 6> colours{};
    for (int& index : colours) words >> index;
    TitleScreenClient game(std::make_shared<GameRoot>());
    TitleMenu* title = game.title();
    game.click(title->getButton("Join World")->getPos());
    title->getField("ip_field")->setText("127.0.0.1");
    title->getField("port_field")->setText(port);
    game.click(title->getButton("join_world")->getPos());
    ASSERT_TRUE(game.waitFor([&] { return title->getState() != TitleMenu::JOINING_WORLD; }, 60s));
    ASSERT_EQ(title->getState(), TitleMenu::HIDDEN) << title->getFailureMessage();
    DebugCreatureSetupMenu* setup = game.setup();
    ASSERT_TRUE(game.waitFor([&] { return setup->isActive(); }, 30s));
    const char* keys[] = {"skin_color_palette",  "hair_color_palette", "eye_color_palette",
                          "shirt_color_palette", "pants_color_palette", "shoes_color_palette"};
    for (size_t i = 0; i < colours.size(); ++i) {
        ColorPaletteMenu* palette = setup->getPalette(keys[i]);
        game.click(palette->getSlots()[static_cast<size_t>(colours[i]) % palette->getSlots().size()].second);
    }
    setup->getTextField("name_field")->setText(name);
    game.click(setup->getButton("create_character_button")->getPos());
    ASSERT_TRUE(game.waitFor([&] { return game.controlled() != 0 && !setup->isActive(); }, 30s));
    std::cout << "joiner controls " << game.controlled() << '\n' << std::flush;
    game.manager->runMainLoopWithWindow();
    EXPECT_TRUE(game.manager->shutdown());
    game.manager.reset();
}

// What a frame shows, counted over the world's part of the window.
struct Picture {
    std::vector<uint8_t> pixels; // RGBA rows from the bottom
    int width = 0;
    int height = 0;
    const uint8_t* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

class SecondPlayerWallsTest : public ::testing::Test {
protected:
    void TearDown() override {
        client.leave();
    }

    HexWorld* world() const { return manager->getWorld(); }
    uint64_t playerId() const {
        return world() == nullptr ? 0 : world()->getCreatureControlManager()->getControlledCreatureId();
    }
    HexCreature* player() const { return world()->getCreature(playerId()); }

    void frame() {
        manager->waitForNextTick();
        manager->tick();
        manager->draw();
    }
    bool framesUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(limit);
        while (std::chrono::steady_clock::now() < end) {
            frame();
            if (condition()) return true;
        }
        return false;
    }

    // The window's picture of the world as drawn now: a frame drawn again
    // without its swap, so the back buffer still holds it.
    Picture picture() {
        manager->getRenderer()->draw(manager->getVisualEffectManager());
        glFinish();
        Picture shot;
        shot.width = manager->getWindow()->getFrameBufferWidth();
        shot.height = manager->getWindow()->getFrameBufferHeight();
        shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, shot.width, shot.height, GL_RGBA, GL_UNSIGNED_BYTE, shot.pixels.data());
        if (const char* dump = std::getenv("RENDER_TEST_DUMP")) {
            PngLoader::Image image(static_cast<size_t>(shot.height), std::vector<Color>(static_cast<size_t>(shot.width)));
            for (int y = 0; y < shot.height; ++y)
                for (int x = 0; x < shot.width; ++x) {
                    const uint8_t* p = shot.at(x, y);
                    image[static_cast<size_t>(shot.height - 1 - y)][static_cast<size_t>(x)] = Color{p[0], p[1], p[2], 255};
                }
            PngLoader::writePng(std::string(dump) + std::to_string(dumped++) + ".png", image);
        }
        return shot;
    }

    // The world's part of the window, clear of the heads-up windows along
    // its edges (the minimap, the console, the right-hand column).
    struct Area {
        int x0, x1, y0, y1;
    };
    static Area worldArea(const Picture& shot) {
        return {230, shot.width - 230, 170, shot.height - 60};
    }

    // The brick pixels of the picture's world part.
    std::vector<bool> brickMask(const Picture& shot) const {
        std::vector<bool> mask(static_cast<size_t>(shot.width) * shot.height, false);
        const Area area = worldArea(shot);
        for (int y = area.y0; y < area.y1; ++y)
            for (int x = area.x0; x < area.x1; ++x) mask[static_cast<size_t>(y) * shot.width + x] = isBrick(shot.at(x, y));
        return mask;
    }

    // What differs between the walls of the first picture and a later one:
    // empty when the walls are drawn as before.
    std::string wallsDiffer(const std::vector<bool>& before, size_t bricksBefore, const Picture& shot) const {
        const Area area = worldArea(shot);
        size_t kept = 0;
        size_t bricks = 0;
        size_t invalid = 0;
        for (int y = area.y0; y < area.y1; ++y)
            for (int x = area.x0; x < area.x1; ++x) {
                const bool brick = isBrick(shot.at(x, y));
                bricks += brick ? 1 : 0;
                kept += brick && before[static_cast<size_t>(y) * shot.width + x] ? 1 : 0;
                invalid += isInvalid(shot.at(x, y)) ? 1 : 0;
            }
        std::ostringstream out;
        // A creature standing in front of a wall hides a little of it.
        if (kept * 10 < bricksBefore * 8 || bricks * 10 > bricksBefore * 12) {
            out << "brick pixels: " << bricksBefore << " before, " << bricks << " now, " << kept
                << " of them where they were; ";
        }
        if (invalid > 0) out << invalid << " pixels of the invalid sprite; ";
        return out.str();
    }

    // The "view columns" line of the client's own console for the columns
    // around its creature.
    std::string clientColumns() {
        HexCommandParser console(world(), nullptr, std::make_shared<std::istringstream>(""));
        testing::internal::CaptureStdout();
        console.processCommand("view " + std::to_string(WALL_RADIUS));
        const std::string record = testing::internal::GetCapturedStdout();
        return columnsLine(record);
    }
    static std::string columnsLine(const std::string& record) {
        std::smatch found;
        static const std::regex line("view columns [0-9]+ checksum [0-9]+");
        return std::regex_search(record, found, line) ? found[0].str() : std::string();
    }
    // The client's copy of the walls' columns and the server's agree within
    // the limit (a wall being built or a crop growing changes both in turn);
    // the last pair when they do not.
    // The window's player goes on ticking while the server answers: a
    // client that stays silent for long is dropped by its server.
    std::string columnsDisagree(GameProcess& server, std::chrono::seconds limit) {
        std::string last = "no record";
        const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(limit);
        while (std::chrono::steady_clock::now() < end) {
            const size_t answered = console_view::countOf(server.output(), "view end\n");
            server.send("view " + std::to_string(WALL_RADIUS) + " " + std::to_string(playerId()) + "\n");
            if (!framesUntil([&] { return console_view::countOf(server.output(), "view end\n") > answered; }, 10s))
                continue;
            const std::string theirs = columnsLine(server.output().substr(server.output().rfind("view controlled")));
            const std::string mine = clientColumns();
            if (!mine.empty() && mine == theirs) return {};
            last = "client '" + mine + "', server '" + theirs + "'";
            frame();
        }
        const std::string told = server.output();
        return last + "; the server's last lines:\n" + told.substr(told.size() > 3000 ? told.size() - 3000 : 0);
    }

    // A cell to stand on in or near the column, about the player's level.
    std::optional<HexCoord> standingCell(int32_t dq, int32_t dr) const {
        const HexCoord at = player()->getPos();
        for (int32_t radius = 0; radius <= 2; ++radius) {
            for (const HexCoord2d& column : HexCoord2d::generateRingCoords(radius, HexCoord2d(at.q + dq, at.r + dr))) {
                if (!world()->getTerrain()->checkInBounds(column)) continue;
                for (int32_t dz : {0, 1, -1, 2, -2, 3, -3}) {
                    const HexCoord cell(column.q, column.r, at.z + dz);
                    if (cell.z > 0 && cell.z < HexColumn::TILES_PER_COLUMN &&
                        world()->getTerrain()->isTileWalkable(cell))
                        return cell;
                }
            }
        }
        return std::nullopt;
    }

    // The joiner's creature as this window has it: known, in a recoloured
    // body and hair whose sheets are built, and drawn this frame.
    bool joinerShown(uint64_t id) const {
        if (!world()->isCreature(id)) return false;
        const HexCreature* joiner = world()->getCreature(id);
        for (const HexCreature::Property property : {HexCreature::GRAPHICS_ID, HexCreature::EXTRA_GRAPHICS_ID}) {
            const auto sprite = static_cast<uint64_t>(joiner->getProperty(property, HexCreature::EFFECTIVE_PROPERTIES));
            if (sprite == 0 || !SpriteManager::getInstance()->getImagePath(sprite).empty() ||
                !SpriteSheets::getInstance()->hasSprite(sprite))
                return false;
        }
        return manager->getRenderer()->getVisibleCreatures().contains(id);
    }

    // Starts a second player's process that makes a character named NAME with
    // the colour indices; the id of its creature, 0 when none came.
    uint64_t join(std::unique_ptr<GameProcess>& joiner, const std::string& port, const std::string& name,
                  const std::string& colours) {
        // This program again, in the joiner's role: bin/quillmarsh of its root links here.
        auto root = std::make_shared<GameRoot>();
        const std::filesystem::path link = root->path() / "bin" / "quillmarsh";
        std::filesystem::remove(link);
        std::filesystem::create_symlink(std::filesystem::read_symlink("/proc/self/exe"), link);
        const std::string test = std::string(testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
                                 "." + testing::UnitTest::GetInstance()->current_test_info()->name();
        joiner = std::make_unique<GameProcess>(std::vector<std::string>{"--gtest_filter=" + test}, root,
                                               GameProcess::Environment{{JOINER_ROLE, port + " " + name + " " + colours}});
        std::string out;
        const bool joined = framesUntil(
            [&] {
                out = joiner->output();
                return out.find("joiner controls ") != std::string::npos;
            },
            120s);
        std::smatch found;
        if (!joined || !std::regex_search(out, found, std::regex("joiner controls ([0-9]+)"))) {
            ADD_FAILURE() << "the joiner " << name << " made no character\n" << out << joiner->errors();
            return 0;
        }
        return std::stoull(found[1].str());
    }

    // Frames for a while, the walls measured every so often; the first fault seen.
    std::string watchWalls(const std::vector<bool>& before, size_t bricksBefore, std::chrono::seconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        int frames = 0;
        while (std::chrono::steady_clock::now() < end) {
            frame();
            if (++frames % 20 != 0) continue;
            const std::string fault = wallsDiffer(before, bricksBefore, picture());
            if (!fault.empty()) return "after " + std::to_string(frames) + " frames: " + fault;
        }
        return {};
    }

    WindowedClient client;
    std::unique_ptr<HexWorldManager>& manager = client.manager;
    int dumped = 0;
};

TEST_F(SecondPlayerWallsTest, TheFirstWindowDrawsTheSameWallsWhileSecondPlayersWithNewColoursJoinAndLeave) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    if (const char* role = std::getenv(JOINER_ROLE)) return playTheJoiner(role);
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    GameProcess server({"--disable_graphics", "--seed", "7", "--world_name", "walls", "--port", port});
    ASSERT_TRUE(server.waitForOutput("World initialization complete.", 240s)) << server.output() << server.errors();

    testing::internal::CaptureStdout();
    client.join(port, "walls_client", "Warden", 250);
    // The player's creature and the walls around it arrive: the copy of the
    // walls' columns is the server's.
    const bool controlled = framesUntil([&] { return playerId() != 0; }, 30s);
    const std::string startOutput = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(controlled) << startOutput;
    ASSERT_EQ(columnsDisagree(server, 60s), "") << "before the second player";
    const HexCoord standing = player()->getPos();
    const uint64_t firstPlayer = playerId();
    for (int i = 0; i < 30; ++i) frame();
    const Picture first = picture();
    const std::vector<bool> before = brickMask(first);
    const size_t bricksBefore = static_cast<size_t>(std::count(before.begin(), before.end(), true));
    // The player lands in the village among brick houses.
    ASSERT_GT(bricksBefore, 3000u) << "no brick wall in view at " << standing;
    ASSERT_EQ(wallsDiffer(before, bricksBefore, first), "");

    struct Visit {
        std::string name;
        std::string colours;      // palette indices: skin, hair, eye, shirt, pants, shoes
        std::array<int32_t, 2> at; // columns from the player's
    };
    // Beside the player, then at the screen's edge; the second visitor comes
    // after the first has left.
    const std::vector<Visit> visits{{"Ashby", "3 5 2 7 4 1", {1, 0}}, {"Corwin", "6 2 4 1 8 3", {0, 1}}};
    for (const Visit& visit : visits) {
        SCOPED_TRACE(visit.name);
        std::unique_ptr<GameProcess> joiner;
        const uint64_t id = join(joiner, port, visit.name, visit.colours);
        ASSERT_NE(id, 0u) << server.output().substr(server.output().size() > 4000 ? server.output().size() - 4000 : 0);
        EXPECT_EQ(playerId(), firstPlayer) << "the first window took the joiner " << id << " for its own player";
        for (const std::array<int32_t, 2> offset : {visit.at, std::array<int32_t, 2>{9, -4}}) {
            const std::optional<HexCoord> cell = standingCell(offset[0], offset[1]);
            ASSERT_TRUE(cell) << "no cell to stand on " << offset[0] << "," << offset[1] << " from " << standing;
            server.send("teleport " + visit.name + " " + std::to_string(cell->q) + "," + std::to_string(cell->r) + "," +
                        std::to_string(cell->z) + "\n");
            EXPECT_TRUE(framesUntil([&] { return joinerShown(id); }, 60s))
                << "the first window does not draw the joiner " << id << " at " << *cell << " in its own sheets";
            EXPECT_EQ(watchWalls(before, bricksBefore, 20s), "") << "the joiner at " << *cell;
            EXPECT_EQ(columnsDisagree(server, 30s), "") << "the joiner at " << *cell;
        }
        // The joiner leaves; this window plays on meanwhile.
        joiner->send("stop\n");
        EXPECT_TRUE(framesUntil([&] { return !world()->isCreature(id); }, 60s)) << "the joiner left";
        EXPECT_TRUE(framesUntil([&] { return joiner->hasEnded(); }, 120s));
        EXPECT_EQ(joiner->wait(1s), 0) << joiner->output() << joiner->errors();
        EXPECT_EQ(watchWalls(before, bricksBefore, 10s), "") << "after the joiner left";
    }
    if (HasFailure()) {
        std::istringstream lines(server.output());
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("view ", 0) != 0 && line.find("ticks behind") == std::string::npos)
                std::cout << "server: " << line << '\n';
    }
    EXPECT_EQ(player()->getPos(), standing) << "the player's creature moved: the view moved with it";

    server.send("stop\n");
    EXPECT_EQ(server.wait(120s), 0) << server.errors();
}

} // namespace
