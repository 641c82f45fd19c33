/*
 * Catches whatever event delivery throws, passes it to the startup hook and reports the event as
 * not handled.
 */
#include "LumivaneApplication.h"

#include "Startup.h"

LumivaneApplication::LumivaneApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool LumivaneApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        startup::except_hook(std::current_exception());
        return false;
    }
}
