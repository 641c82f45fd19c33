#include "Startup.h"

#include "LumivaneApplication.h"
#include "MainWindow.h"
#include "RawImage.h"
#include "ResourceNames.h"

#include "TavrelCommon/ErrorInfo.h"
#include "TavrelCommon/Logging.h"
#include "TavrelWidgets/ErrorDialog.h"
#include "TavrelWidgets/IconProvider.h"
#include "TavrelWidgets/ProgramFonts.h"
#include "TavrelWidgets/Themes.h"
#include "models/settings/WindowSettings.h"
#include "presenters/ToolBarPresenter.h"
#include "simulator/InstrumentSimulator.h"
#include "util/Defaults.h"
#include "util/TaskPool.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QGridLayout>
#include <QPixmap>
#include <QProgressBar>
#include <QResource>
#include <QSplashScreen>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

// The compiled-in resources; registered by name, outside any namespace.
static void registerResources() {
    Q_INIT_RESOURCE(lumivane);
    Q_INIT_RESOURCE(lumivane_raw);
}

namespace startup {
namespace {

Logger logger() {
    static const Logger instance = get_logger("src.Startup");
    return instance;
}

// Failures outside any event handler (a thrown exception with no handler, or one leaving a
// function that must not throw): reported like any other, then the process ends.
[[noreturn]] void onTerminate() {
    if (auto failure = std::current_exception())
        report_failure(failure);
    shutdown_logging();
    std::abort();
}

// Splits a report into lines that keep their line breaks, as the error dialog takes them.
QStringList reportLines(const QString& trace) {
    QStringList lines = trace.split('\n');
    for (QString& line : lines)
        line += '\n';
    return lines;
}

// The error dialog of an unexpected failure, modal; on the GUI thread only.
void showErrorDialog(const ErrorInfo& info) {
    ErrorDialog dialog(Defaults::SOFTWARE_NAME, reportLines(info.trace), Defaults::LOG_PATH);
    dialog.exec();
}

struct LoadingStep {
    const char* group; // INFO line written before the step, or null
    const char* name;  // the DEBUG line after it is the name + " loaded"
    void (*prepare)();
};

void noPreparation() {}

// Types that cross threads in queued signals must be known to the meta-type system before
// the first task starts.
void registerMetaTypes() {
    qRegisterMetaType<ErrorInfo>();
}

// Registers the two icon fonts of the toolbars and menus with the font database and reads their
// glyph maps (the first lookup of a set does that), so that the first icons draw without the wait.
void loadIconFonts() {
    for (const char* name : {"mdi6.refresh", "ph.play-fill"})
        is_icon_name(name);
}

const LoadingStep LOADING_STEP_TABLE[LOADING_STEPS] = {
    {"Loading default packages", "QDir", noPreparation},
    {"Loading third party packages", "std::vector", noPreparation},
    {nullptr, "TavrelCommon.Version", noPreparation},
    {nullptr, "QtSerialPort", noPreparation},
    {nullptr, "QtCore", registerMetaTypes},
    {nullptr, "QtGui", noPreparation},
    {nullptr, "QtWidgets", noPreparation},
    {nullptr, "QtSvgWidgets", noPreparation},
    {nullptr, "QCustomPlot", noPreparation},
    {nullptr, "IconProvider", loadIconFonts},
    {nullptr, "cmath", noPreparation},
    {"Loading Tavrel packages", "TavrelDeviceFinder", noPreparation},
    {nullptr, "TavrelFileFunctions", noPreparation},
    {nullptr, "TavrelMonochromator", noPreparation},
    {nullptr, "TavrelPhotodetector", noPreparation},
    {nullptr, "TavrelPlotWidgets", noPreparation},
    {nullptr, "TavrelWidgets", noPreparation},
    {"Loading application modules", "util", noPreparation},
    {nullptr, "models", noPreparation},
    {nullptr, "views", noPreparation},
    {nullptr, "presenters", noPreparation},
};

// With LUMIVANE_EXIT_AFTER_FIRST_PAINT set (by the start-up tests and benchmark), the program
// prints "first paint" once the main window has painted itself, the start-up device search has
// shown its result (a single instrument is connected) and the event loop has nothing left to do,
// and ends at once: the log is flushed, nothing else is waited for.
class ExitAfterFirstPaint : public QObject {
public:
    explicit ExitAfterFirstPaint(MainWindow& window) {
        window.installEventFilter(this);
        searched_ = !window.connection_presenter->searching();
        if (!searched_)
            connect(window.connection_presenter, &ToolBarPresenter::search_finished, this, [this] {
                searched_ = true;
                exitWhenIdle();
            });
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            exitWhenIdle();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void exitWhenIdle() {
        if (!painted_ || !searched_)
            return;
        // Once the paint has finished and the loop is about to wait for new events.
        QTimer::singleShot(0, qApp, [] {
            auto* dispatcher = QAbstractEventDispatcher::instance();
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, qApp, exitNow,
                             Qt::SingleShotConnection);
        });
    }

    [[noreturn]] static void exitNow() {
        std::fputs("first paint\n", stdout);
        // The process's peak resident memory so far ("VmHWM:   41234 kB"), for the benchmark.
        QFile status("/proc/self/status");
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmHWM:"))
                    std::fprintf(stdout, "peak memory: %s\n", line.mid(6).trimmed().constData());
        std::fflush(stdout);
        shutdown_logging();
        std::_Exit(0);
    }

    bool painted_ = false;
    bool searched_ = false;
};

} // namespace

std::unique_ptr<sim::InstrumentSimulator> start_simulator(SimulatedKind kind) {
    const auto instrument = kind == SimulatedKind::Spectrophotometer
                                ? sim::InstrumentKind::Spectrophotometer
                                : sim::InstrumentKind::Spectrofluorometer;
    try {
        auto simulator = sim::InstrumentSimulator::start(instrument, sim::TimingMode::Realistic);
        log_message(logger(),
                    QString("Simulated %1 on %2")
                        .arg(kind == SimulatedKind::Spectrophotometer ? "spectrophotometer"
                                                                      : "spectrofluorometer",
                             simulator->slavePath()));
        return simulator;
    } catch (const std::exception& error) {
        // The program still runs, with the instruments that are really there.
        log_warning(logger(), QString("Could not start the simulated instrument: %1")
                                  .arg(QString::fromLocal8Bit(error.what())));
        return nullptr;
    }
}

int run(const CommandLineOptions& options, int& argc, char** argv) {
    const QString path = Defaults::LOG_PATH;
    try {
        configure_logging(path, options.debug ? LogLevel::Debug : LogLevel::Info);
    } catch (const std::exception& error) {
        std::cerr << "Cannot create the log file " << path.toStdString() << ": " << error.what()
                  << std::endl;
        return 1;
    }
    // The simulated instrument's port is registered before the main window's first device search,
    // and the simulator stops when the program ends.
    const auto simulator = options.simulate ? start_simulator(*options.simulate) : nullptr;
    const int status = start_application(argc, argv);
    if (simulator)
        simulator->stop();
    shutdown_logging();
    return status;
}

int start_application(int& argc, char** argv) {
    std::set_terminate(onTerminate);
    set_unhandled_failure_handler(except_hook);
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
    registerResources();

    LumivaneApplication app(argc, argv);
    try {
        QApplication::setOrganizationName(Defaults::ORGANISATION);
        QApplication::setOrganizationDomain(Defaults::ORGANISATION_DOMAIN);
        QApplication::setApplicationName(Defaults::APP_NAME);
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        load_program_fonts();
        apply_startup_theme(app);

        log_message(logger(), "Showing splash screen");
        auto [splash, progress_bar] = create_splash_screen();
        run_loading_steps(*progress_bar);

        log_message(logger(), "Loading main window");
        log_debug(logger(), "MainWindow loaded");
        log_message(logger(), "Starting main window");

        MainWindow window;
        std::optional<ExitAfterFirstPaint> exitHook;
        if (qEnvironmentVariableIsSet("LUMIVANE_EXIT_AFTER_FIRST_PAINT"))
            exitHook.emplace(window);
        splash->finish(&window);
        QApplication::exec();
    } catch (...) {
        except_hook(std::current_exception());
        set_unhandled_failure_handler(nullptr);
        return 1;
    }
    // Failures of tasks that outlive the application object are only reported.
    set_unhandled_failure_handler(nullptr);
    return 0;
}

QString apply_startup_theme(QApplication& app) {
    const std::optional<QString> saved = WindowSettings().theme();
    if (saved == LIGHT_THEME) {
        apply_light_theme(app);
        return LIGHT_THEME;
    }
    if (saved == DARK_THEME) {
        apply_dark_theme(app);
        return DARK_THEME;
    }
    if (prefers_light_theme(QApplication::palette())) {
        apply_light_theme(app);
        return LIGHT_THEME;
    }
    apply_dark_theme(app);
    return DARK_THEME;
}

namespace {
QPixmap splash_logo() {
    // Raw pixels stored uncompressed (RawImage.h): nothing to decode at start.
    const QResource resource(resource_names::TAVREL_LOGO_TAGLINE);
    return QPixmap::fromImage(raw_image::decode(resource.uncompressedData()));
}
} // namespace

SplashScreen create_splash_screen() {
    auto splash = std::make_unique<QSplashScreen>(splash_logo());
    auto* progress_bar = new QProgressBar(splash.get());
    progress_bar->setMaximum(LOADING_STEPS);
    progress_bar->setValue(0);
    progress_bar->setFormat(QObject::tr("Loaded %v of %m modules"));
    progress_bar->setAlignment(Qt::AlignCenter);
    auto* layout = new QGridLayout(splash.get());
    layout->addWidget(progress_bar, 0, 0, Qt::AlignBottom | Qt::AlignHCenter);
    splash->show();
    return {std::move(splash), progress_bar};
}

void run_loading_steps(QProgressBar& progress_bar) {
    for (const LoadingStep& step : LOADING_STEP_TABLE) {
        if (step.group)
            log_message(logger(), step.group);
        step.prepare();
        log_debug(logger(), QString(step.name) + " loaded");
        progress_bar.setValue(progress_bar.value() + 1);
        // Lets the splash screen show the new value.
        QCoreApplication::processEvents();
    }
}

void except_hook(std::exception_ptr failure) {
    const ErrorInfo info = report_failure(failure);
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    if (QThread::currentThread() == app->thread()) {
        showErrorDialog(info);
        return;
    }
    // From another thread the dialog is posted to the GUI thread and not waited for: the GUI
    // thread may itself be waiting for this thread (the close sequence waits for the pool).
    const MarkedPost marked;
    QMetaObject::invokeMethod(
        app, [info] { showErrorDialog(info); }, Qt::QueuedConnection);
}

} // namespace startup
