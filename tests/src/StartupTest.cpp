/*
 * Checks what happens before the main window appears and what becomes of errors that nothing else
 * catches. The theme comes from the saved setting or else the desktop palette and is applied to
 * the application, where the window finds it; the splash screen counts the loading steps; the
 * exception hook logs a report and shows it in a dialog. The tests share one application, its
 * settings and its logging, so they put back the palette, style sheet or handler they change. The
 * dialogs are modal, so a repeating timer reads and closes them from within their own event loop.
 */
#include "Startup.h"

#include "MainWindow.h"

#include "TavrelCommon/Errors.h"
#include "TavrelCommon/Logging.h"
#include "TavrelWidgets/ErrorDialog.h"
#include "TavrelWidgets/Themes.h"
#include "models/settings/SettingsStore.h"
#include "models/settings/WindowSettings.h"
#include "support/TestSupport.h"
#include "util/Defaults.h"
#include "util/TaskPool.h"
#include "util/ThreadWorker.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QProgressBar>
#include <QSplashScreen>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

TEST(StartupTheme, FollowsTheLightnessOfTheDesktopPaletteOnAFirstStart) {
    auto& app = *qApp;
    // Cleared once and not for each case: choosing a theme from the desktop must not save it, or
    // the second case would get the first one's theme.
    open_settings().clear(); // no saved theme
    const QPalette desktop = QApplication::palette();
    // Sets only the two colours whose lightness is compared; the rest of the palette plays no
    // part.
    auto scheme = [](const char* text, const char* window) {
        QPalette palette;
        palette.setColor(QPalette::WindowText, QColor(text));
        palette.setColor(QPalette::Window, QColor(window));
        return palette;
    };
    struct Case {
        QPalette palette;
        QString theme;
    };
    // The theme is light only if the window is lighter than its text. Pure red and pure green both
    // have an HSL lightness of half the range, so the last row is a tie, and a tie gives dark.
    const Case cases[] = {
        {scheme("#101010", "#f0f0f0"), LIGHT_THEME}, // dark text on a light window
        {scheme("#f0f0f0", "#202020"), DARK_THEME},  // light text on a dark window
        {scheme("#ff0000", "#00ff00"), DARK_THEME},  // equal lightness
    };
    for (const Case& c : cases) {
        // Applying a theme replaces the application palette, so each case has to set its desktop
        // again.
        QApplication::setPalette(c.palette);
        EXPECT_EQ(startup::apply_startup_theme(app), c.theme);
        const QPalette expected = c.theme == LIGHT_THEME ? light_palette() : dark_palette();
        EXPECT_EQ(QApplication::palette().color(QPalette::Window),
                  expected.color(QPalette::Window));
    }
    app.setStyleSheet({});
    QApplication::setPalette(desktop);
}

TEST(StartupTheme, TheSavedThemeIsAppliedOnceBeforeTheWindowIsBuilt) {
    auto& app = *qApp;
    const QPalette desktop = QApplication::palette();
    struct Case {
        QPalette desktop;
        QString saved;
    };
    // The saved theme wins over the desktop's, whichever way round they are.
    const Case cases[] = {{dark_palette(), LIGHT_THEME}, {light_palette(), DARK_THEME}};
    for (const Case& c : cases) {
        // Removes the theme saved by the previous case before the new one is stored.
        open_settings().clear();
        WindowSettings().setTheme(c.saved);
        QApplication::setPalette(c.desktop);
        EXPECT_EQ(startup::apply_startup_theme(app), c.saved);
        EXPECT_TRUE(theme_is_applied(app, c.saved));
        // The key identifies the palette's data, so setting an equal but newly built palette would
        // change it. It is taken before the window exists, to be compared once the window has been
        // built.
        const qint64 styled = QApplication::palette().cacheKey();
        const QString sheet = app.styleSheet();
        {
            MainWindow window;
            EXPECT_EQ(window.theme(), c.saved);
            // Not restyled a second time: the palette the start applied is still the same one.
            EXPECT_EQ(QApplication::palette().cacheKey(), styled);
            EXPECT_EQ(app.styleSheet(), sheet);
        }
    }
    open_settings().clear();
    app.setStyleSheet({});
    QApplication::setPalette(desktop);
}

TEST(SplashScreen, BarCountsTheLoadingStepsOnTheLogo) {
    auto [splash, bar] = startup::create_splash_screen();
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->pixmap().size(), QSize(630, 387));
    ASSERT_TRUE(bar);
    // A loading step added or removed changes the 21 here and in the last check.
    EXPECT_EQ(bar->text(), "Loaded 0 of 21 modules");
    auto* layout = qobject_cast<QGridLayout*>(splash->layout());
    ASSERT_TRUE(layout);
    // The bar lies in the first cell of a grid laid over the picture and is held to the bottom
    // centre by its alignment.
    EXPECT_EQ(layout->itemAtPosition(0, 0)->widget(), bar);
    EXPECT_EQ(layout->itemAtPosition(0, 0)->alignment(), Qt::AlignBottom | Qt::AlignHCenter);

    // Returns when all steps are done, so the text can be checked at once.
    startup::run_loading_steps(*bar);
    EXPECT_EQ(bar->text(), "Loaded 21 of 21 modules");
}

TEST(ExceptHook, LogsTheReportAtRootAndShowsTheErrorDialog) {
    const QString path = test_support::temporaryFolder() + "/hook.log";
    configure_logging(path, LogLevel::Info);

    QString title, text, details;
    QTimer closer;
    // The first ticks may come before the dialog is open; the cast then gives null and the timer
    // tries again.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<ErrorDialog*>(QApplication::activeModalWidget())) {
            title = dialog->windowTitle();
            text = dialog->text();
            details = dialog->detailedText();
            dialog->accept();
        }
    });
    // Started before the hook is called, because the hook does not return until its dialog is
    // closed.
    closer.start(20);
    try {
        try {
            throw SerialPortError("write failed");
        } catch (...) {
            // Wraps the serial error as the cause of the connection error. The report names the
            // cause first and the outer error last, which the endsWith checks rely on.
            std::throw_with_nested(ConnectionError("link lost"));
        }
    } catch (...) {
        startup::except_hook(std::current_exception());
    }
    shutdown_logging();

    EXPECT_EQ(title, "Tavrel Lumivane Error");
    // The text names the default log path, even though this test logs to a file of its own.
    EXPECT_EQ(text, "Tavrel Lumivane has encountered an unexpected error.\nIt has been logged in " +
                        Defaults::LOG_PATH);
    EXPECT_TRUE(details.contains("SerialPortError: write failed"));
    EXPECT_TRUE(details.trimmed().endsWith("ConnectionError: link lost"));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(log.contains(" - root - ERROR - Traceback")) << log.toStdString();
    EXPECT_TRUE(log.contains("SerialPortError: write failed\n"));
    EXPECT_TRUE(log.endsWith("ConnectionError: link lost\n"));
}

TEST(ExceptHook, AFailureOnAPoolThreadReachesTheErrorDialogOnTheGuiThread) {
    const QString path = test_support::temporaryFolder() + "/pool.log";
    configure_logging(path, LogLevel::Info);
    // Set before the task starts, so that the failure finds it on the pool thread; it is reset
    // once the dialog has been seen.
    set_unhandled_failure_handler(startup::except_hook);

    // A receiver called on the pool thread fails after the task's own handling is over.
    auto* worker = new Worker([] { return 1; });
    // The direct connection runs the receiver on the thread that emits, the pool's. The default
    // kind would queue it to the GUI thread, where the signals object lives, and the failure would
    // arise there.
    QObject::connect(
        worker->worker_signals.get(), &WorkerSignals::result, worker->worker_signals.get(),
        [](const QVariant&) { throw ValueError("boom on a pool thread"); }, Qt::DirectConnection);
    bool finished = false;
    // Lives on the GUI thread, so the slot is queued and the flag is written there once events
    // run. It also shows that the finished signal still comes after a receiver has thrown.
    QObject receiver;
    QObject::connect(worker->worker_signals.get(), &WorkerSignals::finished, &receiver,
                     [&] { finished = true; });
    QThreadPool pool;
    pool.start(worker);
    // The close sequence waits for the pool on the GUI thread: the failure must not hold it up.
    EXPECT_TRUE(pool.waitForDone(10000));

    QString details;
    bool onGuiThread = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<ErrorDialog*>(QApplication::activeModalWidget())) {
            details = dialog->detailedText();
            onGuiThread = dialog->thread() == QThread::currentThread() &&
                          QThread::currentThread() == qApp->thread();
            dialog->accept();
        }
    });
    // Starting this late is enough: no events have run since the failure, so the dialog cannot
    // have opened yet.
    closer.start(20);
    EXPECT_TRUE(test_support::waitUntil([&] { return !details.isEmpty() && finished; }));
    set_unhandled_failure_handler(nullptr);
    shutdown_logging();

    EXPECT_TRUE(onGuiThread);
    EXPECT_TRUE(details.trimmed().endsWith("ValueError: boom on a pool thread"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(log.contains(" - root - ERROR - ")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("ValueError: boom on a pool thread\n"));
}
