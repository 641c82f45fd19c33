/*
 * Adds a second y axis to a SingleYPlot by giving the right-hand axis a view of its own. The base
 * class builds the main view from the left-hand options; the constructor then styles the right
 * axis, ties it to dragging and zooming, and creates its view. Range control, coordinate mapping
 * and the menu each extend the main view's part with the right one.
 */
#include "TavrelPlotWidgets/DoubleYPlot.h"

#include "TavrelPlotWidgets/PlotCanvas.h"
#include "TavrelPlotWidgets/PlotView.h"

#include <QApplication>
#include <QMenu>

namespace {
SingleYPlotOptions main_options(const DoubleYPlotOptions& options) {
    return {.x_label = options.x_label,
            .x_unit = options.x_unit,
            .y_label = options.y_label_l,
            .y_unit = options.y_unit_l,
            .font_family = options.font_family,
            .label_font_size = options.label_font_size,
            .tick_font_size = options.tick_font_size,
            .enable_menu = options.enable_menu};
}
} // namespace

DoubleYPlot::DoubleYPlot(const DoubleYPlotOptions& options, QWidget* parent)
    : SingleYPlot(main_options(options), parent) {
    QCPAxis* right = axis(PlotAxis::Right);
    right->setTicks(true);
    right->setTickLabels(true);
    QFont tick_font = QApplication::font();
    tick_font.setPointSize(_tick_font_size);
    right->setTickLabelFont(tick_font);
    setAxisLabel(PlotAxis::Right, options.y_label_r, options.y_unit_r);

    // Both y axes pan and zoom with the x axis; the right one draws no grid.
    QCPAxisRect* rect = canvas()->axisRect();
    rect->setRangeDragAxes({axis(PlotAxis::Bottom)}, {axis(PlotAxis::Left), right});
    rect->setRangeZoomAxes({axis(PlotAxis::Bottom)}, {axis(PlotAxis::Left), right});

    // Must come before the next call, which already uses _right_axis.
    _right_axis = _addView(right);
    enableAutoRangeAllAxes(true);
}

QList<PlotCurve*> DoubleYPlot::listRightAxisItems() const {
    return _right_axis->curves();
}

void DoubleYPlot::enableAutoRangeAllAxes(bool enable, bool y_only) {
    _right_axis->setAutoRange(Qt::Vertical, enable);
    // With y_only the horizontal setting is left as it is, not switched off.
    main_view()->setAutoRange(y_only ? Qt::Vertical : (Qt::Horizontal | Qt::Vertical), enable);
}

QList<double> DoubleYPlot::_mapCoordinates(const QPointF& pixel) const {
    const QPointF left = main_view()->mapToData(pixel);
    const QPointF right = _right_axis->mapToData(pixel);
    // One x and two y values: both views share the x axis, so the right view's x is dropped.
    return {left.x(), left.y(), right.y()};
}

void DoubleYPlot::_addAutoRangeActions(QMenu* menu) {
    SingleYPlot::_addAutoRangeActions(menu);
    QAction* action = menu->addAction(tr("Auto-Range Right Y Axis"));
    action->setCheckable(true);
    // Set before the connection is made, so that showing the current state does not itself call
    // setAutoRange.
    action->setChecked(_right_axis->autoRange(Qt::Vertical));
    connect(action, &QAction::toggled, this,
            [this](bool checked) { _right_axis->setAutoRange(Qt::Vertical, checked); });
}
