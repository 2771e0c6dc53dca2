#pragma once
// The entry of a benchmark program that paints widgets: an offscreen QApplication (unless a
// display is given), then Google Benchmark. Use once per program: VELMORA_GUI_BENCHMARK_MAIN().

#include <QApplication>
#include <benchmark/benchmark.h>

#define VELMORA_GUI_BENCHMARK_MAIN()                                                           \
    int main(int argc, char** argv) {                                                          \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                           \
        QApplication app(argc, argv);                                                          \
        benchmark::Initialize(&argc, argv);                                                    \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;                      \
        benchmark::RunSpecifiedBenchmarks();                                                   \
        benchmark::Shutdown();                                                                 \
        return 0;                                                                              \
    }
