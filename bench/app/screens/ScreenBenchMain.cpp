// The screens' benchmarks run offscreen, with every box answered at once and shown nowhere.
#include "platform/ui/ScriptedPrompter.h"

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::ScriptedPrompter quiet([](const QString&) {});
    ui::setPrompter(&quiet);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ui::setPrompter(nullptr);
    return 0;
}
