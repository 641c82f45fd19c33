// Entry point of the benchmark programs that show widgets: offscreen unless a display is given
// (so they run under Xvfb as well as on a bare machine), with settings in a private folder that
// is never the user's own.
#include "RunBenchmarks.h"

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    return run_benchmarks(argc, argv);
}
