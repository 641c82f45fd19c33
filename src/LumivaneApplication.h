#pragma once

#include <QApplication>

// The application object. A failure that escapes an event handler or a slot is handed to
// startup::except_hook, and the event loop goes on.
class LumivaneApplication : public QApplication {
    Q_OBJECT

public:
    LumivaneApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
