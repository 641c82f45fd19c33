#include "views/MainView.h"

#include "ResourceNames.h"
#include "views/control_views/ControlView.h"
#include "views/measurement_views/MeasurementTab.h"

#include <QIcon>
#include <QMessageBox>

namespace mainview {

CentralWidget::CentralWidget(QWidget* parent)
    : QTabWidget(parent), measurement_tab(new MeasurementTab(this)),
      control_tab(new ControlArea(this)) {
    setObjectName("main_view");
    addTab(measurement_tab, tr("Measurement"));
    addTab(control_tab, tr("Part Control"));
}

void CentralWidget::showWarningDialog(const QString& message) {
    QMessageBox box(QMessageBox::Warning, tr("Warning"), message, QMessageBox::Ok, this);
    box.setWindowIcon(QIcon(resource_names::TAVREL_ICON));
    box.exec();
}

} // namespace mainview
