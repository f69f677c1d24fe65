// "biome_benchmark": times biome generation of a world of size 250.
// Not available until world generation is built: says so on standard error and returns
// the exit status 1, printing no figure.
#pragma once

int runBiomeGeneratorBenchmark();
