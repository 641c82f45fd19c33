// Entry point of the benchmark programs that need Qt's application object but no window.
#include "RunBenchmarks.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return run_benchmarks(argc, argv);
}
