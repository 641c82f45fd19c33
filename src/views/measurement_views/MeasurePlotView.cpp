#include "MeasurePlotView.h"

#include "TavrelPlotWidgets/DoubleYPlot.h"
#include "TavrelPlotWidgets/InfiniteLine.h"
#include "TavrelPlotWidgets/PlotCurve.h"
#include "TavrelPlotWidgets/PlotView.h"
#include "TavrelPlotWidgets/RangeLines.h"
#include "TavrelWidgets/IconButton.h"
#include "TavrelWidgets/IconProvider.h"
#include "TavrelWidgets/WidgetUtilities.h"
#include "views/measurement_views/ClickablePlotItem.h"

#include <QGridLayout>

#include <limits>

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
      axis_button(new IconButton(make_icon("mdi6.axis-arrow"), 40, this)) {
    main_plot->setAccessibleName(tr("Measurement plot"));
    main_plot->setSiPrefixThreshold(PlotAxis::Left, 1e6);
    main_plot->setSiPrefixThreshold(PlotAxis::Right, 1e6);
    current_data_curve->setZValue(100);
    reference_curve->setZValue(99);
    set_hover_tips(tr("Reset the axes to show all data"), axis_button);
    axis_button->setAccessibleName(tr("Reset the axes to show all data"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(main_plot, 0, 0);
    layout->addWidget(axis_button, 0, 0, Qt::AlignBottom | Qt::AlignLeft);
    addPlotWidgets(main_plot);
    setPlotColours("dark");
    _colourRateLines("dark");
    connect(axis_button, &IconButton::clicked, this, &MeasurePlotBox::resetAxes);
}

void MeasurePlotBox::resetAxes() {
    main_plot->enableAutoRangeAllAxes(true);
}

void MeasurePlotBox::updateTheme(const QString& theme) {
    axis_button->setIcon(make_icon("mdi6.axis-arrow", default_icon_colour()));
    setPlotColours(theme);
    _colourRateLines(theme);
}

void MeasurePlotBox::_colourRateLines(const QString& theme) {
    // Amber stands apart from the spectrum colours on either background.
    const QColor line = theme == "light" ? QColor("#B35C00") : QColor("#F2A900");
    QColor fill = line;
    fill.setAlpha(40);
    rate_lines->setColours(line, fill);
}

void MeasurePlotBox::showItem(ClickablePlotItem* item, bool right_axis) {
    if (!item || shown_.contains(item))
        return;
    PlotView* view = right_axis ? main_plot->right_axis() : main_plot->main_view();
    PlotCurve* curve = view->addCurve(item->pen(), QString::number(item->name()));
    curve->setData(item->xData(), item->yData());
    curve->setVisible(item->isVisible());
    curve->setClickable(true);
    Shown shown{item, curve, {}};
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

void MeasurePlotBox::hideItem(ClickablePlotItem* item) {
    const auto found = shown_.find(item);
    if (found == shown_.end())
        return;
    for (const QMetaObject::Connection& connection : found->connections)
        disconnect(connection);
    PlotCurve* curve = found->curve;
    shown_.erase(found);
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

QList<PlotCurve*> MeasurePlotBox::itemCurves() const {
    QList<PlotCurve*> curves;
    for (const Shown& shown : shown_)
        curves << shown.curve;
    return curves;
}
