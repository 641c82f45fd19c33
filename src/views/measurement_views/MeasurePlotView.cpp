/*
 * Draws the measurement plot: the running curve, a reference on the right axis, and one curve for
 * each listed item. showItem ties an item to a new curve through signal connections and records
 * both in shown_; hideItem undoes this, also when the item is destroyed. A text note floats over
 * the data area and is placed again after each replot. Theme changes recolour the plot, the window
 * lines, the note and the button.
 */
#include "MeasurePlotView.h"

#include "TavrelPlotWidgets/DoubleYPlot.h"
#include "TavrelPlotWidgets/InfiniteLine.h"
#include "TavrelPlotWidgets/PlotCanvas.h"
#include "TavrelPlotWidgets/PlotCurve.h"
#include "TavrelPlotWidgets/PlotView.h"
#include "TavrelPlotWidgets/RangeLines.h"
#include "TavrelWidgets/AccessibleText.h"
#include "TavrelWidgets/IconButton.h"
#include "TavrelWidgets/IconProvider.h"
#include "TavrelWidgets/WidgetUtilities.h"
#include "views/measurement_views/ClickablePlotItem.h"

#include <QGridLayout>
#include <QLabel>

#include <qcustomplot.h>

#include <QApplication>

#include <algorithm>
#include <limits>

namespace {
// Used both in the style sheet and in the width calculation, which must agree or the text would
// wrap too early.
constexpr int NOTE_PADDING = 6; // px either side of the note's text
} // namespace

MeasurePlotBox::MeasurePlotBox(QWidget* parent)
    : PlotGroupBox({}, parent),
      main_plot(new DoubleYPlot(
          {.x_label = "Wavelength (nm)", .y_label_r = "Reference (Counts)", .enable_menu = true},
          this)),
      current_data_curve(main_plot->main_view()->addCurve()),
      reference_curve(main_plot->right_axis()->addCurve()),
      min_line(main_plot->main_view()->addInfiniteLine(Qt::Vertical, 1000, Qt::NoPen)),
      max_line(main_plot->main_view()->addInfiniteLine(Qt::Vertical, 380, Qt::NoPen)),
      rate_lines(new RangeLines(main_plot->main_view(), {tr("Window start"), tr("Window end")})),
      axis_button(new IconButton(make_icon("mdi6.axis-arrow"), 40, this)),
      waiting_note(new QLabel(main_plot->canvas())) {
    main_plot->setAccessibleName(tr("Measurement plot"));
    main_plot->setSiPrefixThreshold(PlotAxis::Left, 1e6);
    main_plot->setSiPrefixThreshold(PlotAxis::Right, 1e6);
    current_data_curve->setZValue(100);
    reference_curve->setZValue(99);
    set_hover_tips(tr("Reset the axes to show all data"), axis_button);
    axis_button->setAccessibleName(tr("Reset the axes to show all data"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(main_plot, 0, 0);
    // The button shares the plot's grid cell and so lies over its bottom left corner.
    layout->addWidget(axis_button, 0, 0, Qt::AlignBottom | Qt::AlignLeft);
    addPlotWidgets(main_plot);
    setPlotColours("dark");
    _colourRateLines("dark");
    _colourNote("dark");
    waiting_note->setAccessibleDescription(tr("Plot note"));
    waiting_note->setWordWrap(true); // one line where the plot is wide enough
    waiting_note->hide();
    connect(axis_button, &IconButton::clicked, this, &MeasurePlotBox::resetAxes);
    // The data area can move or change size with a replot, for example when tick labels grow
    // wider, so the note is placed again afterwards.
    connect(main_plot->canvas(), &QCustomPlot::afterReplot, this, &MeasurePlotBox::_placeNote);
}

void MeasurePlotBox::setWaitingNote(const QString& text) {
    waiting_note->setText(text);
    show_accessible_text(waiting_note, text);
    // Visibility is set before placing, because _placeNote returns at once for a hidden note.
    waiting_note->setVisible(!text.isEmpty());
    _placeNote();
}

void MeasurePlotBox::_placeNote() {
    // isHidden() tells whether the note itself was hidden, so a note set before the window is
    // shown still gets its place.
    if (waiting_note->isHidden())
        return;
    constexpr int MARGIN = 8;
    const QRect area = main_plot->axis(PlotAxis::Bottom)->axisRect()->rect();
    // One line where the data area is wide enough, wrapped where it is not.
    const int room = std::max(0, area.width() - 2 * MARGIN);
    // For a text of 200 px and no contents margins, the line needs 200 + 12 + 2 = 214. An area 500
    // wide leaves room for 484, so the note is 214 wide; an area 150 wide leaves 134, and the text
    // wraps.
    const int line = waiting_note->fontMetrics().horizontalAdvance(waiting_note->text()) +
                     waiting_note->contentsMargins().left() +
                     waiting_note->contentsMargins().right() + 2 * NOTE_PADDING + 2;
    const int width = std::min(line, room);
    waiting_note->resize(width, waiting_note->heightForWidth(width));
    // The note is a child of the canvas, so the axis rectangle's pixel coordinates apply to it
    // directly.
    waiting_note->move(area.left() + MARGIN, area.top() + MARGIN);
    waiting_note->raise();
}

void MeasurePlotBox::_colourNote(const QString& theme) {
    // The plot's own background, nearly opaque, so that a curve under the note cannot blur it.
    const QPalette palette = QApplication::palette();
    const bool dark = theme == "dark";
    QColor background = palette.color(dark ? QPalette::Dark : QPalette::Light);
    background.setAlpha(220);
    const QColor text = palette.color(dark ? QPalette::BrightText : QPalette::Shadow);
    // The background is written as #AARRGGBB because the plain colour name would drop the alpha
    // set above.
    waiting_note->setStyleSheet(QString("QLabel { color: %1; background: %2; padding: 2px %3px; }")
                                    .arg(text.name(), background.name(QColor::HexArgb))
                                    .arg(NOTE_PADDING));
}

void MeasurePlotBox::resetAxes() {
    main_plot->enableAutoRangeAllAxes(true);
}

// The note's colours are read from the application palette during this call, so the palette must
// already be the new theme's.
void MeasurePlotBox::updateTheme(const QString& theme) {
    axis_button->setIcon(make_icon("mdi6.axis-arrow", default_icon_colour()));
    setPlotColours(theme);
    _colourRateLines(theme);
    _colourNote(theme);
}

void MeasurePlotBox::_colourRateLines(const QString& theme) {
    // Amber stands apart from the spectrum colours on either background.
    const QColor line = theme == "light" ? QColor("#B35C00") : QColor("#F2A900");
    QColor fill = line;
    // An alpha of 40 out of 255, about 16 percent, lets the curves show through the window.
    fill.setAlpha(40);
    rate_lines->setColours(line, fill);
}

// A null item or one already shown is ignored, so asking for the other axis has no effect until
// hideItem has been called.
void MeasurePlotBox::showItem(ClickablePlotItem* item, bool right_axis) {
    if (!item || shown_.contains(item))
        return;
    PlotView* view = right_axis ? main_plot->right_axis() : main_plot->main_view();
    PlotCurve* curve = view->addCurve(item->pen(), QString::number(item->name()));
    curve->setData(item->xData(), item->yData());
    curve->setVisible(item->isVisible());
    curve->setClickable(true);
    Shown shown{item, curve, {}};
    // The handles are kept so that hideItem can cut these links. Changes flow from item to curve,
    // clicks flow back from curve to item, and the item's destruction removes its curve.
    shown.connections << connect(item, &ClickablePlotItem::data_changed, curve,
                                 [item, curve] { curve->setData(item->xData(), item->yData()); })
                      << connect(item, &ClickablePlotItem::pen_changed, curve,
                                 [item, curve] { curve->setPen(item->pen()); })
                      << connect(item, &ClickablePlotItem::visibility_changed, curve,
                                 &PlotCurve::setVisible)
                      << connect(curve, &PlotCurve::clicked, item, &ClickablePlotItem::click)
                      << connect(item, &QObject::destroyed, this, [this, item] { hideItem(item); });
    shown_.insert(item, shown);
}

// This also runs from the item's destroyed signal, when the ClickablePlotItem part is already
// gone, so the pointer may serve only as a key here and must not be dereferenced.
void MeasurePlotBox::hideItem(ClickablePlotItem* item) {
    const auto found = shown_.find(item);
    if (found == shown_.end())
        return;
    for (const QMetaObject::Connection& connection : found->connections)
        disconnect(connection);
    // The curve pointer is copied out first, since erasing the entry invalidates the iterator.
    PlotCurve* curve = found->curve;
    shown_.erase(found);
    // The entry does not record which axis the curve is on, so the main view is tried first and
    // the right axis if that did not remove it.
    if (!main_plot->main_view()->removeCurve(curve))
        main_plot->right_axis()->removeCurve(curve);
}

bool MeasurePlotBox::isShown(const ClickablePlotItem* item) const {
    return shown_.contains(item);
}

PlotCurve* MeasurePlotBox::curveOf(const ClickablePlotItem* item) const {
    const auto found = shown_.find(item);
    return found == shown_.end() ? nullptr : found->curve;
}

// Lists the curves of shown items only; the running curve and the reference curve are never
// entered in shown_.
QList<PlotCurve*> MeasurePlotBox::itemCurves() const {
    QList<PlotCurve*> curves;
    for (const Shown& shown : shown_)
        curves << shown.curve;
    return curves;
}
