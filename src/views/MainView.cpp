#include "views/MainView.h"

#include "ResourceNames.h"
#include "TavrelWidgets/WidgetUtilities.h"
#include "views/control_views/ControlView.h"
#include "views/measurement_views/MeasurementTab.h"

#include <QIcon>
#include <QMessageBox>

MainView::MainView(QWidget* parent)
    : QTabWidget(parent), measurement_tab(new MeasurementTab(tab_page_parent(this))),
      control_tab(new ControlArea(tab_page_parent(this))) {
    setObjectName("main_view");
    addTab(measurement_tab, tr("Measurement"));
    addTab(control_tab, tr("Part Control"));
}

void MainView::showWarningDialog(const QString& message) {
    QMessageBox box(QMessageBox::Warning, tr("Warning"), message, QMessageBox::Ok, this);
    box.setWindowIcon(QIcon(resource_names::TAVREL_ICON));
    box.exec();
}
