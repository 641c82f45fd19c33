#pragma once

#include "TavrelPlotWidgets/SingleYPlot.h"

class PlotCurve;

struct DoubleYPlotOptions {
    QString x_label{};
    QString x_unit{};
    QString y_label_l{};
    QString y_unit_l{};
    QString y_label_r{};
    QString y_unit_r{};
    QString font_family = QStringLiteral("Open Sans, Arial");
    int label_font_size = 14;
    int tick_font_size = 12;
    bool enable_menu = false;
};

// A SingleYPlot with a second, independent y axis on the right. Curves for that axis go on
// `right_axis()`, which shares the x range and the data area with the main view.
class DoubleYPlot : public SingleYPlot {
    Q_OBJECT
public:
    explicit DoubleYPlot(const DoubleYPlotOptions& options = {}, QWidget* parent = nullptr);

    PlotView* right_axis() const { return _right_axis; }
    // The curves on the right axis, in the order in which they were added (lines left out).
    QList<PlotCurve*> listRightAxisItems() const;
    // Automatic ranging of both y axes and, unless y_only, of the x axis.
    void enableAutoRangeAllAxes(bool enable, bool y_only = false);

protected:
    QList<double> _mapCoordinates(const QPointF& pixel) const override;
    void _addAutoRangeActions(QMenu* menu) override;

private:
    PlotView* _right_axis;
};
