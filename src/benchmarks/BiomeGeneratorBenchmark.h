// "biome_benchmark": loads the definition libraries as a game does, builds a
// bare terrain of size 250 outside any world and times the generation of its
// surface (elevation, ramps and scenery) from the given seed, printed as the
// duration log "Biome generation time: " and a line with the time per
// million columns. Building the empty grid is not timed.
#pragma once

#include <cstdint>

void runBiomeGeneratorBenchmark(int argc, char** argv, uint32_t seed);
