// Draw rates of the shared random generator, the hottest utility of world generation.
#include "random/HexDiceRoll.h"
#include "random/HexRandom.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Times single draws, whole shuffles and dice rolls. Each benchmark reseeds the shared generator
// with the same number before its timed loop, so its draws do not hang on which benchmarks ran
// earlier. Items count draws rather than calls, which keeps the rates comparable.
static void BM_RandomUniformInt(benchmark::State& state) {
    HexRandom::seed(12345);
    for (auto _ : state) benchmark::DoNotOptimize(HexRandom::getUniformInt(0, 99));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomUniformInt);

static void BM_RandomUniformUint(benchmark::State& state) {
    HexRandom::seed(12345);
    for (auto _ : state) benchmark::DoNotOptimize(HexRandom::getUniformUint(0, 1000000));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomUniformUint);

static void BM_RandomUniformDouble(benchmark::State& state) {
    HexRandom::seed(12345);
    for (auto _ : state) benchmark::DoNotOptimize(HexRandom::getUniformDouble(0.0, 1.0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomUniformDouble);

// n - 1 draws per shuffle of n elements.
static void BM_RandomShuffle(benchmark::State& state) {
    HexRandom::seed(12345);
    std::vector<int> values(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int>(i);
    for (auto _ : state) {
        // The order is not reset between iterations: each shuffle starts from the last one's
        // result, and the draw count depends on the length alone.
        HexRandom::shuffle(values.begin(), values.end());
        benchmark::ClobberMemory();
    }
    // Length 64 counts 63 items per iteration, 4096 counts 4095.
    state.SetItemsProcessed(state.iterations() * (state.range(0) - 1));
}
BENCHMARK(BM_RandomShuffle)->Arg(64)->Arg(4096);

// Items are dice: 2d6+1d4 draws three times per roll.
static void BM_DiceRoll(benchmark::State& state) {
    HexRandom::seed(12345);
    // Parsed once outside the loop, so only rolling is timed; the -2 is a constant and adds no
    // draw.
    HexDiceRoll roll = HexDiceRoll::parse("2d6+1d4-2");
    for (auto _ : state) benchmark::DoNotOptimize(roll.roll());
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_DiceRoll);
