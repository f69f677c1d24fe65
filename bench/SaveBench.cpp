// Save and load time of a flat world of 250 x 250 columns through the save
// folder handler: 64 level images, the colour map, the region starts and the
// world and tick files, each written atomically and moved into place.
#include "HexWorld.h"
#include "saving/SaveFileHandler.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct BenchFolder {
    fs::path root;
    std::string executable;
    char* argv[1];
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "quillmarsh_save_bench_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root = pattern;
        fs::create_directories(root / "bin");
        executable = (root / "bin" / "quillmarsh").string();
        argv[0] = executable.data();
    }
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

void loadTiles() {
    loadShippedTileTypes();
}

void BM_SaveFlatWorld250(benchmark::State& state) {
    loadTiles();
    BenchFolder folder;
    HexWorld world(250, true, "bench", 1, folder.argv);
    world.initializeWithoutEvents(FLAT_TERRAIN);
    world.setWorldUid(std::string(100, 'b'));
    SaveFileHandler handler(1, folder.argv, "bench");
    for (auto _ : state) {
        if (handler.saveWorld(&world) != SaveFileHandler::SaveResult::SAVED) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveFlatWorld250)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFlatWorld250(benchmark::State& state) {
    loadTiles();
    BenchFolder folder;
    {
        HexWorld world(250, true, "bench", 1, folder.argv);
        world.initializeWithoutEvents(FLAT_TERRAIN);
        world.setWorldUid(std::string(100, 'b'));
        SaveFileHandler(1, folder.argv, "bench").saveWorld(&world);
    }
    HexWorld loaded(250, true, "other", 1, folder.argv);
    loaded.initializeWithoutEvents(FLAT_TERRAIN);
    SaveFileHandler handler(1, folder.argv, "bench");
    for (auto _ : state) {
        handler.loadTerrain(&loaded);
        handler.loadWorld(&loaded);
    }
}
BENCHMARK(BM_LoadFlatWorld250)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
