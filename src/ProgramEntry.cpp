#include "ProgramEntry.h"

#include "CommandLineOptions.h"
#include "DurationLog.h"
#include "HexStackTracer.h"
#include "HexTerrainType.h"
#include "HexWorldManager.h"
#include "HugePageHeap.h"
#include "MainLoopFlags.h"
#include "benchmarks/BiomeGeneratorBenchmark.h"
#include "saving/HexBlueprintFileHandler.h"
#include "terrain/HexTerrain.h"
#include "benchmarks/EventBenchmark.h"
#include "benchmarks/GameLoopBenchmark.h"
#include "benchmarks/GlobalPathBenchmark.h"
#include "benchmarks/RandomSeedBenchmark.h"
#include "benchmarks/SuperPathBenchmark.h"

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>

std::optional<int> checkBenchmarks(int argc, char** argv, const CommandLineOptions& options) {
    if (options.biomeBenchmark) {
        runBiomeGeneratorBenchmark(argc, argv, options.seed);
        return 0;
    }
    if (options.gameloopBenchmark) {
        runGameLoopBenchmark(argc, argv, options.seed, options.gameloopBenchmarkTicks, options.worldName);
        return 0;
    }
    if (options.eventBenchmark) {
        runEventBenchmark();
        return 0;
    }
    if (options.superPathBenchmark) {
        return runSuperPathBenchmark(argc, argv, options.superPathBenchmarkPaths, options.worldName);
    }
    if (options.globalPathBenchmark) {
        return runGlobalPathBenchmark(argc, argv, options.globalPathBenchmarkTicks, options.worldName);
    }
    if (options.randomBenchmark) {
        runRandomSeedBenchmark(options.seed);
        return 0;
    }
    return std::nullopt;
}

int quillmarsh_main(int argc, char** argv) {
    HexStackTracer::install();

    CommandLineOptions options;
    try {
        options = CommandLineOptions::parse(argc, argv);
    } catch (const CommandLineRangeError& error) {
        // The option and its range say all there is to say.
        std::cerr << error.what() << '\n' << std::flush;
        return 1;
    } catch (const CommandLineError& error) {
        std::cerr << error.what() << "\n\n" << CommandLineOptions::describe() << "\n" << std::flush;
        return 1;
    }
    if (options.help) {
        std::cout << CommandLineOptions::describe() << "\n" << std::flush;
        return 0;
    }
    // A run that keeps a world ticking goes on huge pages. Creating a world
    // only has no tick to speed up, and the pages' rounding would cost it
    // memory.
    if (!options.createOnly) {
        HugePageHeap::restartWithHugePages(argv);
    }
    try {
        if (std::optional<int> status = checkBenchmarks(argc, argv, options)) {
            return *status;
        }
    } catch (const std::exception& error) {
        // A benchmark starts the libraries and a world like a game does, and
        // stops the same way when they cannot start.
        std::cerr << error.what() << '\n' << std::flush;
        return 1;
    }

    uint32_t seed = options.seed;
    if (seed == 0) {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        seed = static_cast<uint32_t>(std::rand() % 32768);
    }

    uint32_t worldSize = options.worldSize;
    std::string worldName = options.worldName;
    HexTerrainType terrainType = options.flatTerrain ? FLAT_TERRAIN : GENERATED_TERRAIN;
    if (!options.blueprint.empty()) {
        // A blueprint is edited in a world of the size it was made in; one
        // that records none takes the size given, or 32. A blueprint starts
        // at once (no title screen).
        std::unique_ptr<HexBlueprintFileHandler> blueprint;
        try {
            blueprint = std::make_unique<HexBlueprintFileHandler>(argc, argv, options.blueprint);
        } catch (const std::exception& error) {
            // The name becomes a file name: only one plain folder name will do.
            std::cerr << error.what() << '\n' << std::flush;
            return 1;
        }
        uint32_t storedSize = 0;
        try {
            storedSize = blueprint->readWorldSize();
        } catch (const std::exception& error) {
            std::cerr << "Error. Could not read the blueprint " << options.blueprint << ": " << error.what() << ".\n"
                      << std::flush;
            return 1;
        }
        if (storedSize > static_cast<uint32_t>(HexTerrain::MAX_SIZE)) {
            // The file would ask for more columns than any world may have.
            std::cerr << "Error. The blueprint " << options.blueprint << " records the world size " << storedSize
                      << ", larger than the largest world (" << HexTerrain::MAX_SIZE << ").\n"
                      << std::flush;
            return 1;
        }
        worldName = options.blueprint;
        worldSize = storedSize != 0 ? storedSize : (options.worldSizeGiven ? options.worldSize : 32);
        terrainType = BLUEPRINT_TERRAIN;
    }

    const bool withWindow = !options.createOnly && !options.disableGraphics;

    // From here on an interrupt or a termination (Ctrl-C, a service manager)
    // stops the server as "stop" does: the world is saved, status 0. One that
    // arrives while the world is built takes effect once it stands.
    installStopSignals();
    hex_running = !options.createOnly;
    auto manager = std::make_unique<HexWorldManager>();
    try {
        manager->initialize(argc, argv);
    } catch (const std::exception& error) {
        // A definition library whose error stops start-up (a bad entry, a
        // missing folder) has printed or carries its line; the process ends
        // with status 1 instead of a crash report.
        std::cerr << error.what() << '\n' << std::flush;
        return 1;
    }
    if (withWindow) {
        try {
            manager->enableGraphics();
        } catch (const std::exception& error) {
            // No display to open the window on: one line, status 1.
            std::cerr << error.what() << '\n' << std::flush;
            return 1;
        }
    }

    manager->setLoopbackOnly(options.loopbackOnly);
    manager->setDrawPath(options.drawPath);
    if (options.printTimes) {
        manager->enableTimesReadout();
    }
    // A window opens on the title screen, where the player creates, loads or
    // joins a world; no world exists until then. A blueprint, an address to
    // join and "skip_title" start a world at once.
    const bool titleScreen = withWindow && !options.skipTitle && terrainType != BLUEPRINT_TERRAIN && options.ip.empty();
    if (titleScreen) {
        manager->showTitleMenu();
    }

    DurationLog durations;
    // The window's player plays a creature of its own. A blueprint is drawn
    // by one too, so that the console's commands (spawn_item, teleport,
    // goto) edit it even without a window.
    const bool withPlayer = withWindow || terrainType == BLUEPRINT_TERRAIN;
    // An address to connect to makes this process a client of the server
    // there; otherwise it runs the world itself.
    const bool isServer = options.ip.empty() || terrainType == BLUEPRINT_TERRAIN || options.createOnly;
    if (!titleScreen) {
        try {
            manager->initializeWorld(seed, worldSize, terrainType, isServer, withPlayer && isServer, worldName,
                                     options.ip, options.port, options.debugPort, options.name);
        } catch (const std::exception& error) {
            // A world that cannot be built (a data set whose generation fails
            // for every seed it tries), or a port that cannot be opened, ends the
            // start-up with its message instead of a crash report.
            const std::string message = error.what();
            std::cerr << (message.starts_with("Error") ? "" : "Error. ") << message << '\n' << std::flush;
            return 1;
        }
        durations.addTimePoint();
        durations.print("Initialization time: ");
    }

    speed_fast = options.fastForward;
    if (hex_running) {
        if (manager->hasGraphics()) {
            manager->runMainLoopWithWindow();
        } else {
            manager->runMainLoopWithoutWindow();
        }
    }
    if (const int signalNumber = stop_signal.load()) {
        std::cout << "Stopping on signal " << signalNumber << ".\n" << std::flush;
    }
    const std::string refusal = manager->getServerRefusal();
    const std::string joinFailure = manager->getJoinFailure();
    const bool saved = manager->shutdown();
    manager.reset();
    if (!refusal.empty()) {
        std::cerr << "Error. The server refused this client: " << refusal << ".\n" << std::flush;
        return 1;
    }
    if (!joinFailure.empty()) {
        std::cerr << joinFailure << '\n' << std::flush;
        return 1;
    }
    if (!saved) {
        // What is on disk is not what was played: a caller (a script, a
        // service manager) must see that the session was not kept.
        std::cerr << "Error. The final save failed (see above); the session ends without it.\n" << std::flush;
        return 1;
    }
    return 0;
}
