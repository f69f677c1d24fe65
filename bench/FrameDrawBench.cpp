// One frame of the windowed game in the start village of the generated world
// of seed 7, at 1200 x 675, as the game draws and shows it (the renderer's
// frame and the buffer swap), under a display (Xvfb here): /0 the game's
// sprites drawn in runs of one sheet, /1 one immediate-mode quad each as
// before the runs, /2 the speed twin that draws each sheet's quads from one
// vertex array whatever their order. The CPU column is the main thread's;
// the rasteriser's threads are in the wall time. Counters: the sprite
// binds, draw calls and quads of a frame, and, measured once before the
// timing, the pixels where the batched frame differs from the immediate one
// and where two immediate frames differ. VillageFrameInTurn draws the three
// in turn, frame after frame, for figures under the same load.
//
//     DISPLAY=:NN build-bench/bench/quillmarsh_bench --benchmark_filter=VillageFrame
//
// The world is built once per run (a minute or more) and kept.
#include "BenchRun.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "TickHandler.h"
#include "control/HexCreatureControlManager.h"
#include "graphics/renderer/DebugDraw.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 1200;
constexpr int HEIGHT = 675;

// The windowed game of seed 7 with its player in the start village, or null
// without a display.
HexWorldManager* village() {
    static std::unique_ptr<HexWorldManager> manager;
    static bool tried = false;
    if (tried) return manager.get();
    tried = true;
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return nullptr;
    // The world links its waypoints on a thread of its own for as long as it
    // lives: it ends as the game ends a world, before the libraries do.
    BenchRun::atEnd([] {
        std::streambuf* console = std::cout.rdbuf(nullptr);
        if (manager) manager->terminate();
        manager.reset();
        std::cout.rdbuf(console);
    });
    manager = std::make_unique<HexWorldManager>();
    std::streambuf* console = std::cout.rdbuf(nullptr);
    manager->initialize(1, BenchRun::argv());
    manager->enableGraphics();
    manager->initializeWorld(7, 250, GENERATED_TERRAIN, true, true, "bench_frame_250", "", 0, 0, "player");
    // The player's creature arrives through the events of the first ticks.
    for (int i = 0; i < 200 && manager->getWorld()->getCreatureControlManager()->getControlledCreatureId() == 0; ++i) {
        manager->tick();
    }
    std::cout.rdbuf(console);
    return manager.get();
}

std::vector<uint8_t> framePixels(HexWorldManager& game, SpriteDrawPath path) {
    DebugDraw* renderer = game.getRenderer();
    renderer->setDrawPath(path);
    renderer->draw(game.getVisualEffectManager());
    glFinish();
    std::vector<uint8_t> pixels(static_cast<size_t>(WIDTH) * HEIGHT * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void BM_VillageFrame(benchmark::State& state) {
    HexWorldManager* game = village();
    if (game == nullptr || game->getRenderer() == nullptr) {
        state.SkipWithError("no display: set DISPLAY (an Xvfb will do)");
        return;
    }
    // The clock stands still: every frame shows the same tick.
    TickHandler::getInstance()->pauseTicking();
    const auto path = static_cast<SpriteDrawPath>(state.range(0));
    const std::vector<uint8_t> immediate = framePixels(*game, SpriteDrawPath::IMMEDIATE);
    const std::vector<uint8_t> batched = framePixels(*game, SpriteDrawPath::BATCHED);
    const std::vector<uint8_t> immediateAgain = framePixels(*game, SpriteDrawPath::IMMEDIATE);
    const auto differing = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        uint64_t found = 0;
        for (size_t i = 0; i < a.size(); i += 4)
            if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++found;
        return found;
    };
    game->getRenderer()->setDrawPath(path);
    for (auto _ : state) {
        game->draw();
    }
    const SpriteBatch::Counts& counts = game->getRenderer()->getSpriteBatchCounts();
    state.counters["binds"] = static_cast<double>(counts.binds);
    state.counters["draws"] = static_cast<double>(counts.draws);
    state.counters["quads"] = static_cast<double>(counts.quads);
    state.counters["differing_pixels"] = static_cast<double>(differing(immediate, batched));
    // What changes between two frames of the same path (what follows the
    // wall clock), and the pixels where the batched frame, drawn between
    // them, matches neither: those alone would be the batching's.
    state.counters["immediate_twice_differing"] = static_cast<double>(differing(immediate, immediateAgain));
    uint64_t neither = 0;
    for (size_t i = 0; i < batched.size(); i += 4) {
        const auto same = [&](const std::vector<uint8_t>& other) {
            return other[i] == batched[i] && other[i + 1] == batched[i + 1] && other[i + 2] == batched[i + 2];
        };
        if (!same(immediate) && !same(immediateAgain)) ++neither;
    }
    state.counters["batched_matching_neither"] = static_cast<double>(neither);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    game->getRenderer()->setDrawPath(SpriteDrawPath::BATCHED);
    TickHandler::getInstance()->resumeTicking();
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The three paths in turn, frame by frame, so that the machine's load falls
// on each alike: the mean wall and main-thread CPU milliseconds of a frame
// of each, and the batched frame's times over the twin's.
void BM_VillageFrameInTurn(benchmark::State& state) {
    HexWorldManager* game = village();
    if (game == nullptr || game->getRenderer() == nullptr) {
        state.SkipWithError("no display: set DISPLAY (an Xvfb will do)");
        return;
    }
    TickHandler::getInstance()->pauseTicking();
    constexpr SpriteDrawPath PATHS[3] = {SpriteDrawPath::BATCHED, SpriteDrawPath::IMMEDIATE, SpriteDrawPath::TWIN};
    double wall[3] = {}, cpu[3] = {};
    uint64_t frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            game->getRenderer()->setDrawPath(PATHS[i]);
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadCpuSeconds();
            game->draw();
            cpu[i] += threadCpuSeconds() - cpuStart;
            wall[i] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        ++frames;
    }
    const char* names[3] = {"batched", "immediate", "twin"};
    for (int i = 0; i < 3; ++i) {
        state.counters[std::string(names[i]) + "_ms"] = wall[i] * 1000.0 / static_cast<double>(frames);
        state.counters[std::string(names[i]) + "_cpu_ms"] = cpu[i] * 1000.0 / static_cast<double>(frames);
    }
    state.counters["batched_over_twin"] = wall[0] / wall[2];
    state.counters["immediate_over_twin"] = wall[1] / wall[2];
    game->getRenderer()->setDrawPath(SpriteDrawPath::BATCHED);
    game->draw();
    state.counters["sheet_changes"] = static_cast<double>(game->getRenderer()->getSpriteBatchCounts().sheetChanges);
    TickHandler::getInstance()->resumeTicking();
}

} // namespace

BENCHMARK(BM_VillageFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_VillageFrameInTurn)->Unit(benchmark::kMillisecond)->MinTime(10.0);
