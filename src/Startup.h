#pragma once

#include "CommandLine.h"

#include <QString>

#include <exception>
#include <memory>

class QApplication;
class QProgressBar;
class QSplashScreen;
namespace sim {
class InstrumentSimulator;
}

namespace startup {

// The command's handler: opens the log (exit status 1, with a report on standard error, when
// it cannot be created), then runs the start sequence. Returns the process's exit status.
int run(const CommandLineOptions& options, int& argc, char** argv);

// Serves the simulated instrument of --simulate (realistic timing), its port registered for the
// device search; null, with a warning in the log, when it cannot start.
std::unique_ptr<sim::InstrumentSimulator> start_simulator(SimulatedKind kind);

// The start sequence: application object, identity, style, fonts, theme, splash screen and
// loading steps, main window, event loop. Returns 1 when the sequence itself failed.
int start_application(int& argc, char** argv);

struct SplashScreen {
    std::unique_ptr<QSplashScreen> splash;
    QProgressBar* progress_bar = nullptr; // owned by the splash screen
};
// The logo with a progress bar ("Loaded 0 of 21 modules") at its bottom, shown.
SplashScreen create_splash_screen();

// The facilities made ready while the splash screen is up; each one adds 1 to the bar.
constexpr int LOADING_STEPS = 21;
void run_loading_steps(QProgressBar& progress_bar);

// Applies the theme saved by the last session or, on a first start, the one that suits the
// application palette as it is now (the desktop's colour scheme), and returns its name. The main
// window finds it applied and does not restyle the application again.
QString apply_startup_theme(QApplication& app);

// The handler of every failure that nothing else handles, on any thread: report on standard
// error, ERROR record through the "root" logger, and the error dialog (when an application object
// exists). The dialog is always shown on the GUI thread: called on another thread (a failure that
// escaped a pool task), the hook posts it there and returns without waiting. The start sequence
// installs it as the unhandled-failure handler of the tasks (util/TaskPool.h).
void except_hook(std::exception_ptr failure);

} // namespace startup
