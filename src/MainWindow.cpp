#include "MainWindow.h"

#include "TavrelCommon/Logging.h"
#include "util/Defaults.h"

#include <QIcon>

namespace {
Logger logger() {
    static const Logger instance = get_logger("src.MainWindow");
    return instance;
}
} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    initUI();
    showMaximized();
}

void MainWindow::initUI() {
    log_message(logger(), "Initialising UI");
    setWindowTitle(Defaults::SOFTWARE_NAME + " " + Defaults::VERSION.toString());
    setWindowIcon(QIcon(":/tavrel-icon"));
    setCentralWidget(new QWidget(this));
    setMinimumSize(1920, 1080);
}
