#pragma once

#include "TavrelWidgets/PlotGroupBox.h"

#include <QHash>
#include <QPointer>

class ClickablePlotItem;
class DoubleYPlot;
class IconButton;
class InfiniteLine;
class PlotCurve;
class QLabel;
class RangeLines;

// The measurement plot: a two-axis plot (measured quantity on the left, raw counts on the right),
// the two live curves of a running scan, two invisible lines that keep the x range over
// everything shown, a button that resets the axes, and a one-line note in the data area's
// top-left corner (hidden while it has nothing to say).
//
// The curves of finished spectra are drawn for their plot items: showItem makes a curve for an
// item and keeps it in step with the item's data, pen and visibility; a click on the curve is
// handed back to the item (ClickablePlotItem::click).
class MeasurePlotBox : public PlotGroupBox {
    Q_OBJECT

public:
    explicit MeasurePlotBox(QWidget* parent = nullptr);

    void resetAxes();
    void updateTheme(const QString& theme);

    // Draws the item on the right (counts) or the left axis; an item already shown stays where
    // it is.
    void showItem(ClickablePlotItem* item, bool right_axis);
    // Takes the item's curve off the plot, if it has one.
    void hideItem(ClickablePlotItem* item);
    bool isShown(const ClickablePlotItem* item) const;
    // The curve drawn for the item, or null.
    PlotCurve* curveOf(const ClickablePlotItem* item) const;
    // The curves of shown items, on either axis.
    QList<PlotCurve*> itemCurves() const;
    // The note on the plot (also its accessible text); empty hides it.
    void setWaitingNote(const QString& text);

    DoubleYPlot* main_plot;
    PlotCurve* current_data_curve;
    PlotCurve* reference_curve;
    InfiniteLine* min_line;
    InfiniteLine* max_line;
    // The chosen rate window of a time trace; hidden otherwise.
    RangeLines* rate_lines;
    IconButton* axis_button;
    QLabel* waiting_note;

private:
    void _colourRateLines(const QString& theme);
    void _colourNote(const QString& theme);
    // Keeps the note inside the data area, which moves as the axes' labels change.
    void _placeNote();

    struct Shown {
        QPointer<ClickablePlotItem> item;
        PlotCurve* curve;
        QList<QMetaObject::Connection> connections;
    };
    QHash<const ClickablePlotItem*, Shown> shown_;
};
