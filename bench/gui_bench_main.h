#pragma once
// The entry of a benchmark program that paints widgets: an offscreen QApplication (unless a
// display is given), then Google Benchmark. Use once per program: VELMORA_GUI_BENCHMARK_MAIN().
// It ends as the program does, with a hard exit once the results are out: the host window's
// detached workers (a database checkpoint among them) may still run, and static destructors run
// under them would crash the run at its very end. The scratch folders (ScratchDir) are removed
// before that exit.

#include "bench/scratch.h"
#include "velmora/platform/processes/process.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>

#define VELMORA_GUI_BENCHMARK_MAIN()                                                           \
    int main(int argc, char** argv) {                                                          \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                           \
        QApplication app(argc, argv);                                                          \
        benchmark::Initialize(&argc, argv);                                                    \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;                      \
        benchmark::RunSpecifiedBenchmarks();                                                   \
        benchmark::Shutdown();                                                                 \
        std::cout.flush();                                                                     \
        std::fflush(nullptr);                                                                  \
        velmora::bench::remove_scratch_dirs();                                                 \
        velmora::platform::hard_exit(0);                                                       \
    }
