#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

// The main of a widget benchmark: the registered benchmarks under one
// QApplication on the offscreen platform.
inline int RunOffscreenBenchmarks(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
