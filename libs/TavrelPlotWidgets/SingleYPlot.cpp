/*
 * Draws curves on a QCustomPlot canvas and keeps its axes ranged, scaled and titled. Setters store
 * their state in _axes or on the canvas and ask a rate limiter for a replot. Before the canvas
 * draws, _prepareReplot brings curves, ranges, titles and tick counts up to date, so what depends
 * on the range is worked out there. Mouse moves pass through a second limiter before they go out
 * as coordinates, while a click is matched against the curves at once. Saving an image draws the
 * same canvas into a file.
 */
#include "TavrelPlotWidgets/SingleYPlot.h"

#include "TavrelFileFunctions/AtomicWrite.h"
#include "TavrelPlotWidgets/ImageSizeDialog.h"
#include "TavrelPlotWidgets/PlotCanvas.h"
#include "TavrelPlotWidgets/PlotCurve.h"
#include "TavrelPlotWidgets/PlotView.h"
#include "TavrelPlotWidgets/RateLimiter.h"
#include "TavrelPlotWidgets/ScaledAxisTicker.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSvgGenerator>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr double COORDINATES_PER_SECOND = 60;
constexpr int OUTER_MARGIN = 8;             // pixels around the axes
constexpr int MOST_TICKS = 5;               // the ticker's own choice on a plot of usual size
constexpr double AUTO_RANGE_PADDING = 0.02; // of the data's extent, on each side
const QString LINE_LAYER = QStringLiteral("lines");

// Expects the suffix in lower case, as saveImage passes it. SVG is not in the list because its
// failures carry the message of the FileError instead.
QString image_error(const QString& suffix, const QString& path) {
    if (suffix != "png" && suffix != "jpg" && suffix != "jpeg" && suffix != "pdf")
        return QObject::tr("Could not write %1: images are saved as PNG, JPEG, PDF or SVG.")
            .arg(path);
    return QObject::tr("Could not write %1.").arg(path);
}

double screen_refresh_rate() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double rate = screen ? screen->refreshRate() : 0;
    // A missing screen (rate 0) or a rate outside 30 to 240 falls back to 60; 144 is used as it
    // is.
    return rate >= 30 && rate <= 240 ? rate : 60;
}

// Widens the data's bounds so that curves do not touch the frame: 0 to 100 becomes -2 to 102. With
// no span, a value of 3 becomes 2.5 to 3.5 and a value of 200 becomes 190 to 210.
QCPRange padded(const std::pair<double, double>& bounds) {
    const auto [lower, upper] = bounds;
    const double span = upper - lower;
    // A single value still gets a range around it.
    const double pad = span > 0 ? span * AUTO_RANGE_PADDING : std::max(std::abs(lower) * 0.05, 0.5);
    return {lower - pad, upper + pad};
}
} // namespace

// Blank entries are dropped, so "Open Sans, ,Arial" gives two families; a list with no names keeps
// the application's default family.
QFont make_plot_font(const QString& families, int point_size) {
    QStringList list;
    for (const QString& family : families.split(',', Qt::SkipEmptyParts))
        if (const QString name = family.trimmed(); !name.isEmpty())
            list.append(name);
    QFont font;
    if (!list.isEmpty())
        font.setFamilies(list);
    font.setPointSize(point_size);
    return font;
}

SingleYPlot::SingleYPlot(const SingleYPlotOptions& options, QWidget* parent)
    : QWidget(parent), _font_family(options.font_family), _label_font_size(options.label_font_size),
      _tick_font_size(options.tick_font_size), _canvas(new PlotCanvas(this)),
      _replot_limiter(new RateLimiter(
          screen_refresh_rate(), [this] { replotNow(); }, this)),
      _coord_limiter(new RateLimiter(
          COORDINATES_PER_SECOND, [this] { _deliverCoordinates(); }, this)),
      _menu_enabled(options.enable_menu) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_canvas);

    // Directly above "main", so whatever is put on this layer is drawn over what lies on that one.
    _canvas->addLayer(LINE_LAYER, _canvas->layer(QStringLiteral("main")), QCustomPlot::limAbove);
    _canvas->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    _canvas->plotLayout()->setMargins(
        QMargins(OUTER_MARGIN, OUTER_MARGIN, OUTER_MARGIN, OUTER_MARGIN));

    const QFont label_font = make_plot_font(_font_family, _label_font_size);
    const QFont tick_font = make_plot_font(_font_family, _tick_font_size);
    for (const PlotAxis side : {PlotAxis::Left, PlotAxis::Right, PlotAxis::Top, PlotAxis::Bottom}) {
        QCPAxis* a = axis(side);
        // Each of the four axes needs its entry: axisTitle looks it up with at(), which throws for
        // a missing one, and the styling and title loops walk this map.
        _axes[a] = AxisState{};
        a->setVisible(true);
        // One ticker per axis, because _updateTitles stores that axis' own exponent or time unit
        // in it.
        a->setTicker(QSharedPointer<ScaledAxisTicker>::create());
        a->setTickLength(0, 5); // ticks point away from the data
        a->setSubTicks(false);
        a->setTickLabelPadding(5);
        a->setLabelFont(label_font);
        a->setTickLabelFont(tick_font);
        a->setLabelPadding(6);
        a->grid()->setVisible(false);
        a->grid()->setSubGridVisible(false);
        a->grid()->setZeroLinePen(Qt::NoPen);
        // Automatic ranging calls setRange, which emits this signal as well. Without the test for
        // a change by the user, the first automatic range would switch automatic ranging off for
        // its axis.
        connect(a, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this, a] {
            if (_canvas->isUserChangingRange())
                _axes[a].auto_range = false;
        });
    }
    // The top and right sides are bare lines that close the frame around the data.
    for (const PlotAxis side : {PlotAxis::Top, PlotAxis::Right}) {
        axis(side)->setTicks(false);
        axis(side)->setTickLabels(false);
    }
    setAxisLabel(PlotAxis::Bottom, options.x_label, options.x_unit);
    setAxisLabel(PlotAxis::Left, options.y_label, options.y_unit);

    QCPAxisRect* rect = _canvas->axisRect();
    rect->setRangeDragAxes({axis(PlotAxis::Bottom)}, {axis(PlotAxis::Left)});
    rect->setRangeZoomAxes({axis(PlotAxis::Bottom)}, {axis(PlotAxis::Left)});
    _border = new ViewBorder(_canvas, rect, QStringLiteral("axes")); // owned by the canvas

    // Has to follow the loop that fills _axes: setAxisColour walks that map and would style
    // nothing while it is empty.
    setAxisColour(palette().color(QPalette::WindowText), 2);
    setPlotBackground(palette().color(QPalette::Base));
    showGrid(true, true);

    // Set before the mouse signals are connected, since _mapCoordinates dereferences _main_view.
    _main_view = _addView(axis(PlotAxis::Left));

    // Images and documents are drawn without a replot, and need the same preparation.
    connect(_canvas, &QCustomPlot::beforeReplot, this, &SingleYPlot::_prepareReplot);
    connect(_canvas, &PlotCanvas::about_to_draw, this, &SingleYPlot::_prepareReplot);
    connect(_canvas, &PlotCanvas::mouse_moved, this, &SingleYPlot::_onMouseMoved);
    connect(_canvas, &PlotCanvas::mouse_clicked, this, &SingleYPlot::_onClicked);

    if (_menu_enabled) {
        _canvas->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(_canvas, &QWidget::customContextMenuRequested, this,
                &SingleYPlot::_showContextMenu);
    } else {
        // With PreventContextMenu right clicks stay with the canvas; NoContextMenu would pass the
        // request on to the parent widget.
        _canvas->setContextMenuPolicy(Qt::PreventContextMenu);
    }
}

SingleYPlot::~SingleYPlot() {
    // The views' curves and lines refer to the canvas: remove them while it still exists.
    qDeleteAll(_views);
    _views.clear();
}

QCPAxis* SingleYPlot::axis(PlotAxis side) const {
    switch (side) {
    case PlotAxis::Left:
        return _canvas->yAxis;
    case PlotAxis::Right:
        return _canvas->yAxis2;
    case PlotAxis::Top:
        return _canvas->xAxis2;
    case PlotAxis::Bottom:
        break;
    }
    // Bottom breaks out of the switch to here, so each path returns an axis.
    return _canvas->xAxis;
}

// All views share the bottom axis and differ in their y axis. The new view goes into _views, which
// the destructor deletes, so callers must not delete it themselves.
PlotView* SingleYPlot::_addView(QCPAxis* y_axis) {
    auto* view = new PlotView(this, axis(PlotAxis::Bottom), y_axis);
    _views.append(view);
    return view;
}

void SingleYPlot::setAxisLabel(PlotAxis side, const QString& label, const QString& unit) {
    QCPAxis* a = axis(side);
    _axes[a].label = label;
    _axes[a].unit = unit;
    a->setLabel(axisTitle(side));
    requestReplot();
}

// Works the title out from the range now set instead of reading the axis' label, so it is right
// even when a pan or zoom has not been redrawn yet. It makes the same choices as _updateTitles;
// change the two together.
QString SingleYPlot::axisTitle(PlotAxis side) const {
    QCPAxis* a = axis(side);
    const AxisState& state = _axes.at(a);
    if (state.time)
        return axis_title(state.label, time_unit(a->range().lower, a->range().upper).name, 0);
    return axis_title(state.label, state.unit,
                      si_exponent(a->range().lower, a->range().upper, state.si_threshold));
}

void SingleYPlot::setTimeAxis(PlotAxis side, bool time) {
    _axes[axis(side)].time = time;
    _updateTitles();
    requestReplot();
}

// Leaves the drawn title and the ticker alone; both pick up the new threshold in _updateTitles
// when the next draw is prepared.
void SingleYPlot::setSiPrefixThreshold(PlotAxis side, double magnitude) {
    _axes[axis(side)].si_threshold = magnitude;
    requestReplot();
}

void SingleYPlot::showGrid(bool x, bool y) {
    axis(PlotAxis::Bottom)->grid()->setVisible(x);
    axis(PlotAxis::Left)->grid()->setVisible(y);
    requestReplot();
}

// Horizontal stands for the bottom axis, whose grid consists of vertical lines.
bool SingleYPlot::isGridShown(Qt::Orientation orientation) const {
    return axis(orientation == Qt::Horizontal ? PlotAxis::Bottom : PlotAxis::Left)
        ->grid()
        ->visible();
}

void SingleYPlot::setGridOpacity(double opacity) {
    _grid_opacity = std::clamp(opacity, 0.0, 1.0);
    // The grid's pen is built in setAxisColour, so the present colour and width are applied again
    // to bring in the new opacity.
    setAxisColour(_axis_colour, axis(PlotAxis::Bottom)->basePen().width());
}

void SingleYPlot::setAxisColour(const QColor& colour, int width) {
    _axis_colour = colour;
    const QPen pen(colour, width);
    QColor grid_colour = colour;
    // Replaces the alpha of the given colour; the two are not multiplied.
    grid_colour.setAlphaF(static_cast<float>(_grid_opacity));
    for (auto& [a, state] : _axes) {
        a->setBasePen(pen);
        a->setTickPen(pen);
        a->setSubTickPen(pen);
        a->setTickLabelColor(colour);
        a->setLabelColor(colour);
        a->grid()->setPen(QPen(grid_colour, 1));
    }
    requestReplot();
}

void SingleYPlot::setPlotBackground(const QColor& colour) {
    _canvas->setBackground(QBrush(colour));
    requestReplot();
}

void SingleYPlot::setViewBorder(const QColor& colour, int width) {
    // A QPen of width 0 still draws a one-pixel line, so removing the border takes NoPen.
    _border->setPen(width > 0 ? QPen(colour, width) : QPen(Qt::NoPen));
    requestReplot();
}

void SingleYPlot::enableAutoRange(bool enable) {
    _main_view->setAutoRange(Qt::Horizontal | Qt::Vertical, enable);
}

void SingleYPlot::_setAutoRange(QCPAxis* a, bool enable) {
    // Switching on changes no range yet; _applyAutoRange does that in the next draw. Switching off
    // keeps the range last shown.
    _axes[a].auto_range = enable;
    requestReplot();
}

// Uses find because operator[] would insert an entry and cannot be called on a const map. An axis
// without an entry counts as not automatic.
bool SingleYPlot::_isAutoRange(QCPAxis* a) const {
    const auto it = _axes.find(a);
    return it != _axes.end() && it->second.auto_range;
}

void SingleYPlot::requestReplot() {
    _replot_limiter->trigger();
}

void SingleYPlot::replotNow() {
    // The plot is redrawn before this returns; the hint leaves it to the canvas' plotting hints
    // whether the widget repaints at once or through the event loop.
    _canvas->replot(QCustomPlot::rpRefreshHint);
}

// The ranges must be settled before the titles, which derive their exponent or time unit from
// them. The other way round, data that jumps from 1,000 to 2,000,000 would be drawn once with the
// old scale.
void SingleYPlot::_prepareReplot() {
    for (const PlotView* view : _views)
        for (const PlotCurve* curve : view->curves())
            curve->_syncGraph();
    _applyAutoRange();
    _updateTitles();
    _fitTickCounts();
}

void SingleYPlot::_fitTickCounts() {
    // The ticker aims at a fixed number of ticks whatever the axis' length: on a narrow plot the
    // labels ran into one another. As many as fit, up to that number; the room a label needs is
    // a six-character number across and two lines of text along a vertical axis.
    for (auto& [a, state] : _axes) {
        const QFontMetrics metrics(a->tickLabelFont());
        const bool across = a->orientation() == Qt::Horizontal;
        const int length = across ? a->axisRect()->width() : a->axisRect()->height();
        const int room =
            across ? metrics.horizontalAdvance(QStringLiteral("0000.00")) : 2 * metrics.height();
        // With 60 pixels of room per label, a 200-pixel axis gets 3 ticks and a 600-pixel one gets
        // 5, not 10. The lower limit of 2 holds even where two labels do not fit, and max(1, room)
        // rules out a division by zero.
        a->ticker()->setTickCount(std::clamp(length / std::max(1, room), 2, MOST_TICKS));
    }
}

// The x range covers the data of all views together, because they share that axis; each y axis
// follows the data of its own view. An axis whose views report no bounds keeps its present range.
void SingleYPlot::_applyAutoRange() {
    QCPAxis* x_axis = axis(PlotAxis::Bottom);
    if (_isAutoRange(x_axis)) {
        std::optional<std::pair<double, double>> bounds;
        for (const PlotView* view : _views)
            unite_bounds(bounds, view->dataBounds(Qt::Horizontal));
        if (bounds)
            x_axis->setRange(padded(*bounds));
    }
    for (const PlotView* view : _views) {
        QCPAxis* y_axis = view->axis(Qt::Vertical);
        if (_isAutoRange(y_axis))
            if (const auto bounds = view->dataBounds(Qt::Vertical))
                y_axis->setRange(padded(*bounds));
    }
}

void SingleYPlot::_updateTitles() {
    for (auto& [a, state] : _axes) {
        const auto ticker = a->ticker().dynamicCast<ScaledAxisTicker>();
        if (state.time) {
            // For a range of 0 to 5400 s this gives minutes: the ticker divides by 60 and the
            // title reads "Time (min)" for the label "Time".
            const TimeUnit unit = time_unit(a->range().lower, a->range().upper);
            if (ticker) {
                ticker->setExponent(0);
                ticker->setTimeUnit(unit.seconds);
            }
            a->setLabel(axis_title(state.label, unit.name, 0));
            continue;
        }
        const int exponent = si_exponent(a->range().lower, a->range().upper, state.si_threshold);
        if (ticker) {
            // The ticker prefers a time unit over the exponent, so one left from an earlier
            // setTimeAxis has to be cleared or the exponent would have no effect.
            ticker->setTimeUnit(0);
            ticker->setExponent(exponent);
        }
        // Takes the exponent given to the ticker, so that title and labels agree: up to 2,500,000
        // W at the default threshold, the title says MW and the tick at 500,000 reads 0.5.
        a->setLabel(axis_title(state.label, state.unit, exponent));
    }
}

// Puts the curves in order of z value and, for equal z, of sequence: (z 0, sequence 2), (z 1,
// sequence 1), (z 0, sequence 3) are drawn as 2, 3, 1. Each curve re-enters its own layer, so z
// values rank curves only within one layer. Requests no replot itself.
void SingleYPlot::_restack() {
    QList<PlotCurve*> curves;
    for (const PlotView* view : _views)
        curves += view->curves();
    std::stable_sort(curves.begin(), curves.end(), [](const PlotCurve* a, const PlotCurve* b) {
        return a->zValue() != b->zValue() ? a->zValue() < b->zValue()
                                          : a->sequence() < b->sequence();
    });
    // Re-entering the layer appends each curve at its top, leaving the layer in draw order.
    for (PlotCurve* curve : curves)
        if (QCPGraph* graph = curve->graph())
            graph->setLayer(graph->layer());
}

// Virtual so that a plot with more axes can append further values; this one reports the main view
// alone.
QList<double> SingleYPlot::_mapCoordinates(const QPointF& pixel) const {
    const QPointF point = _main_view->mapToData(pixel);
    return {point.x(), point.y()};
}

void SingleYPlot::_onMouseMoved(const QPointF& position) {
    // Overwritten by each move, so _deliverCoordinates reads the latest position when the limiter
    // fires.
    _last_mouse_position = position;
    _coord_limiter->trigger();
}

void SingleYPlot::_deliverCoordinates() {
    // Whole pixels, truncated toward zero.
    const QPoint pixel(static_cast<int>(_last_mouse_position.x()),
                       static_cast<int>(_last_mouse_position.y()));
    // outerRect includes the margins that hold the axes, which rect() leaves out.
    if (_canvas->axisRect()->outerRect().contains(pixel))
        emit coord_signal(_mapCoordinates(pixel));
}

void SingleYPlot::_onClicked(const QPointF& position) {
    // The clickable curve nearest to the click, within the pick tolerance; on a tie the one
    // drawn on top.
    PlotCurve* nearest = nullptr;
    // Starting from the tolerance makes it the limit for the first hit; each hit then narrows it
    // to its own distance.
    double nearest_distance = _canvas->selectionTolerance();
    for (const PlotView* view : _views) {
        for (PlotCurve* curve : view->curves()) {
            if (!curve->isClickable() || !curve->isVisible() || !curve->graph())
                continue;
            // The second argument, false, tests the graph even if it is not marked selectable. A
            // negative result means no hit.
            const double distance = curve->graph()->selectTest(position, false);
            if (distance < 0 || distance > nearest_distance)
                continue;
            const bool above =
                nearest &&
                (curve->zValue() > nearest->zValue() ||
                 (curve->zValue() == nearest->zValue() && curve->sequence() > nearest->sequence()));
            // Farther curves were skipped above, so `above` decides only between equal distances,
            // such as a click where two curves cross. The null test lets in a first curve exactly
            // at the tolerance.
            if (!nearest || distance < nearest_distance || above) {
                nearest = curve;
                nearest_distance = distance;
            }
        }
    }
    // Emitted after the loops, so a slot that adds or removes curves does not disturb the
    // iteration.
    if (nearest)
        emit nearest->clicked(nearest);
}

// The menu belongs to `parent` and is not deleted on closing unless the caller arranges it, as
// _showContextMenu does. "View All" reaches each view, also those added after the main one.
QMenu* SingleYPlot::makeContextMenu(QWidget* parent) {
    if (!_menu_enabled)
        return nullptr;
    auto* menu = new QMenu(parent);
    connect(menu->addAction(tr("View All")), &QAction::triggered, this, [this] {
        for (PlotView* view : _views)
            view->setAutoRange(Qt::Horizontal | Qt::Vertical, true);
    });
    menu->addSeparator();
    _addAutoRangeActions(menu);
    menu->addSeparator();
    connect(menu->addAction(tr("Save Image…")), &QAction::triggered, this,
            &SingleYPlot::_saveImage);
    return menu;
}

void SingleYPlot::_addAutoRangeActions(QMenu* menu) {
    const auto add = [this, menu](const QString& text, QCPAxis* a) {
        QAction* action = menu->addAction(text);
        action->setCheckable(true);
        // Set before the signal is connected, so showing the present state does not count as a
        // toggle and request a replot.
        action->setChecked(_isAutoRange(a));
        connect(action, &QAction::toggled, this,
                [this, a](bool checked) { _setAutoRange(a, checked); });
    };
    add(tr("Auto-Range X Axis"), axis(PlotAxis::Bottom));
    add(tr("Auto-Range Y Axis"), axis(PlotAxis::Left));
}

void SingleYPlot::_showContextMenu(const QPoint& position) {
    // Not null here: this slot is connected only when the menu is enabled, and the flag does not
    // change afterwards.
    QMenu* menu = makeContextMenu(this);
    // popup() returns while the menu is still open, so the menu has to delete itself; otherwise
    // each right click would leave one behind as a child of the plot.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(_canvas->mapToGlobal(position));
}

void SingleYPlot::_saveImage() {
    static const QStringList filters{tr("PNG image (*.png)"), tr("JPEG image (*.jpg)"),
                                     tr("PDF document (*.pdf)"), tr("SVG image (*.svg)")};
    // In the order of `filters`, since the chosen filter's index selects the suffix: "run" with
    // the PDF filter becomes "run.pdf". A filter that is not found gives index -1, which is raised
    // to 0, PNG.
    static const QStringList suffixes{"png", "jpg", "pdf", "svg"};
    QString filter;
    QString path = QFileDialog::getSaveFileName(this, tr("Save Image"), QString(),
                                                filters.join(";;"), &filter);
    if (path.isEmpty())
        return;
    // A name without a known suffix takes the chosen filter's.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (!suffixes.contains(suffix) && suffix != "jpeg")
        path += "." + suffixes.value(std::max(0, static_cast<int>(filters.indexOf(filter))));
    ImageSizeDialog sizeDialog(_canvas->size(), this);
    if (sizeDialog.exec() != QDialog::Accepted)
        return;
    QString error;
    if (!saveImage(path, sizeDialog.imageSize(), &error))
        QMessageBox::warning(this, tr("Save Image"), error);
}

bool SingleYPlot::saveImage(const QString& path, const QSize& size, QString* error) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    // QSize counts as empty when either side is zero or negative, which includes the default
    // argument.
    const QSize pixels = size.isEmpty() ? _canvas->size() : size;
    const int width = pixels.width();
    const int height = pixels.height();
    QString problem;
    if (suffix == "svg") {
        QBuffer svg;
        svg.open(QIODevice::WriteOnly);
        QSvgGenerator generator;
        generator.setOutputDevice(&svg);
        generator.setSize(pixels);
        generator.setViewBox(QRect(QPoint(0, 0), pixels));
        // The file states its size in millimetres; at the CSS pixel's 96 per inch, browsers and
        // editors show it at the chosen number of pixels.
        generator.setResolution(96);
        generator.setTitle(QFileInfo(path).completeBaseName());
        QCPPainter painter;
        if (painter.begin(&generator)) {
            // Drawn as for a document: vector strokes, no cached layers.
            painter.setMode(QCPPainter::pmVectorized);
            // setMode switches on one flag at a time, so this adds to the vector mode.
            painter.setMode(QCPPainter::pmNoCaching);
            _canvas->toPainter(&painter, width, height);
            // Ending the painter makes the generator write the finished SVG into the buffer, so it
            // has to come before svg.data() is read.
            painter.end();
        }
        try {
            // The save dialog has asked before an existing file is replaced.
            write_file_atomically(path, svg.data(), ExistingFile::Replace);
        } catch (const FileError& failure) {
            problem = failure.message();
        }
    } else {
        // Stays false for a suffix that no branch handles, which leads to the message naming the
        // accepted formats.
        bool saved = false;
        if (suffix == "pdf")
            saved = _canvas->savePdf(path, width, height);
        else if (suffix == "jpg" || suffix == "jpeg")
            saved = _canvas->saveJpg(path, width, height);
        else if (suffix == "png")
            saved = _canvas->savePng(path, width, height);
        if (!saved)
            problem = image_error(suffix, path);
    }
    // Also written on success, when it clears an earlier message.
    if (error)
        *error = problem;
    return problem.isEmpty();
}
