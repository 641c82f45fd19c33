#include "views/MainView.h"

#include "ResourceNames.h"
#include "views/control_views/ControlView.h"
#include "views/measurement_views/MeasurementTab.h"

#include <QIcon>
#include <QMessageBox>
#include <QStackedWidget>

namespace {

// Where addTab puts the pages: the tab widget's own page stack. A page made there from the
// start is not moved on addTab, which would style its whole tree of widgets once more.
QWidget* pageStack(QTabWidget* tabs) {
    if (auto* stack = tabs->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly))
        return stack;
    return tabs;
}

} // namespace

MainView::MainView(QWidget* parent)
    : QTabWidget(parent), measurement_tab(new MeasurementTab(pageStack(this))),
      control_tab(new ControlArea(pageStack(this))) {
    setObjectName("main_view");
    addTab(measurement_tab, tr("Measurement"));
    addTab(control_tab, tr("Part Control"));
}

void MainView::showWarningDialog(const QString& message) {
    QMessageBox box(QMessageBox::Warning, tr("Warning"), message, QMessageBox::Ok, this);
    box.setWindowIcon(QIcon(resource_names::TAVREL_ICON));
    box.exec();
}
