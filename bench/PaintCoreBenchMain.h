// The main of a benchmark whose pages, tiles and work buffers come from the
// paint-core memory manager, as in the program: its blocks are kept and
// reused, where memory given back to the C heap and taken again pays a fresh
// page fault per 4 KB on every round.
#pragma once

#include "Components/PaintCore/Memory/PaintCoreMemoryManager.h"

#include <benchmark/benchmark.h>

inline int runBenchmarksOnPaintCoreMemory(int argc, char** argv) {
    PaintCoreMemoryManager::start();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
