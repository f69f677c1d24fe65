// Save and load time of a flat world of 250 x 250 columns through the save
// folder handler: 64 level images, the colour map, the region starts and the
// world and tick files, each written atomically and moved into place.
#include "AtomicFile.h"
#include "HexWorld.h"
#include "saving/SaveFileHandler.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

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

// Every regular file under a folder: its path below the folder and its bytes.
std::vector<std::pair<fs::path, std::string>> readTree(const fs::path& folder) {
    std::vector<std::pair<fs::path, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files.emplace_back(fs::relative(entry.path(), folder),
                           std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    return files;
}

// The saved files of a flat 250 world, as the save writes them.
std::vector<std::pair<fs::path, std::string>> savedFlatWorldFiles(BenchFolder& folder) {
    HexWorld world(250, true, "bench", 1, folder.argv);
    world.initializeWithoutEvents(FLAT_TERRAIN);
    world.setWorldUid(std::string(100, 'b'));
    SaveFileHandler(1, folder.argv, "bench").saveWorld(&world);
    return readTree(folder.root / "saves");
}

// The plain baseline of the save: the same bytes into the same files, each
// through the same atomic writer (temporary file, flush to disk, rename).
void BM_PlainWriteSavedFiles(benchmark::State& state) {
    loadTiles();
    BenchFolder folder;
    const auto files = savedFlatWorldFiles(folder);
    const fs::path target = folder.root / "plain";
    for (const auto& [relative, bytes] : files) fs::create_directories((target / relative).parent_path());
    for (auto _ : state) {
        for (const auto& [relative, bytes] : files) {
            if (!writeFileAtomically((target / relative).string(), bytes)) state.SkipWithError("write failed");
        }
    }
    state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_PlainWriteSavedFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain baseline of the load: reading the same files' bytes.
void BM_PlainReadSavedFiles(benchmark::State& state) {
    loadTiles();
    BenchFolder folder;
    savedFlatWorldFiles(folder);
    for (auto _ : state) {
        auto files = readTree(folder.root / "saves");
        benchmark::DoNotOptimize(files.data());
    }
}
BENCHMARK(BM_PlainReadSavedFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
