// Runs the application class with a slot that throws, answers the error dialog, and shows that
// the event loop goes on. Usage: probe_failing_slot <log file>
#include "LumivaneApplication.h"
#include "TavrelCommon/Errors.h"
#include "TavrelCommon/Logging.h"
#include "TavrelWidgets/ErrorDialog.h"

#include <QTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    configure_logging(QString::fromLocal8Bit(argv[1]), LogLevel::Info);
    LumivaneApplication app(argc, argv);
    QWidget window;
    window.show();

    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<ErrorDialog*>(QApplication::activeModalWidget())) {
            std::printf("dialog: %s\n", qPrintable(dialog->windowTitle()));
            dialog->accept();
            QTimer::singleShot(0, &window, [&] {
                std::printf("loop goes on, window visible: %d\n", int(window.isVisible()));
                QCoreApplication::exit(0);
            });
        }
    });
    closer.start(10);
    QTimer::singleShot(0, &window, [] { throw ValueError("boom in a slot"); });
    // Bounded: a program that never shows the dialog ends with status 3.
    QTimer::singleShot(30000, &app, [] { QCoreApplication::exit(3); });
    const int status = QApplication::exec();
    shutdown_logging();
    return status;
}
