// "biome_benchmark": builds a bare terrain of size 250 outside any world and
// prints the duration log "Biome generation time: ". No generation runs
// between its two time points yet, so the figure is near zero; the terrain
// grid itself is built before timing starts.
#pragma once

void runBiomeGeneratorBenchmark();
