/*
 * Lays out the measurement page and hands out the measurement bars, which are made on demand. Each
 * lookup of a bar ends in measurementBarOf, which finds the type in the table of kinds and has
 * _buildBar make the bar on first use. A new bar fills its reference box from the reference
 * source, while referenceBarsOf names the bars that exist already. Whoever lists a new reference
 * therefore updates just those, and the source must be set before the first bar that needs it. The
 * two message boxes block until they are answered.
 */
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

// The plot and the sidebar are made in the page they stay in: moving a widget styles its whole
// tree again.
MeasurementTab::MeasurementTab(QWidget* parent)
    : QMainWindow(parent), periodic_bar(new PeriodicMeasureToolBar(this)),
      auto_save_bar(new AutoSaveBar(this)), options_bar(new OptionsToolBar(this)) {
    // A QMainWindow is a separate window by default, even with a parent. This makes it a page that
    // can be embedded.
    setWindowFlags(Qt::Widget);
    setAccessibleName(tr("Measurement"));
    addToolBar(Qt::TopToolBarArea, options_bar);
    // Slot i belongs to row i of the table of kinds, which measurementBarOf relies on.
    measurement_bars_.resize(measurement_kinds().size(), nullptr);
    // The casts give both pointers one type, without which the list in braces could not be
    // deduced.
    for (QToolBar* bar :
         {static_cast<QToolBar*>(periodic_bar), static_cast<QToolBar*>(auto_save_bar)}) {
        addToolBar(Qt::LeftToolBarArea, bar);
        bar->hide();
    }

    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    plot_view = new MeasurePlotBox(central);
    grid->addWidget(plot_view, 0, 0);
    // The longest texts the values usually show: wavelengths to one decimal, measured values
    // and counts of five digits or more in exponent form (MeasurementPresenter::_formatValue).
    auto* values = new CursorReadout(central);
    wavelength_label = new QLabel(tr("Wavelength (nm): "), values);
    wavelength_value = new QLabel("-", values);
    measured_label = new QLabel(measurement_kinds().first().text + ": ", values);
    measured_value = new QLabel("-", values);
    count_label = new QLabel(tr("Reference: "), values);
    count_value = new QLabel("-", values);
    values->addPair(wavelength_label, wavelength_value, QStringLiteral("-8888.8"));
    values->addPair(measured_label, measured_value, QStringLiteral("-8.888e+88"));
    values->addPair(count_label, count_value, QStringLiteral("-8.888e+88"));
    // Under the plot rather than over it: a narrow window stacks the pairs, which would then
    // run into the x axis's title.
    grid->addWidget(values, 1, 0, Qt::AlignTop | Qt::AlignRight);
    list_view = new MeasurementListSideBar(central);
    // The sidebar spans both rows, so the cursor values take their height from the plot alone.
    grid->addWidget(list_view, 0, 1, 2, 1);
    // Spare space goes to the plot's cell, and the other row and column stay at the size they ask
    // for.
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    setCentralWidget(central);
}

namespace {

// Whether the bar of `bar_type` lists references of `reference_type`: its own type's, and a
// trace's bar those of the quantity it follows.
bool listsReferencesOf(const QString& bar_type, const QString& reference_type) {
    if (bar_type == reference_type)
        return true;
    // Either lookup can come back empty for an unknown text, which then counts as no match.
    const std::optional<MeasurementKind> kind = kind_from_text(reference_type);
    const MeasurementKindInfo* info = find_kind(bar_type);
    return kind && info && info->follows == kind;
}

} // namespace

MeasurementToolBar* MeasurementTab::getMeasurementBar(const QString& type) {
    // A known type's bar is built if need be, so the exception is left for texts that no kind
    // carries.
    if (MeasurementToolBar* bar = measurementBarOf(type))
        return bar;
    throw ValueError(QString("Unknown measurement type: %1").arg(type));
}

MeasurementToolBar* MeasurementTab::getMeasurementBar(MeasurementKind kind) {
    // Going through the text makes both overloads return the very same bar.
    return getMeasurementBar(kind_info(kind).text);
}

MeasurementToolBar* MeasurementTab::measurementBarOf(const QString& type) {
    const QList<MeasurementKindInfo>& kinds = measurement_kinds();
    for (qsizetype i = 0; i < kinds.size(); ++i)
        if (kinds[i].text == type) {
            // Built once and then kept, so later calls find the bar with the values the user left
            // in it.
            if (!measurement_bars_[i])
                measurement_bars_[i] = _buildBar(kinds[i]);
            return measurement_bars_[i];
        }
    return nullptr;
}

MeasurementToolBar* MeasurementTab::_buildBar(const MeasurementKindInfo& kind) {
    auto* bar = new MeasurementToolBar(kind.text, this);
    // Asking for a bar does not make it appear; showing it is left to the caller.
    bar->hide();
    // Above the periodic and auto-save bars, wherever the user has moved those.
    insertToolBar(periodic_bar, bar);
    // Without a source the bar starts with its fixed reference entries alone.
    if (reference_source_)
        for (const SpectrumPtr& reference : reference_source_())
            if (listsReferencesOf(kind.text, reference->measurement_type))
                bar->addReference(reference);
    return bar;
}

// Bars built before this call are not filled again.
void MeasurementTab::setReferenceSource(std::function<QList<SpectrumPtr>()> source) {
    reference_source_ = std::move(source);
}

QList<MeasurementToolBar*> MeasurementTab::referenceBarsOf(const QString& type) const {
    QList<MeasurementToolBar*> bars;
    for (MeasurementToolBar* bar : measurement_bars_)
        if (bar && listsReferencesOf(bar->measurement_type, type))
            bars.append(bar);
    return bars;
}

bool MeasurementTab::showMeasurementWarning(const QString& message, bool paused) {
    const QMessageBox::StandardButtons buttons =
        paused ? QMessageBox::Yes | QMessageBox::No : QMessageBox::StandardButtons(QMessageBox::Ok);
    // The box stands first in the condition so that it is shown in either case. With `paused`
    // first, a false value would skip it. A plain warning offers just OK and so returns false.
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
    // Escape and closing the box then lead to Later, so that dismissing the question discards
    // nothing.
    box.setEscapeButton(later);
    box.exec();
    // Whatever is neither of the first two buttons falls through to Later.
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
