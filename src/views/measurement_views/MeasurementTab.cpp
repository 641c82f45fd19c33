#include "MeasurementTab.h"

#include "CursorReadout.h"
#include "MeasurePlotView.h"
#include "MeasurementListView.h"
#include "MeasurementToolBars.h"
#include "TavrelCommon/Errors.h"
#include "models/MeasurementKind.h"

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

MeasurementTab::MeasurementTab(QWidget* parent)
    : QMainWindow(parent), periodic_bar(new PeriodicMeasureToolBar(this)),
      auto_save_bar(new AutoSaveBar(this)), options_bar(new OptionsToolBar(this)),
      plot_view(new MeasurePlotBox(this)), list_view(new MeasurementListSideBar(this)),
      wavelength_label(new QLabel(tr("Wavelength (nm): "), this)),
      wavelength_value(new QLabel("-", this)),
      measured_label(new QLabel(measurement_kinds().first().text + ": ", this)),
      measured_value(new QLabel("-", this)), count_label(new QLabel(tr("Reference: "), this)),
      count_value(new QLabel("-", this)) {
    setWindowFlags(Qt::Widget);
    setAccessibleName(tr("Measurement"));
    addToolBar(Qt::TopToolBarArea, options_bar);
    QList<QToolBar*> bars;
    for (const MeasurementKindInfo& kind : measurement_kinds()) {
        measurement_bars_ << new MeasurementToolBar(kind.text, this);
        bars << measurement_bars_.last();
    }
    bars << periodic_bar << auto_save_bar;
    for (QToolBar* bar : bars) {
        addToolBar(Qt::LeftToolBarArea, bar);
        bar->hide();
    }

    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    grid->addWidget(plot_view, 0, 0);
    // The longest texts the values usually show: wavelengths to one decimal, measured values
    // and counts of five digits or more in exponent form (MeasurementPresenter::_formatValue).
    auto* values = new CursorReadout(central);
    values->addPair(wavelength_label, wavelength_value, QStringLiteral("-8888.8"));
    values->addPair(measured_label, measured_value, QStringLiteral("-8.888e+88"));
    values->addPair(count_label, count_value, QStringLiteral("-8.888e+88"));
    // Under the plot rather than over it: a narrow window stacks the pairs, which would then
    // run into the x axis's title.
    grid->addWidget(values, 1, 0, Qt::AlignTop | Qt::AlignRight);
    grid->addWidget(list_view, 0, 1, 2, 1);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    setCentralWidget(central);
}

MeasurementToolBar* MeasurementTab::getMeasurementBar(const QString& type) const {
    for (MeasurementToolBar* bar : measurement_bars_)
        if (bar->measurement_type == type)
            return bar;
    throw ValueError(QString("Unknown measurement type: %1").arg(type));
}

MeasurementToolBar* MeasurementTab::getMeasurementBar(MeasurementKind kind) const {
    return getMeasurementBar(kind_info(kind).text);
}

MeasurementToolBar* MeasurementTab::measurementBarOf(const QString& type) const {
    for (MeasurementToolBar* bar : measurement_bars_)
        if (bar->measurement_type == type)
            return bar;
    return nullptr;
}

QList<MeasurementToolBar*> MeasurementTab::referenceBarsOf(const QString& type) const {
    const std::optional<MeasurementKind> kind = kind_from_text(type);
    QList<MeasurementToolBar*> bars;
    for (MeasurementToolBar* bar : measurement_bars_) {
        const MeasurementKindInfo* info = find_kind(bar->measurement_type);
        if (bar->measurement_type == type || (kind && info && info->follows == kind))
            bars.append(bar);
    }
    return bars;
}

bool MeasurementTab::showMeasurementWarning(const QString& message, bool paused) {
    const QMessageBox::StandardButtons buttons =
        paused ? QMessageBox::Yes | QMessageBox::No : QMessageBox::StandardButtons(QMessageBox::Ok);
    return QMessageBox::warning(this, tr("Measurement Warning"), message, buttons) ==
               QMessageBox::Yes &&
           paused;
}

MeasurementTab::RecoveryChoice MeasurementTab::askRecovery(const QString& message) {
    QMessageBox box(QMessageBox::Question, tr("Recover Measurements?"), message,
                    QMessageBox::NoButton, this);
    QPushButton* recover = box.addButton(tr("Recover"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(tr("Discard"), QMessageBox::DestructiveRole);
    QPushButton* later = box.addButton(tr("Ask Later"), QMessageBox::RejectRole);
    box.setDefaultButton(recover);
    box.setEscapeButton(later);
    box.exec();
    if (box.clickedButton() == recover)
        return RecoveryChoice::Recover;
    if (box.clickedButton() == discard)
        return RecoveryChoice::Discard;
    return RecoveryChoice::Later;
}

void MeasurementTab::updateTheme(const QString& theme) {
    list_view->updateTheme();
    plot_view->updateTheme(theme);
}
