// The benchmark program: every benchmark of bench/ in one executable.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
