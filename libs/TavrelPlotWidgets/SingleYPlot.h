#pragma once

#include "TavrelPlotWidgets/PlotAxis.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QWidget>

#include <map>

class PlotCanvas;
class PlotView;
class QCPAxis;
class QMenu;
class RateLimiter;
class ViewBorder;

struct SingleYPlotOptions {
    QString x_label{};
    QString x_unit{};
    QString y_label{};
    QString y_unit{};
    // A comma-separated family list, the preferred family first.
    QString font_family = QStringLiteral("Open Sans");
    int label_font_size = 14; // points, axis titles
    int tick_font_size = 12;  // points, tick labels
    bool enable_menu = false;
};

// A framed x-y plot: axis titles with units, tick labels, a faint grid, automatic ranging, mouse
// panning and zooming, and the data coordinates under the cursor (`coord_signal`). Curves and
// lines go on `main_view()`. Every change requests a replot; replots are coalesced to the
// screen's refresh rate, so data may change far more often than the plot is drawn.
class SingleYPlot : public QWidget {
    Q_OBJECT
public:
    explicit SingleYPlot(const SingleYPlotOptions& options = {}, QWidget* parent = nullptr);
    ~SingleYPlot() override;

    PlotView* main_view() const { return _main_view; }

    void setAxisLabel(PlotAxis axis, const QString& label, const QString& unit = QString());
    // The title as drawn, with the unit and any SI factor of the tick labels.
    QString axisTitle(PlotAxis axis) const;
    // Tick labels of the axis are divided by a power of 1000 (noted in the title) once the
    // largest magnitude in view reaches `magnitude`; below it they are plain numbers. The
    // default is 1,000,000; infinity keeps plain numbers always.
    void setSiPrefixThreshold(PlotAxis axis, double magnitude);
    // The axis holds seconds: its title is the label with the unit that suits the range in view
    // ("Time (s)", "Time (min)", "Time (h)"), its ticks are round numbers of that unit.
    void setTimeAxis(PlotAxis axis, bool time);

    void showGrid(bool x, bool y);
    bool isGridShown(Qt::Orientation orientation) const;
    void setGridOpacity(double opacity);

    // Axis lines, ticks, tick labels and titles of all four sides in one colour and pen width;
    // the grid follows the colour at its opacity.
    Q_INVOKABLE void setAxisColour(const QColor& colour, int width = 1);
    Q_INVOKABLE void setPlotBackground(const QColor& colour);
    // A frame drawn around the data area; width 0 removes it.
    Q_INVOKABLE void setViewBorder(const QColor& colour, int width = 2);

    // Turns automatic ranging of the main view's x and y axes on (or off).
    void enableAutoRange(bool enable = true);

    // Asks for a replot at the screen's next frame; many requests make one replot.
    void requestReplot();
    // Replots at once (tests, screenshots).
    void replotNow();

    // Writes the plot as an image in the format of the path's suffix: "png", "jpg" or "jpeg",
    // "pdf" or "svg" (case ignored; any other suffix is refused). `size` is in pixels; an empty
    // size means the plot's own. Returns false when the file could not be written, with the
    // reason in `error`. An SVG file replaces an earlier one only once it is completely written.
    bool saveImage(const QString& path, const QSize& size = {}, QString* error = nullptr);

    // The context menu, or none when the plot was made without one.
    QMenu* makeContextMenu(QWidget* parent);
    bool isMenuEnabled() const { return _menu_enabled; }

    // The plotting library's widget, for what this class does not cover.
    PlotCanvas* canvas() const { return _canvas; }
    QCPAxis* axis(PlotAxis axis) const;

signals:
    // Data coordinates under the cursor: [x, y]; [x, left y, right y] for a two-axis plot.
    // At most 60 per second, the newest position winning, and only while the cursor is over the
    // data area or its axes.
    void coord_signal(const QList<double>& coordinates);

protected:
    virtual QList<double> _mapCoordinates(const QPointF& pixel) const;
    virtual void _addAutoRangeActions(QMenu* menu);
    PlotView* _addView(QCPAxis* y_axis);
    void _styleTickLabels(QCPAxis* axis, const QFont& font);

    QString _font_family;
    int _label_font_size;
    int _tick_font_size;

private:
    friend class PlotView;
    friend class PlotCurve;

    struct AxisState {
        QString label;
        QString unit;
        double si_threshold = 1e6;
        bool auto_range = true;
        bool time = false;
    };

    void _prepareReplot();
    void _applyAutoRange();
    void _updateTitles();
    void _fitTickCounts();
    void _setAutoRange(QCPAxis* axis, bool enable);
    bool _isAutoRange(QCPAxis* axis) const;
    void _restack();
    quint64 _nextSequence() { return ++_sequence; }
    void _onMouseMoved(const QPointF& position);
    void _deliverCoordinates();
    void _onClicked(const QPointF& position);
    void _showContextMenu(const QPoint& position);
    void _saveImage();

    PlotCanvas* _canvas;
    PlotView* _main_view = nullptr;
    QList<PlotView*> _views;
    ViewBorder* _border;
    std::map<QCPAxis*, AxisState> _axes;
    RateLimiter* _replot_limiter;
    RateLimiter* _coord_limiter;
    QPointF _last_mouse_position;
    bool _menu_enabled;
    double _grid_opacity = 0.2;
    QColor _axis_colour;
    quint64 _sequence = 0;
};

QFont make_plot_font(const QString& families, int point_size);
