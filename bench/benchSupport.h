// Shared by the microbenchmarks: a scratch directory that is removed when
// the benchmark program ends, fixture files in it, and a launch description
// that runs nothing (idleVm), on which directives are carried out and
// measured.
#ifndef LAUNCHER_BENCH_BENCHSUPPORT_H
#define LAUNCHER_BENCH_BENCHSUPPORT_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "launch/idleVm.h"

// The benchmarks' own directory under $TMPDIR (or /tmp), made on first use.
const std::string& scratchDirectory();

// Creates `path` holding `content`; throws std::runtime_error on failure.
void writeFile(const std::string& path, const std::string& content);

// Creates the directory `path`; throws std::runtime_error on failure.
void makeDirectory(const std::string& path);

// Removes the scratch directory and everything in it.
void removeScratchDirectory();

// Keeps a result from being optimized away. Google Benchmark's overload for
// modifiable values lets GCC rewrite the value itself; this one only reads.
template <class T>
void keepResult(const T& value) {
  benchmark::DoNotOptimize(value);
}

#endif
