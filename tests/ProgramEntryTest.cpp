// The executable end to end: the command line, the benchmarks, a headless
// flat server stopped from the console and a crash.
#include "GameProcess.h"

#include "client/HexInputLibrary.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include <sys/stat.h>

namespace {

// Splits at each newline and drops it. A final newline adds no empty entry: "a\nb\n" gives two
// entries and an empty text gives none, so the size of the result is the number of lines printed.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// The common start of a headless game on a small flat world. It names no world, so the save goes
// to the folder default_world unless a test adds --world_name.
const std::vector<std::string> SERVER = {"--disable_graphics", "--flat_terrain", "--world_size", "32"};

// The extra options go behind the common ones, in a copy, so SERVER stays as it is for the other
// tests.
std::vector<std::string> serverWith(std::vector<std::string> more) {
    std::vector<std::string> arguments = SERVER;
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

} // namespace

TEST(ProgramEntryTest, HelpPrintsTheOptionTableAndSucceeds) {
    std::string out, err;
    // Help wins over a benchmark switch.
    EXPECT_EQ(GameProcess::run({"--help", "--random_benchmark"}, &out, &err), 0);
    // rfind with position 0 can match only at the very start, so this is a starts-with test, where
    // find would accept the heading anywhere in the text. The same form is used throughout these
    // tests.
    EXPECT_EQ(out.rfind("Allowed options:", 0), 0u) << out;
    EXPECT_NE(out.find("--gameloop_benchmark_ticks arg (=100)"), std::string::npos);
    EXPECT_NE(out.find("--blueprint arg"), std::string::npos);
    EXPECT_EQ(out.find("\n114\n"), std::string::npos) << "the benchmark ran";
    EXPECT_TRUE(err.empty());

    std::string shortOut;
    EXPECT_EQ(GameProcess::run({"-h"}, &shortOut), 0);
    EXPECT_EQ(shortOut, out);
}

TEST(ProgramEntryTest, BadCommandLinesPrintTheErrorAndTheTableOnStandardError) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // An unknown name, a negative port, digits followed by a letter, a value too large and a value
    // left out. 4294967296 is 2 to the power 32, one more than a 32-bit unsigned number holds, so
    // it must be refused and not wrap round to 0.
    const std::vector<Case> cases = {
        {{"--no_such_option"}, "unrecognised option '--no_such_option'"},
        {{"--port", "-1"}, "the argument ('-1') for option '--port' is invalid"},
        {{"--debug_port", "12x"}, "the argument ('12x') for option '--debug_port' is invalid"},
        {{"--seed", "4294967296"}, "the argument ('4294967296') for option '--seed' is invalid"},
        {{"--seed"}, "the required argument for option '--seed' is missing"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(GameProcess::run(c.arguments, &out, &err), 1) << c.arguments[0];
        // The error comes first, then an empty line and the option table, all on standard error;
        // standard output has to stay empty.
        EXPECT_EQ(err.rfind(c.error, 0), 0u) << err;
        EXPECT_NE(err.find("\n\nAllowed options:"), std::string::npos) << err;
        EXPECT_TRUE(out.empty()) << out;
    }
}

TEST(ProgramEntryTest, ABadWorldSizeIsOneErrorLineNamingTheOptionAndTheRange) {
    // 0 and 1025 lie just outside the range at either end. 4294967456 is 2 to the power 32 plus
    // 160, so a value cut to 32 bits would pass as the valid size 160. The loop variable is a
    // std::string because the expected message is joined with + below.
    for (const std::string size : {"-1", "abc", "1025", "4294967456", "0"}) {
        auto root = std::make_shared<GameRoot>();
        GameProcess game({"--disable_graphics", "--create_only", "--flat_terrain", "--world_size", size}, root);
        EXPECT_EQ(game.wait(), 1) << size;
        // The whole of standard error is compared, so nothing may follow this line, not even the
        // option table that the bad command lines above bring with them.
        EXPECT_EQ(game.errors(),
                  "Error. The option --world_size takes a whole number from 1 to 1024; '" + size + "' is not one.\n");
        EXPECT_EQ(game.output(), "") << size;
        // The refusal has to come before anything is written: even an empty folder for the world
        // fails the test.
        EXPECT_FALSE(std::filesystem::exists(root->saves() / "default_world")) << size;
    }
}

TEST(ProgramEntryTest, RandomBenchmarkPrintsTheSeededSequence) {
    std::string first, second;
    ASSERT_EQ(GameProcess::run({"--random_benchmark", "--seed", "5"}, &first), 0);
    ASSERT_EQ(GameProcess::run({"--random_benchmark", "--seed", "5"}, &second), 0);
    EXPECT_EQ(first, second);

    // The generator's own rule: x' = 48271 x mod 2147483647 from the seed;
    // each value is x mod 1001.
    const std::vector<std::string> printed = lines(first);
    ASSERT_EQ(printed.size(), 100u);
    // Worked for seed 5: 5 * 48271 is 241355, still below the modulus, and 241355 mod 1001 is 114,
    // the first line expected. The state stays below 2147483647, so the product stays below about
    // 1.04e14, which needs the 64-bit type.
    uint64_t x = 5;
    for (const std::string& line : printed) {
        x = x * 48271 % 2147483647;
        EXPECT_EQ(line, std::to_string(x % 1001));
    }

    // Seed 0 follows the generator's rule for 0 (state 1), the same as seed 1.
    std::string zero, one;
    ASSERT_EQ(GameProcess::run({"--random_benchmark"}, &zero), 0);
    ASSERT_EQ(GameProcess::run({"--random_benchmark", "--seed", "1"}, &one), 0);
    EXPECT_EQ(zero, one);
}

TEST(ProgramEntryTest, EventBenchmarkPrintsItsResultAndDurations) {
    std::string out;
    // A million events: give a busy machine time.
    ASSERT_EQ(GameProcess::run({"--event_benchmark"}, &out, nullptr, std::chrono::seconds(100)), 0);
    const std::vector<std::string> printed = lines(out);
    // The result, two timings and their comparison. A fatal assertion, because the fixed indexes
    // below would run past the end of a shorter list.
    ASSERT_EQ(printed.size(), 4u) << out;
    // Compared as a whole, with its prefix, its number and the blank at the end, so a change to
    // any of these in the program needs the same change here.
    EXPECT_EQ(printed[0], "EventBenchmark:runEventBenchmark:94 (0) result: 0 ");
    // The durations differ from run to run and from machine to machine; only the fixed text before
    // and between them is checked.
    EXPECT_EQ(printed[1].rfind("Event benchmark time:  durations: \tt0: ", 0), 0u) << printed[1];
    EXPECT_NE(printed[1].find("\tt1: "), std::string::npos);
    EXPECT_NE(printed[1].find("\ttotal: "), std::string::npos);
    // The plain twin in the same process, and the two compared.
    EXPECT_EQ(printed[2].rfind("Plain twin time:  durations: \tt0: ", 0), 0u) << printed[2];
    EXPECT_EQ(printed[3].rfind("Event benchmark against its plain twin: ", 0), 0u) << printed[3];
    EXPECT_NE(printed[3].find(": first pass "), std::string::npos) << printed[3];
    EXPECT_NE(printed[3].find(" times (median of the rounds' ratios); "), std::string::npos) << printed[3];
    EXPECT_NE(printed[3].find(" MiB queued"), std::string::npos) << printed[3];
    EXPECT_EQ(printed[3].find("other fields"), std::string::npos) << printed[3];
}

TEST(ProgramEntryTest, GlobalPathBenchmarkRunsTicksOfAGeneratedWorldAndPrintsTheProfilerTotals) {
    std::string out;
    // Zero ticks still run one. Generating the world of the default size takes most of the run.
    ASSERT_EQ(GameProcess::run({"--global_path_benchmark", "--global_path_benchmark_ticks", "0"}, &out, nullptr,
                               std::chrono::seconds(300)),
              0)
        << out;
    // Its creatures' movers ask for the global paths, on the generated world.
    EXPECT_NE(out.find("Terrain generation complete\n"), std::string::npos) << out;
    // The heading repeats the number asked for, so it says 0 although one tick is run.
    EXPECT_NE(out.find("GlobalPath benchmark on a generated world of size 250, 0 ticks, "), std::string::npos) << out;
    EXPECT_EQ(out.find("not available yet"), std::string::npos) << out;
    EXPECT_NE(out.find("\nGlobal paths searched: "), std::string::npos) << out;
    const std::size_t timing = out.find("GlobalPath benchmark time:  durations: \tt0: ");
    ASSERT_NE(timing, std::string::npos) << out;
    // Cuts out the timing line alone, so that the total looked for next is the one on this line
    // and not some later one. If no newline followed, the count would be huge and substr would
    // stop at the end of the text.
    const std::string line = out.substr(timing, out.find('\n', timing) - timing);
    EXPECT_NE(line.find(" \ttotal: "), std::string::npos) << line;
    // The newline in front ties each heading to the start of a line. Both must be present before
    // their positions are compared, since npos would make the order check below meaningless.
    const std::size_t total = out.find("\nTotal global path time: ");
    const std::size_t blocked = out.find("\nBlocked global path time: ");
    ASSERT_NE(total, std::string::npos) << out;
    ASSERT_NE(blocked, std::string::npos) << out;
    EXPECT_LT(total, blocked);
    EXPECT_NE(out.find(" waypoints\n"), std::string::npos) << out;
    // The blank before the 0 matters: "10 waypoints" contains "0 waypoints" but not " 0
    // waypoints", so only a count of exactly zero is caught.
    EXPECT_EQ(out.find(" 0 waypoints\n"), std::string::npos) << "a generated world has waypoints\n" << out;
}

TEST(ProgramEntryTest, SuperPathBenchmarkSearchesSeededPairsOfAGeneratedWorldAndPrintsItsFigures) {
    std::string out, again;
    // Generating the world of the default size takes most of each run.
    const auto limit = std::chrono::seconds(300);
    ASSERT_EQ(GameProcess::run({"--super_path_benchmark", "--super_path_benchmark_paths", "40"}, &out, nullptr, limit),
              0)
        << out;
    EXPECT_NE(out.find("Terrain generation complete\n"), std::string::npos) << out;
    EXPECT_NE(out.find("SuperPath benchmark on a generated world of size 250, 40 paths\n"), std::string::npos) << out;
    EXPECT_NE(out.find("SuperPathBenchmark:runSuperPathBenchmark:61 ("), std::string::npos) << out;
    EXPECT_NE(out.find(") walkable tiles found: 4000\n"), std::string::npos) << out;
    // The search starts at the closing bracket, so the figure compared between the two runs leaves
    // out whatever the line's prefix holds.
    const std::size_t at = out.find(") paths: 40 total steps: ");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string figure = out.substr(at, out.find('\n', at) - at);
    // The step count is the last word of the figure: in ") paths: 40 total steps: 512" the text
    // after the last blank is "512". Only the count "0" is refused, as the exact number depends on
    // the generated world.
    EXPECT_NE(figure.substr(figure.rfind(' ') + 1), "0") << "the seeded pairs find paths";
    EXPECT_NE(out.find("SuperPath benchmark time:  durations: \tt0: "), std::string::npos) << out;

    ASSERT_EQ(
        GameProcess::run({"--super_path_benchmark", "--super_path_benchmark_paths", "40"}, &again, nullptr, limit), 0);
    EXPECT_NE(again.find(figure), std::string::npos) << "the same seeded pairs give the same steps";

    // Zero paths is a valid request that ends with status 0 and zero steps, not an error or a
    // division by the number of paths.
    ASSERT_EQ(GameProcess::run({"--super_path_benchmark", "--super_path_benchmark_paths", "0"}, &out, nullptr, limit),
              0);
    EXPECT_NE(out.find("paths: 0 total steps: 0"), std::string::npos) << out;
}

TEST(ProgramEntryTest, AGeneratedWorldTooSmallForItsRegionsIsRefusedAtOnceAndASavedOneStillLoads) {
    // Refused before any seed is tried: one line and status 1, well within the usual limit.
    auto root = std::make_shared<GameRoot>();
    // Without --flat_terrain the world has to be generated, which is what brings in the lower
    // limit of 160. The size 100 itself is within the 1 to 1024 that the option accepts, so this
    // is a second check with its own message.
    GameProcess small({"--disable_graphics", "--create_only", "--seed", "7", "--world_size", "100"}, root);
    EXPECT_EQ(small.wait(), 1) << small.output();
    EXPECT_EQ(small.errors(),
              "Error. A generated world needs the size 160 or more for its regions; 100 is too small.\n");
    EXPECT_EQ(small.output().find("Retrying"), std::string::npos) << small.output();
    EXPECT_EQ(small.output().find("World initialization complete"), std::string::npos) << small.output();
    // Looks for world.txt and not just the folder: without that file there is no saved world left
    // behind that a later start could take up.
    EXPECT_FALSE(std::filesystem::exists(root->saves() / "default_world" / "world.txt"));

    // A world of that size saved before (here a flat one) is loaded, not generated.
    const std::vector<std::string> flat = {
        "--disable_graphics", "--create_only", "--flat_terrain", "--world_size", "100", "--world_name", "small_saved"};
    GameProcess created(flat, root);
    ASSERT_EQ(created.wait(), 0) << created.errors();
    // Same root, name and size, but no --flat_terrain. Were the save not found, this start would
    // have to generate a world of size 100 and would be refused as above, so status 0 shows that
    // it was loaded.
    GameProcess loaded({"--disable_graphics", "--create_only", "--world_size", "100", "--world_name", "small_saved"},
                       root);
    EXPECT_EQ(loaded.wait(), 0) << loaded.errors();
    EXPECT_NE(loaded.output().find("World initialization complete.\n"), std::string::npos) << loaded.output();
}

// A loaded world keeps its save's seed, whatever seed the start asked for
// (Load World's server is started with 0, which picks one at random): the log
// names the world's seed only, never the one that played no part.
TEST(ProgramEntryTest, ALoadedWorldLogsOnlyTheSeedItHas) {
    auto root = std::make_shared<GameRoot>();
    const std::vector<std::string> flat = {
        "--disable_graphics", "--create_only", "--flat_terrain", "--world_size", "32", "--world_name", "seeded"};
    // The seed is added to a copy, because each load below needs the same arguments with a seed of
    // its own.
    std::vector<std::string> create = flat;
    create.insert(create.end(), {"--seed", "7"});
    GameProcess created(create, root);
    ASSERT_EQ(created.wait(), 0) << created.errors();
    EXPECT_NE(created.output().find("HexWorldManager:initializeWorld:268 (0) seed: 7 \n"), std::string::npos)
        << "a new world logs the seed it is built with:\n"
        << created.output();
    // Each pass loads the same save, first with 0 and then with a fixed seed that differs from the
    // saved 7. Neither may show up in the log.
    for (const char* asked : {"0", "301"}) {
        std::vector<std::string> load = flat;
        load.insert(load.end(), {"--seed", asked});
        GameProcess loaded(load, root);
        ASSERT_EQ(loaded.wait(), 0) << loaded.errors();
        EXPECT_NE(loaded.output().find("World seed: 7\n"), std::string::npos) << loaded.output();
        // "World " is six characters long, so the "seed: " inside "World seed: 7" starts six
        // places after that line. The first "seed: " in the whole output has to be that one; an
        // earlier line such as "seed: 301" would move the left side forward and fail.
        EXPECT_EQ(loaded.output().find("seed: ", 0), loaded.output().find("World seed: 7\n") + 6)
            << "asked for " << asked << ", the first seed logged is the world's:\n"
            << loaded.output();
    }
}

TEST(ProgramEntryTest, BiomeBenchmarkTimesASurfaceAndWinsOverLaterSwitches) {
    // The first switch in the fixed order wins: biome before random.
    std::string out, err;
    // The switches are given in the opposite order to the one in which they are tried, so a
    // program that took the first one on the command line would run the random benchmark and fail
    // here.
    EXPECT_EQ(GameProcess::run({"--random_benchmark", "--biome_benchmark"}, &out, &err), 0) << err;
    const std::vector<std::string> printed = lines(out);
    // Needed before the index below: with fewer than two lines, size() - 2 would wrap round to a
    // huge unsigned number.
    ASSERT_GE(printed.size(), 2u) << out;
    EXPECT_NE(out.find("Initializing HexBiomeLibrary\n"), std::string::npos) << out;
    EXPECT_NE(out.find("@progress 0.200 Generating scenery\nTerrain generation complete\n"), std::string::npos) << out;
    // Counted from the end, because the number of lines logged while the libraries load is not
    // fixed here. The timing is the last line but one, and the figure per million columns is the
    // last.
    const std::string& timing = printed[printed.size() - 2];
    EXPECT_EQ(timing.rfind("Biome generation time:  durations: \tt0: ", 0), 0u) << timing;
    EXPECT_EQ(timing.find("\tt1: "), std::string::npos) << "two time points, one interval";
    EXPECT_NE(timing.find("\ttotal: "), std::string::npos);
    EXPECT_EQ(printed.back().rfind("Biome generation per million columns: ", 0), 0u) << printed.back();
    EXPECT_TRUE(err.empty()) << err;
}

TEST(ProgramEntryTest, GameLoopBenchmarkTimesTicksOfAGeneratedWorld) {
    std::string out;
    // Generating the world of the default size takes most of the run.
    ASSERT_EQ(GameProcess::run({"--gameloop_benchmark", "--gameloop_benchmark_ticks", "20"}, &out, nullptr,
                               GameProcess::timeLimit(std::chrono::seconds(300))),
              0)
        << out;
    // Built with the seed as given (0), before any seed from the clock.
    EXPECT_NE(out.find("HexWorldManager:initializeWorld:268 (0) seed: 0 \n"), std::string::npos) << out;
    EXPECT_NE(out.find("GameLoop benchmark on a generated world of size 250, 20 ticks, "), std::string::npos) << out;
    EXPECT_NE(out.find("GameLoop benchmark time:  durations: \tt0: "), std::string::npos) << out;
    // Only the label of each figure is checked, since the times themselves depend on the machine.
    for (const char* line : {"mean tick: ", "median tick: ", "worst tick: ", "ticks over 10 ms: "}) {
        EXPECT_NE(out.find(std::string("GameLoop benchmark ") + line), std::string::npos) << line;
    }
    EXPECT_EQ(out.find("Saving"), std::string::npos) << "a benchmark never saves";
}

TEST(ProgramEntryTest, HeadlessFlatServerStartsAndStopsOnTheConsole) {
    GameProcess server(serverWith({"--seed", "7"}));
    ASSERT_TRUE(server.waitForOutput("World initialization complete.\n")) << server.output() << server.errors();
    // Both commands go out in one piece, so the console has to split them at the newline and run
    // them in order. The list below expects the answer to draw_order ahead of the save that stop
    // brings.
    server.send("draw_order\nstop\n");
    ASSERT_EQ(server.wait(), 0) << server.errors();

    const std::string out = server.output();
    // The texts must appear in this order, though other output may stand between them. The order
    // is that of the start-up: libraries first, then the world, the server and the console.
    // Whoever adds a library or moves one in the start-up should keep this list in step.
    const std::vector<std::string> expectedInOrder = {
        "Initializing SpriteManager\n",
        "Initializing HexInputLibrary\n",
        "Initializing HexStringLibrary\n",
        "Initializing HexStringListLibrary\n",
        "Initializing PaletteLibrary\n",
        "Initializing HexTileLibrary\n",
        "Initializing HexTileListLibrary\n",
        "Initializing HexTileRespawnLibrary\n",
        "Initializing HexMoveProfileLibrary\n",
        "Initializing HexPathCostProfileLibrary\n",
        "Initializing HexPlantLibrary\n",
        "Initializing HexVisualEffectLibrary\n",
        "Initializing HexAbilityLibrary\n",
        "Initializing HexAbilityListLibrary\n",
        "Initializing HexItemLibrary\n",
        "Initializing HexItemListLibrary\n",
        "Initializing HexCraftingLibrary\n",
        "Initializing HexCraftingListLibrary\n",
        "Initializing HexLootLibrary\n",
        "Initializing HexJobLibrary\n",
        "Initializing HexLoadoutLibrary\n",
        "Initializing HexBrainLibrary\n",
        "Initializing HexCreatureLibrary\n",
        "Initializing HexCreatureListLibrary\n",
        "Initializing HexCityLibrary\n",
        "Initializing HexCityTaskLibrary\n",
        "Initializing HexTileActionLibrary\n",
        "Initializing HexBiomeLibrary\n",
        "Initializing HexSpawnLibrary\n",
        "HexWorldManager:initializeWorld:268 (0) seed: 7 \n",
        "Initializing HexWorld\n",
        "@progress 0.850 Spawning creatures\n",
        "0 spawners created\n",
        "@progress 0.900 Preparing world\n",
        "World seed: 7\n",
        "@progress 0.950 Starting server\n",
        "World initialization complete.\n",
        "Initialization time:  durations: \tt0: ",
        "draw_order tracing on\n",
        "Saving world...done.\n",
    };
    // Each search begins behind the previous match, so a text that occurs only earlier in the
    // output counts as missing. Without moving the position on, the loop would check that the
    // texts are present but not their order.
    size_t at = 0;
    for (const std::string& text : expectedInOrder) {
        const size_t found = out.find(text, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << text << "\n" << out;
        at = found + text.size();
    }
    EXPECT_TRUE(std::filesystem::exists(server.workingFolder().saves() / "default_world" / "world.txt"));
    // Bad definition entries are reported on standard output while the start goes on, so this
    // search through all of it is what notices a mistake in the shipped data. The check of
    // standard error below would miss one.
    EXPECT_EQ(out.find("Error"), std::string::npos) << "the shipped data loads cleanly:\n" << out;
    EXPECT_TRUE(server.errors().empty()) << server.errors();
}

// A headless server controls no creature: the console commands that act
// through one say so, one line each, and place nothing. Before, a spawn
// landed beside the placeholder outside the world, and the save written on
// "stop" could not be loaded again.
TEST(ProgramEntryTest, AHeadlessServersConsoleNeverMakesASaveThatCannotLoad) {
    auto root = std::make_shared<GameRoot>();
    GameProcess server(serverWith({"--seed", "7", "--world_name", "console"}), root);
    ASSERT_TRUE(server.waitForOutput("World initialization complete.\n")) << server.output() << server.errors();
    // Pairs of a console line and its full answer. With the world size 32, "goto 99,3,1" is
    // answered by the range check although no creature is controlled either, so the range is
    // tested first; "goto 3,3,1" passes it and meets the missing creature. Inside this test the
    // name hides the helper lines().
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"spawn_creature villager", "spawn_creature: no creature is controlled\n"},
        {"spawn_item apple", "spawn_item: no creature is controlled\n"},
        {"goto 3,3,1", "goto: no creature is controlled\n"},
        {"goto 99,3,1", "goto: (99,3,1) is outside the world\n"},
        {"start_brain", "start_brain: no creature is controlled\n"},
        {"stop_brain", "stop_brain: no creature is controlled\n"},
        {"control 0", "control: '0' is no creature id (a whole number from 1)\n"},
        {"control -1", "control: '-1' is no creature id (a whole number from 1)\n"},
        {"skill melee 2147483647", "skill: the level is a whole number from 0 to 100, not 2147483647\n"},
        {"speed_fast 1 2 3", "usage: speed_fast (it takes no arguments)\n"},
    };
    // One line at a time, each waiting for its answer. No two answers are alike, so the reply to
    // an earlier command cannot be taken for a later one.
    for (const auto& [line, answer] : lines) {
        server.send(line + "\n");
        EXPECT_TRUE(server.waitForOutput(answer)) << line << "\n" << server.output();
    }
    server.send("stop\n");
    ASSERT_EQ(server.wait(), 0) << server.errors();

    // The same root and world name make this start load the save written by the stop above, and
    // --create_only ends it without any console input. Status 0 and an empty standard error show
    // that the save can be read.
    GameProcess again(serverWith({"--seed", "7", "--world_name", "console", "--create_only"}), root);
    EXPECT_EQ(again.wait(), 0) << again.output() << again.errors();
    EXPECT_TRUE(again.errors().empty()) << again.errors();
}

// A game that ticks restarts itself once with glibc's huge-page heap on,
// under its own name, unless the environment already chose. (What the restart does to
// other tunables is left to the unit test: glibc rewrites the variable as it
// reads it, which the process's environment file then shows.)
TEST(ProgramEntryTest, TheGameRunsWithItsHeapOnHugePagesUnlessTheEnvironmentChose) {
    struct Case {
        const char* given; // GLIBC_TUNABLES at the start, null when unset
        std::string running;
    };
    // With the variable unset the game has to add the tunable itself; with hugetlb=0 given it has
    // to leave the choice alone.
    const Case cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0"},
    };
    const char* outer = std::getenv("GLIBC_TUNABLES");
    // The text is copied because the setenv and unsetenv calls below may invalidate the pointer;
    // outer is kept only to tell an unset variable from an empty one.
    const std::string saved = outer ? outer : "";
    for (const Case& test : cases) {
        // A started process takes over the environment of this test program, so the variable is
        // set or removed here, ahead of the start.
        if (test.given) {
            setenv("GLIBC_TUNABLES", test.given, 1);
        } else {
            unsetenv("GLIBC_TUNABLES");
        }
        GameProcess server(SERVER);
        ASSERT_TRUE(server.waitForOutput("World initialization complete.\n")) << server.output() << server.errors();
        // The file shows the environment handed over by the last exec, and an exec keeps the
        // process id. Reading it after the world is complete means the restart is over; read
        // earlier, it could still show the values of the first start.
        std::ifstream file("/proc/" + std::to_string(server.processId()) + "/environ", std::ios::binary);
        std::vector<std::string> tunables;
        // Entries in this file end in a zero byte and not in a newline, hence the third argument
        // of getline.
        for (std::string entry; std::getline(file, entry, '\0');) {
            // "GLIBC_TUNABLES=" is 15 characters long, so what remains is the value alone.
            if (entry.rfind("GLIBC_TUNABLES=", 0) == 0) tunables.push_back(entry.substr(15));
        }
        // Compared as a list, so that a variable that is missing or present twice fails as well as
        // one with the wrong value.
        EXPECT_EQ(tunables, std::vector<std::string>{test.running}) << (test.given ? test.given : "unset");
        // The kernel sets this name at each exec from the last part of the path it is given. A
        // restart through /proc/self/exe that did not put the name back would show "exe" here.
        std::ifstream name("/proc/" + std::to_string(server.processId()) + "/comm");
        std::string shown;
        std::getline(name, shown);
        EXPECT_EQ(shown, "quillmarsh");
        server.send("stop\n");
        EXPECT_EQ(server.wait(), 0) << server.errors();
    }
    // Creating a world only has no tick to speed up: it runs as it started.
    unsetenv("GLIBC_TUNABLES");
    // This larger world gives the test time to read the files under /proc while the process still
    // runs; the line waited for is printed when the world is begun, well before the end.
    GameProcess creation({"--disable_graphics", "--create_only", "--flat_terrain", "--world_size", "250"});
    ASSERT_TRUE(creation.waitForOutput("Initializing HexWorld\n")) << creation.output() << creation.errors();
    std::ifstream file("/proc/" + std::to_string(creation.processId()) + "/environ", std::ios::binary);
    // The extra brackets around the first argument keep the statement from being read as the
    // declaration of a function.
    std::string environment((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Without this check, a process that had already ended would give an empty text, and the
    // search for the variable below would pass for the wrong reason.
    ASSERT_FALSE(environment.empty()) << "the creation ended before its environment was read";
    EXPECT_EQ(environment.find("GLIBC_TUNABLES="), std::string::npos);
    EXPECT_EQ(creation.wait(), 0) << creation.errors();
    // Later tests in this program start processes too, and those take over the variable, so it
    // goes back to what it was, including being unset.
    if (outer) {
        setenv("GLIBC_TUNABLES", saved.c_str(), 1);
    } else {
        unsetenv("GLIBC_TUNABLES");
    }
}

TEST(ProgramEntryTest, ConsoleSaveCommandTriggersTheSaveAtTheNextTick) {
    GameProcess server(SERVER);
    ASSERT_TRUE(server.waitForOutput("World initialization complete.\n"));
    server.send("save\n");
    // Waited for before "stop" is sent: stopping saves as well, and that save would otherwise pass
    // for the one the command asked for.
    ASSERT_TRUE(server.waitForOutput("Saving world...", std::chrono::seconds(5))) << server.output();
    server.send("stop\n");
    ASSERT_EQ(server.wait(), 0);
}

// A line typed while the world is still being built waits in the pipe for the
// console; it must be run once the console is up, not cleared away with the
// lines of an earlier console.
TEST(ProgramEntryTest, ACommandTypedDuringStartUpIsRun) {
    GameProcess server(SERVER);
    server.send("save\n");
    ASSERT_TRUE(server.waitForOutput("World initialization complete.\n"));
    // The save comes with the loop's first tick, after the start-up.
    const auto savedAfterStart = [&server] {
        const std::string out = server.output();
        return out.find("Saving world...", out.find("World initialization complete.\n")) != std::string::npos;
    };
    // Looks again every 10 ms, up to 500 times, which is about five seconds, and leaves as soon as
    // the save is seen. The assertion below then decides.
    for (int i = 0; i < 500 && !savedAfterStart(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(savedAfterStart()) << server.output();
    // Sent only after the save has been seen, because the save at shutdown prints the same text.
    server.send("stop\n");
    ASSERT_EQ(server.wait(), 0) << server.errors();
}

TEST(ProgramEntryTest, ServerStartedAgainLoadsItsSaveAndGoesOnFromTheSavedTick) {
    // Held by the test as well as by both processes, so that the save folder outlives the first of
    // them and the second finds it.
    auto root = std::make_shared<GameRoot>();
    const std::vector<std::string> arguments = serverWith({"--world_name", "w1"});
    {
        // The block ends the first process object before the second is made, so the two are not at
        // work on the same save at once.
        GameProcess first(arguments, root);
        ASSERT_TRUE(first.waitForOutput("World initialization complete.\n"));
        first.send("stop\n");
        ASSERT_EQ(first.wait(), 0) << first.errors();
    }
    const std::filesystem::path save = root->saves() / "w1";
    ASSERT_TRUE(std::filesystem::exists(save / "terrain" / "level_63.png"));
    // Read before the second start, which writes the same file again when it stops.
    const std::string savedTick = TemporaryFolder::read((save / "tick.txt").string());

    GameProcess second(arguments, root);
    ASSERT_TRUE(second.waitForOutput("World initialization complete.\n")) << second.output();
    second.send("stop\n");
    ASSERT_EQ(second.wait(), 0) << second.errors();
    const std::string out = second.output();
    EXPECT_NE(out.find("@progress 0.050 Loading terrain"), std::string::npos) << out;
    EXPECT_NE(out.find("@progress 0.500 Loading world"), std::string::npos) << out;
    // The creatures come out of the save; spawning them again would add a second set to the loaded
    // world.
    EXPECT_EQ(out.find("Spawning creatures"), std::string::npos) << out;
    EXPECT_NE(TemporaryFolder::read((save / "tick.txt").string()), savedTick);
}

namespace {

// Looks only at the entries directly in the process's working folder and compares the start of
// each name, leaving the rest of the name open.
bool hasCrashLog(const GameProcess& process) {
    for (const auto& entry : std::filesystem::directory_iterator(process.workingFolder().path())) {
        if (entry.path().filename().string().rfind("quillmarsh_crash_log_", 0) == 0) return true;
    }
    return false;
}

} // namespace

TEST(ProgramEntryTest, ServerKeepsRunningWhenStandardInputEnds) {
    GameProcess server(SERVER);
    ASSERT_TRUE(server.waitForOutput("World initialization complete.\n"));
    server.closeInput();
    // Gives the server time to notice the end of its input. The wait of zero that follows only
    // asks for the state: -1 stands for a process that has not ended, while an exit status would
    // mean the server stopped along with its input.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(server.wait(std::chrono::milliseconds(0)), -1) << "the server ended with its input";
}

// A service manager's termination and a Ctrl-C stop the server as "stop"
// does: the world is saved at the tick reached, status 0, no crash log.
TEST(ProgramEntryTest, InterruptAndTerminationSaveAndExitWithZero) {
    for (int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        // A fresh root for each signal, so the second pass creates its world anew and does not
        // load the one the first pass saved.
        auto root = std::make_shared<GameRoot>();
        GameProcess server(serverWith({"--world_name", "w1"}), root);
        ASSERT_TRUE(server.waitForOutput("World initialization complete.\n"));
        const std::filesystem::path tickFile = root->saves() / "w1" / "tick.txt";
        // The file is already there once the start is complete, because a new world is saved when
        // it is created. This value is what the save at the signal is compared with at the end.
        const std::string createdTick = TemporaryFolder::read(tickFile.string());
        // Running fast gives the 300 ms enough ticks for the saved number to differ from the one
        // written at creation.
        server.send("speed_fast\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        server.signal(signalNumber);
        ASSERT_EQ(server.wait(std::chrono::seconds(20), true), 0) << server.errors();
        const std::string out = server.output();
        // The two lines are matched as one text, so the save has to follow directly on the message
        // and has to be finished, not merely begun.
        EXPECT_NE(out.find("Stopping on signal " + std::to_string(signalNumber) + ".\nSaving world...done.\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(server.errors().find("Error: signal"), std::string::npos) << server.errors();
        EXPECT_FALSE(hasCrashLog(server));
        EXPECT_NE(TemporaryFolder::read(tickFile.string()), createdTick) << "the ticks run were not saved";
    }
}

TEST(ProgramEntryTest, SegmentationFaultWritesTheCrashLogAndEndsWithStatusOne) {
    GameProcess server(SERVER);
    ASSERT_TRUE(server.waitForOutput("World initialization complete.\n"));
    // The signal is sent from outside, so the handler runs without any bad memory access in the
    // game. SIGSEGV is 11 on Linux, the number in the texts below.
    server.signal(SIGSEGV);
    // The handler has to end the process itself with status 1; the signal's default action would
    // kill it and give no ordinary exit status.
    ASSERT_EQ(server.wait(), 1);
    EXPECT_NE(server.errors().find("Error: signal 11:"), std::string::npos) << server.errors();

    // Stays empty when no such file is found, and the check after the loop then fails, so no
    // separate test for the file is needed.
    std::string crashLog;
    for (const auto& entry : std::filesystem::directory_iterator(server.workingFolder().path())) {
        if (entry.path().filename().string().rfind("quillmarsh_crash_log_", 0) == 0) {
            crashLog = TemporaryFolder::read(entry.path().string());
        }
    }
    EXPECT_EQ(crashLog.rfind("Error: signal 11:\n", 0), 0u) << crashLog;
}

// A bad entry of a definition file is left out and the start goes on; each
// says so in exactly one line that names the library, the file and the entry
// (no trace prefix, no second line with the error on its own).
// Hostile entries across the libraries: each prints exactly one line, the
// library's own message first, where it stands after it; the start goes on.
TEST(ProgramEntryTest, EachBadDefinitionEntryIsOneLineWithTheLibrarysMessageFirst) {
    struct Case {
        std::string folder;  // the library's folder under data
        std::string library; // the class the line names
        std::string text;    // the file zz_probe.txt written into the folder
        std::string entry;   // the entry reported
        std::string message; // the line's start
    };
    // One entry name used twice in the same file, for the libraries that refuse a second entry of
    // a name. Only the second one is reported, which leaves one line for the file.
    const std::string twice = "twice\n{\n    a\n}\ntwice\n{\n    b\n}\n";
    // Four kinds of mistake: a value that cannot be read, a key that does not exist, a name the
    // shipped data already holds, such as herbivore_food or grazer, and a name given twice in one
    // file. Within a folder no two cases share an entry name; otherwise one case could be reported
    // as the duplicate of another instead of for its own mistake.
    const std::vector<Case> cases = {
        {"spawns", "HexSpawnLibrary", "probe\n{\n    BIOME: caves\n    CREATURE: goblin, many\n}\n", "probe",
         "Error. Failed to parse spawn probe. "},
        {"spawns", "HexSpawnLibrary", "probe_key\n{\n    BIOME: grassland\n    NO_SUCH_KEY_ZZ: 1\n}\n", "probe_key",
         "Error. Failed to parse spawn probe_key. Error. Unknown property NO_SUCH_KEY_ZZ."},
        {"biomes", "HexBiomeLibrary", "probe\n{\n    SCENERY_DENSITY: dense\n}\n", "probe",
         "Error. Failed to parse biome probe. stod: "},
        {"biomes", "HexBiomeLibrary", "probe_key\n{\n    NO_SUCH_KEY_ZZ: 1\n}\n", "probe_key",
         "Error. Unknown property NO_SUCH_KEY_ZZ."},
        {"plants", "HexPlantLibrary", "probe\n{\n    SUBSTRATE: soil\n}\n", "probe",
         "Error. Failed to parse plant probe. "},
        {"tile_respawns", "HexTileRespawnLibrary", "probe\n{\n    nothing, 12\n}\n", "probe",
         "Error. Failed to parse tile respawn probe. "},
        {"tile_actions", "HexTileActionLibrary", "probe\n{\n    TILE_TYPE: grass\n    NO_SUCH_KEY_ZZ: 1\n}\n", "probe",
         "Error. Failed to parse tile action probe. Error. Unknown property NO_SUCH_KEY_ZZ."},
        {"item_lists", "HexItemListLibrary", "herbivore_food\n{\n    apple\n}\n", "herbivore_food",
         "Error. Duplicate item list name herbivore_food."},
        {"item_lists", "HexItemListLibrary", "probe\n{\n    spoon\n}\n", "probe", "Error. Invalid item name spoon"},
        {"string_lists", "HexStringListLibrary", "human_names\n{\n    Zed\n}\n", "human_names",
         "Error. Duplicate string list name human_names."},
        {"string_lists", "HexStringListLibrary", twice, "twice", "Error. Duplicate string list name twice."},
        {"string_lists", "HexStringListLibrary", "probe\n{\n    NO_SUCH_KEY_ZZ: 1\n}\n", "probe",
         "Error. Failed to parse string list probe. Error. Unknown property NO_SUCH_KEY_ZZ."},
        {"jobs", "HexJobLibrary", "probe\n{\n    NO_SUCH_KEY_ZZ: 1\n}\n", "probe",
         "Error. Failed to parse job probe. Error. Unknown property NO_SUCH_KEY_ZZ."},
        {"jobs", "HexJobLibrary", twice, "twice", "Error. Duplicate job name twice."},
        {"loadouts", "HexLoadoutLibrary", "probe\n{\n    NO_SUCH_KEY_ZZ: 1\n}\n", "probe",
         "Error. Failed to parse loadout probe. Error. Unknown property NO_SUCH_KEY_ZZ."},
        {"cities", "HexCityLibrary", "probe\n{\n    TYPE: ROOM\n    JOB: no_such_job\n}\n", "probe",
         "Error. Failed to parse room probe. "},
        {"creatures", "HexCreatureLibrary", "probe\n{\n    MAX_HEALTH: lots\n}\n", "probe",
         "Error. Failed to parse creature probe. stoi: "},
        {"creatures", "HexCreatureLibrary", "twice\n{\n    MAX_HEALTH: 5\n}\ntwice\n{\n    MAX_HEALTH: 6\n}\n", "twice",
         "Error. Duplicate creature name twice."},
        {"brains", "HexBrainLibrary", "grazer\n{\n    conditionAlways\n}\n", "grazer",
         "Error. Duplicate brain name grazer."},
        {"crafting", "HexCraftingLibrary", "probe\n{\n    INPUT: spoon\n}\n", "probe",
         "Error. Failed to parse crafting probe. "},
        {"path_cost_profiles", "HexPathCostProfileLibrary", "probe\n{\n    NO_SUCH_KEY_ZZ: 1\n}\n", "probe",
         "Error. Failed to parse path_cost_profile probe. "},
        {"palettes", "PaletteLibrary", "probe\n{\n    NO_SUCH_KEY_ZZ: 1\n}\n", "probe",
         "Error. Unknown property NO_SUCH_KEY_ZZ."},
        {"graphics", "SpriteManager", "probe\n{\n    NO_SUCH_KEY_ZZ: 1\n}\n", "probe",
         "Error. Unknown property NO_SUCH_KEY_ZZ."},
        {"tiles", "HexTileLibrary", "probe\n{\n    NO_SUCH_KEY_ZZ: 1\n}\n", "probe",
         "Error. Unknown property NO_SUCH_KEY_ZZ."},
        {"loots", "HexLootLibrary", "probe\n{\n    NO_SUCH_KEY_ZZ: 1\n}\n", "probe",
         "Error. Unknown property NO_SUCH_KEY_ZZ."},
        {"items", "HexItemLibrary", "probe\n{\n    WEIGHT: 1\n}\nprobe\n{\n    WEIGHT: 2\n}\n", "probe",
         "Error. Duplicate item name probe."},
    };
    // Cases of one folder go to files of their own.
    std::map<std::string, int> perFolder;
    // Runs parallel to cases: files[i] is the full path written for cases[i], and the checks below
    // rely on the shared index.
    std::vector<std::string> files;
    // The test writes into the data folder, so it asks for a copy that belongs to this root alone.
    auto root = std::make_shared<GameRoot>(GameRoot::COPIED_DATA);
    for (const Case& c : cases) {
        // A folder not seen before starts at 0 in the map. The two cases for spawns therefore
        // become zz_probe0.txt and zz_probe1.txt, and the first one for biomes is zz_probe0.txt
        // again, in its own folder.
        const std::string name = "zz_probe" + std::to_string(perFolder[c.folder]++) + ".txt";
        files.push_back((root->data() / c.folder / name).string());
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the process starts.
        std::ofstream(files.back()) << c.text;
    }
    // One process loads all the bad files together, which also shows that no entry keeps a later
    // library from loading.
    GameProcess process(serverWith({"--create_only"}), root);
    ASSERT_EQ(process.wait(std::chrono::seconds(120)), 0) << process.errors();
    const std::vector<std::string> printed = lines(process.output());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(files[i]);
        // For the first case this is " [HexSpawnLibrary, entry probe of " followed by the path of
        // zz_probe0.txt and "]". A line has to begin with the message and end with exactly this
        // text; what stands between them is left open.
        const std::string end = " [" + c.library + ", entry " + c.entry + " of " + files[i] + "]";
        size_t naming = 0;
        for (const std::string& line : printed) {
            // Finds the lines by file alone, before their wording is checked, so a second line
            // about the same file is counted even if it says something else.
            if (line.find(files[i] + "]") != std::string::npos) {
                ++naming;
                EXPECT_EQ(line.rfind(c.message, 0), 0u) << line;
                // The length is compared first: for a line shorter than the expected ending, the
                // subtraction would wrap round and compare would throw.
                EXPECT_TRUE(line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0)
                    << line;
            }
        }
        EXPECT_EQ(naming, 1u) << process.output();
    }
    for (const std::string& line : printed) {
        EXPECT_EQ(line.find("loadSpawnFile"), std::string::npos) << line;
        // Every error line says where it stands.
        if (line.rfind("Error", 0) == 0) {
            // back() needs a line that is not empty, which the test for "Error" at its start
            // guarantees.
            EXPECT_EQ(line.back(), ']') << line;
        }
    }
    EXPECT_EQ(process.errors(), "");
}

// A definition file that is no regular file stops the start with one line
// that names it: a FIFO is not waited on, a device link not read.
TEST(ProgramEntryTest, ADefinitionFileThatIsNoRegularFileStopsTheStart) {
    struct Case {
        std::string file; // under data
        std::string kind; // fifo, zero or folder
    };
    // A FIFO that nobody writes to would block the reader when it is opened, /dev/zero would
    // supply bytes without end, and a folder cannot be read as a file. Some of these replace a
    // shipped file and the zz_ ones are additional, so both ways of meeting such a file are
    // covered.
    const std::vector<Case> cases = {
        {"items/food.txt", "fifo"},         {"jobs/jobs.txt", "fifo"},        {"creatures/zz_zero.txt", "zero"},
        {"brains/zz_folder.txt", "folder"}, {"palettes/zz_fifo.txt", "fifo"}, {"graphics/zz_zero.txt", "zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto root = std::make_shared<GameRoot>(GameRoot::COPIED_DATA);
        const std::filesystem::path at = root->data() / c.file;
        // mkfifo and create_symlink fail when the path already exists, so a shipped file has to go
        // first. For a path that does not exist, remove does nothing and reports no error.
        std::filesystem::remove(at);
        if (c.kind == "fifo") {
            ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
        }
        if (c.kind == "zero") std::filesystem::create_symlink("/dev/zero", at);
        if (c.kind == "folder") std::filesystem::create_directory(at);
        GameProcess process(serverWith({"--create_only"}), root);
        // The time limit is part of the test: a start that waited on the FIFO or went on reading
        // zeros would not end by itself.
        ASSERT_EQ(process.wait(std::chrono::seconds(60)), 1) << process.output();
        const std::vector<std::string> errors = lines(process.errors());
        ASSERT_EQ(errors.size(), 1u) << process.errors();
        // Only the beginning is compared, so the line may go on after the reason, but the full
        // path has to be in it.
        EXPECT_EQ(errors[0].rfind("Error. Could not open file " + at.string() + ": not a regular file.", 0), 0u)
            << errors[0];
        EXPECT_EQ(process.output().find("World initialization"), std::string::npos);
    }
}

TEST(ProgramEntryTest, WorldsThatCannotBeStartedYetEndWithAClearError) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // The name would lead out of the saves folder if it were joined to its path as it stands, so
    // it has to be refused as a name.
    const std::vector<Case> cases = {
        {serverWith({"--world_name", "../elsewhere"}), "Error. Invalid world name \"../elsewhere\""},
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(GameProcess::run(c.arguments, &out, &err), 1) << c.arguments[0];
        EXPECT_EQ(err.rfind(c.error, 0), 0u) << err;
        // A crash ends with status 1 too, as the segmentation fault test shows, so the status
        // alone cannot tell a reported error from a crash.
        EXPECT_EQ(err.find("Error: signal"), std::string::npos) << "ended as a crash: " << err;
    }
}

TEST(ProgramEntryTest, CreateOnlyBuildsTheWorldAndEndsWithoutTheLoop) {
    GameProcess process(serverWith({"--create_only"}));
    // No console input: the program must end on its own.
    ASSERT_EQ(process.wait(std::chrono::seconds(10)), 0) << process.errors();
    const std::string out = process.output();
    // Creating a world includes saving it, although the game loop does not run and nobody sends
    // "stop".
    EXPECT_NE(out.find("World initialization complete.\n"), std::string::npos);
    EXPECT_NE(out.find("Saving world..."), std::string::npos);
}

TEST(ProgramEntryTest, StopAfterRunningFastEndsAtOnce) {
    GameProcess server(SERVER);
    ASSERT_TRUE(server.waitForOutput("World initialization complete.\n"));
    // The 300 ms of running fast put the game clock ahead before the stop arrives, which a normal
    // speed would not do in that time.
    server.send("speed_fast\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    server.send("stop\n");
    // Running fast puts the game far ahead of real time; stopping must not wait for it.
    EXPECT_EQ(server.wait(std::chrono::seconds(3)), 0);
}

TEST(ProgramEntryTest, StopEndsTheProcessWhileTheConsoleStaysOpen) {
    // A terminal is never closed: the console reader stays blocked in its read
    // while the program ends, and the exit must not wait for it.
    GameProcess server(SERVER);
    ASSERT_TRUE(server.waitForOutput("World initialization complete.\n"));
    server.send("stop\n");
    // Waiting for the finished save first splits the two causes of a failure: a save that hangs
    // fails here, an exit that hangs fails in the next line.
    ASSERT_TRUE(server.waitForOutput("Saving world...done.\n")) << server.output();
    EXPECT_EQ(server.wait(std::chrono::seconds(5), true), 0) << "hung after the shutdown save";
}

TEST(ProgramEntryTest, WorldNamesWithBlanksAndOtherScriptsAreSavedUnderThatName) {
    // A blank, and a name whose six UTF-8 bytes all lie above 0x7f. Both have to pass through the
    // command line and become a folder name byte for byte.
    for (const std::string name : {"my world", "\xd0\xbc\xd0\xb8\xd1\x80"}) {
        GameProcess process(serverWith({"--create_only", "--world_name", name}));
        ASSERT_EQ(process.wait(), 0) << name << process.errors();
        EXPECT_TRUE(std::filesystem::exists(process.workingFolder().saves() / name / "world.txt")) << name;
    }
}

TEST(ProgramEntryTest, ALibraryThatCannotLoadStopsStartUpWithItsErrorLine) {
    // Each library loaded at start-up, given a broken copy of its folder. The
    // data folder's path as the game builds it: beside the executable's folder.
    struct Case {
        std::string folder;     // the library's folder under data
        std::string brokenFile; // a file written into it; none: the folder is removed
        std::string line;       // the error line, "<data>" standing for the data folder
    };
    const std::string missing = ": No such file or directory.\n";
    // Three shapes of line are expected. A missing folder gives "could not read", an entry that
    // stops the library gives either "stopped at entry" or the message followed by the place in
    // brackets, depending on the library. The repeated ability minor_heal gives "stopped in" with
    // the file but no entry name.
    const std::vector<Case> cases = {
        {"graphics", "", "Error. SpriteManager could not read <data>/graphics" + missing},
        {"string_lists", "", "Error. HexStringListLibrary could not read <data>/string_lists" + missing},
        {"tiles", "broken\n{\n    WALKABLE: yes\n}\n",
         "Error. HexTileLibrary stopped at entry broken of <data>/tiles/zz_broken.txt: stoi: a value is not a number, "
         "or out of range.\n"},
        {"tiles", "broken\n{\n    DRAW_TYPE: sprite\n}\n",
         "Error: draw type sprite is invalid. [HexTileLibrary, entry broken of <data>/tiles/zz_broken.txt]\n"},
        {"tile_lists", "", "Error. HexTileListLibrary could not read <data>/tile_lists" + missing},
        {"move_profiles", "", "Error. HexMoveProfileLibrary could not read <data>/move_profiles" + missing},
        {"effects", "", "Error. HexVisualEffectLibrary could not read <data>/effects" + missing},
        {"abilities", "", "Error. HexAbilityLibrary could not read <data>/abilities" + missing},
        {"abilities", "broken\n{\n    TYPE: heal\n}\n",
         "Error. HexAbilityLibrary stopped at entry broken of <data>/abilities/zz_broken.txt: "
         "Failed to parse ability broken. ability \"broken\": Error: unknown ability type: heal.\n"},
        {"abilities", "broken\n{\n    TYPE: HEAL\n    COOLDOWN: soon\n}\n",
         "Error. HexAbilityLibrary stopped at entry broken of <data>/abilities/zz_broken.txt: "
         "Failed to parse ability broken. stoi: a value is not a number, or out of range.\n"},
        {"abilities", "minor_heal\n{\n    TYPE: HEAL\n}\n",
         "Error. HexAbilityLibrary stopped in <data>/abilities/zz_broken.txt: Duplicate ability name minor_heal.\n"},
        {"ability_lists", "", "Error. HexAbilityListLibrary could not read <data>/ability_lists" + missing},
        {"plants", "", "Error. HexPlantLibrary could not read <data>/plants" + missing},
        {"crafting", "", "Error. HexCraftingLibrary could not read <data>/crafting" + missing},
        {"crafting_lists", "", "Error. HexCraftingListLibrary could not read <data>/crafting_lists" + missing},
        {"loots", "", "Error. HexLootLibrary could not read <data>/loots" + missing},
        {"loots", "broken\n{\n    LOOT: spoon, 1\n}\n",
         "Error: invalid item name: spoon. [HexLootLibrary, entry broken of <data>/loots/zz_broken.txt]\n"},
        {"creatures", "", "Error. HexCreatureLibrary could not read <data>/creatures" + missing},
        {"creature_lists", "", "Error. HexCreatureListLibrary could not read <data>/creature_lists" + missing},
    };
    for (const Case& c : cases) {
        // A new copy of the data for each case, so the damage done by one does not reach the next
        // and only the folder under test is broken.
        auto root = std::make_shared<GameRoot>(GameRoot::COPIED_DATA);
        const std::filesystem::path folder = root->path() / "data" / c.folder;
        if (c.brokenFile.empty()) {
            std::filesystem::remove_all(folder);
        } else {
            // The file is added beside the shipped ones, which stay whole, so the error has to
            // come from this entry.
            std::ofstream(folder / "zz_broken.txt") << c.brokenFile;
        }
        GameProcess process(serverWith({"--create_only"}), root);
        ASSERT_EQ(process.wait(), 1) << c.folder << "\n" << process.errors();

        std::string line = c.line;
        // "<data>" is six characters long and stands once in each line of the table. A new case
        // has to contain it too: without it, find gives npos and replace throws.
        line.replace(line.find("<data>"), 6, root->data().string());
        // Equality with the whole of standard error means one line and nothing else, with neither
        // an option table nor a crash message after it.
        EXPECT_EQ(process.errors(), line) << c.folder;
        EXPECT_EQ(process.output().find("World initialization"), std::string::npos) << c.folder;
        // Stopping on a library error is an orderly end, so the root folder must hold no crash
        // log.
        for (const auto& entry : std::filesystem::directory_iterator(root->path())) {
            EXPECT_NE(entry.path().filename().string().rfind("quillmarsh_crash_log_", 0), 0u) << c.folder;
        }
    }

    // The game-loop benchmark loads the libraries as a game does and stops the same way.
    auto root = std::make_shared<GameRoot>(GameRoot::COPIED_DATA);
    // One missing folder is enough here, as the loop above has already covered the libraries one
    // by one.
    std::filesystem::remove_all(root->path() / "data" / "effects");
    GameProcess benchmark({"--gameloop_benchmark", "--gameloop_benchmark_ticks", "5"}, root);
    ASSERT_EQ(benchmark.wait(), 1) << benchmark.errors();
    EXPECT_EQ(benchmark.errors(),
              "Error. HexVisualEffectLibrary could not read " + (root->data() / "effects").string() + missing);
}

TEST(ProgramEntryTest, APaletteFolderThatCannotLoadLeavesThePalettesEmptyAndTheGameStarts) {
    // The palette library reports what it cannot read and goes on.
    for (const bool removed : {true, false}) {
        auto root = std::make_shared<GameRoot>(GameRoot::COPIED_DATA);
        const std::filesystem::path folder = root->path() / "data" / "palettes";
        if (removed) {
            std::filesystem::remove_all(folder);
        } else {
            // The position before the comma is a letter where the entry needs a number, so the set
            // cannot be read.
            std::ofstream(folder / "zz_broken.txt") << "broken\n{\n    COLOR: x, ffffff\n}\n";
        }
        GameProcess process(serverWith({"--create_only"}), root);
        EXPECT_EQ(process.wait(), 0) << process.errors();
        EXPECT_NE(process.output().find("World initialization complete."), std::string::npos);
        // The report is looked for on standard output, since the game goes on; errors that stop
        // the start go to standard error. Its wording is checked only for the broken file, and for
        // the removed folder the completed start is enough.
        if (!removed) {
            EXPECT_NE(process.output().find("Error. Palette set broken in "), std::string::npos) << process.output();
        }
    }
}
