/*
 * Holds the measurement and control tabs, puts off building the control panels until their tab is
 * selected, and shows modal warnings.
 */
#include "views/MainView.h"

#include "ResourceNames.h"
#include "TavrelWidgets/WidgetUtilities.h"
#include "views/control_views/ControlView.h"
#include "views/measurement_views/MeasurementTab.h"

#include <QIcon>
#include <QMessageBox>

MainView::MainView(QWidget* parent)
    : QTabWidget(parent), measurement_tab(new MeasurementTab(tab_page_parent(this))),
      control_tab(new ControlArea(tab_page_parent(this), ControlArea::Contents::OnRequest)) {
    setObjectName("main_view");
    // The first tab added becomes the current one. Both are added before currentChanged is
    // connected, so filling the widget does not reach _buildShownTab().
    addTab(measurement_tab, tr("Measurement"));
    addTab(control_tab, tr("Part Control"));
    // The control tab is hidden at start: its panels are built the first time it is shown.
    connect(this, &QTabWidget::currentChanged, this, &MainView::_buildShownTab);
}

void MainView::_buildShownTab() {
    // Runs at each switch to this tab, so build() has to accept repeated calls.
    if (currentWidget() == control_tab)
        control_tab->build();
}

void MainView::showWarningDialog(const QString& message) {
    QMessageBox box(QMessageBox::Warning, tr("Warning"), message, QMessageBox::Ok, this);
    box.setWindowIcon(QIcon(resource_names::TAVREL_ICON));
    box.exec();
}
