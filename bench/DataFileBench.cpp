// Throughput of the data-file reader, in bytes of file text per second: from
// memory (the parser alone) and from disk (read and parse), over a file shaped
// like the definition files: many blocks, indented entries, comments, escapes.
#include "HexFileLoader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// Both benchmarks build their text here from a block count alone, so every run reads the same
// input, and hand it to HexFileLoader either directly or through a temporary file. The text is
// made before the timed loop, and the byte rate comes from its size times the iterations.
std::string makeDefinitionText(int blocks) {
    std::string text = "# generated definitions\n";
    for (int b = 0; b < blocks; ++b) {
        text += "CREATURE_" + std::to_string(b) + "\n{\n";
        text += "    NAME: creature number " + std::to_string(b) + "\n";
        // The doubled backslashes leave \n and \# in the text as two characters each, so the
        // parser meets escapes before the bare # near the end of the line.
        text += "    DESCRIPTION: A long description\\nwith a second line and 50 \\# of all. # comment\n";
        text += "    MAX_HEALTH: " + std::to_string(10 + b % 90) + "\n";
        text += "    ATTACK_TYPE: MEELE_ATTACK_TYPE\n";
        text += "    ABILITY: fireball\n    ABILITY: heal\n    ABILITY: teleport\n";
        // The number wraps at 40, so block 45 names creature_5.png again.
        text += "    GRAPHICS: creatures/creature_" + std::to_string(b % 40) + ".png\n";
        text += "    PATH: C:\\\\data\\\\sprites\n";
        text += "}\n\n";
    }
    return text;
}

void BM_ParseDataFile(benchmark::State& state) {
    std::string text = makeDefinitionText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        HexFileLoader::FileContents contents = HexFileLoader::parseFileContents(text);
        benchmark::DoNotOptimize(contents);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseDataFile)->Arg(10)->Arg(1000);

void BM_LoadDataFile(benchmark::State& state) {
    std::string text = makeDefinitionText(static_cast<int>(state.range(0)));
    // The process id keeps runs going on at the same time from sharing a file.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("quillmarsh_bench_" + std::to_string(::getpid()) + ".txt")).string();
    {
        // The inner scope closes the stream, which flushes the text before the first load; binary
        // mode keeps the file as long as text.size().
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    for (auto _ : state) {
        HexFileLoader::FileContents contents = HexFileLoader::loadFileContents(path);
        benchmark::DoNotOptimize(contents);
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadDataFile)->Arg(1000);

}  // namespace
