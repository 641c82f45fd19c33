/*
 * Keeps two positions on the x axis and mirrors them in the plot's lines, a shaded rectangle and
 * two child widgets of the canvas that take the mouse and the keys. Dragging, key presses and
 * assistive technology all end in _moveByUser, which clamps the position, stores it through
 * setRange and only then announces it. A call to setRange from code skips the announcements. Each
 * replot runs _place, since a zoom or resize changes which pixels a line lies on.
 */
#include "TavrelPlotWidgets/RangeLines.h"

#include "TavrelPlotWidgets/InfiniteLine.h"
#include "TavrelPlotWidgets/PlotCanvas.h"
#include "TavrelPlotWidgets/PlotView.h"
#include "TavrelPlotWidgets/SingleYPlot.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int GRIP_HALF_WIDTH = 5;     // pixels either side of the line that take the mouse
constexpr double STEPS_PER_VIEW = 200; // a key press moves a line by this part of the x range
constexpr int LARGE_STEP = 10;

QString positionText(double position) {
    // Eight significant digits: 1234.56789 is read out as 1234.5679, while currentValue gives the
    // full double.
    return QString::number(position, 'g', 8);
}

// A line's grip to assistive technology: a slider over the x axis, with the line's position as
// its value and actions to step it.
class RangeLineAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit RangeLineAccessible(RangeLineHandle* handle)
        : QAccessibleWidget(handle, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The result travels as void*, so it must point at the value interface base itself; with
        // two base classes that address can differ from `this`.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value)
            return positionText(grip()->position());
        return QAccessibleWidget::text(type);
    }

    QVariant currentValue() const override { return grip()->position(); }
    void setCurrentValue(const QVariant& value) override {
        bool ok = false;
        const double position = value.toDouble(&ok);
        if (ok && std::isfinite(position))
            grip()->setPositionByUser(position);
    }
    QVariant maximumValue() const override { return grip()->lines()->limits().second; }
    QVariant minimumValue() const override { return grip()->lines()->limits().first; }
    QVariant minimumStepSize() const override { return grip()->step(); }

    QStringList actionNames() const override {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == increaseAction())
            grip()->setPositionByUser(grip()->position() + grip()->step());
        else if (name == decreaseAction())
            grip()->setPositionByUser(grip()->position() - grip()->step());
        else
            QAccessibleWidget::doAction(name);
    }

private:
    RangeLineHandle* grip() const { return static_cast<RangeLineHandle*>(widget()); }
};

QAccessibleInterface* rangeLineAccessible(const QString& class_name, QObject* object) {
    // Returning nullptr for other classes leaves them to the remaining factories. Qt's
    // accessibility cache takes ownership of the interface returned.
    if (class_name == QLatin1String("RangeLineHandle"))
        if (auto* handle = qobject_cast<RangeLineHandle*>(object))
            return new RangeLineAccessible(handle);
    return nullptr;
}

void installAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(rangeLineAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}
} // namespace

RangeLineHandle::RangeLineHandle(RangeLines* lines, int index, QWidget* parent)
    : QWidget(parent), _lines(lines), _index(index) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::SizeHorCursor);
    setAttribute(Qt::WA_NoSystemBackground);
}

double RangeLineHandle::position() const {
    return _lines->position(_index);
}

void RangeLineHandle::setPositionByUser(double position) {
    _lines->_moveByUser(_index, position);
}

double RangeLineHandle::step() const {
    if (!_lines->_view)
        return 1.0;
    // The step follows the zoom: a view from 0 to 50 gives 0.25, or 2.5 with Shift. Without a view
    // or a positive span it is 1, so a key press still has an effect.
    const auto [lower, upper] = _lines->_view->range(Qt::Horizontal);
    const double span = upper - lower;
    return span > 0 ? span / STEPS_PER_VIEW : 1.0;
}

void RangeLineHandle::paintEvent(QPaintEvent*) {
    // The grip is invisible but for the focus mark, drawn beside the line.
    if (!hasFocus())
        return;
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Highlight), 1, Qt::DashLine);
    painter.setPen(pen);
    // A one pixel pen draws on the far edges of the rectangle, so without the -1 the right and
    // bottom sides would fall outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void RangeLineHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // An ignored event goes on to the canvas, so the other buttons still reach the plot
        // through the grip.
        event->ignore();
        return;
    }
    _dragging = true;
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void RangeLineHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!_dragging || !_lines->_view) {
        event->ignore();
        return;
    }
    // The grip moves under the pointer during a drag, so its own coordinates keep shifting; those
    // of its parent, the canvas, do not. No grab offset is kept: the line goes to the pointer's x.
    const QPointF on_canvas = mapToParent(event->position());
    setPositionByUser(_lines->_view->mapToData(on_canvas).x());
    event->accept();
}

void RangeLineHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !_dragging) {
        event->ignore();
        return;
    }
    _dragging = false;
    emit _lines->drag_finished();
    event->accept();
}

void RangeLineHandle::keyPressEvent(QKeyEvent* event) {
    const double by = event->modifiers() & Qt::ShiftModifier ? LARGE_STEP * step() : step();
    switch (event->key()) {
    case Qt::Key_Left:
        setPositionByUser(position() - by);
        break;
    case Qt::Key_Right:
        setPositionByUser(position() + by);
        break;
    case Qt::Key_Home:
        // With the default limits this is minus infinity, which _moveByUser turns down, so Home
        // and End do nothing until finite limits are set.
        setPositionByUser(_lines->limits().first);
        break;
    case Qt::Key_End:
        setPositionByUser(_lines->limits().second);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void RangeLineHandle::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void RangeLineHandle::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

RangeLines::RangeLines(PlotView* view, const std::array<QString, 2>& names)
    : QObject(view), _view(view), _lower(-std::numeric_limits<double>::infinity()),
      _upper(std::numeric_limits<double>::infinity()) {
    installAccessibleFactory();
    PlotCanvas* canvas = view->plot()->canvas();
    QCPAxis* x_axis = view->axis(Qt::Horizontal);
    QCPAxis* y_axis = view->axis(Qt::Vertical);

    _fill = new QCPItemRect(canvas); // owned by the canvas, under the curves
    _fill->setLayer(QStringLiteral("grid"));
    _fill->setSelectable(false);
    _fill->setClipAxisRect(x_axis->axisRect());
    // The corners use data coordinates in x but a fraction of the axis rectangle in y, 0 at the
    // top and 1 at the bottom, so the shading fills the full height whatever the y range.
    for (QCPItemPosition* corner : {_fill->topLeft, _fill->bottomRight}) {
        corner->setAxes(x_axis, y_axis);
        corner->setAxisRect(x_axis->axisRect());
        corner->setTypeX(QCPItemPosition::ptPlotCoords);
        corner->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    _fill->setPen(Qt::NoPen);

    for (int i = 0; i < 2; ++i) {
        _lines[i] = view->addInfiniteLine(Qt::Vertical, 0.0, QPen(), true);
        _handles[i] = new RangeLineHandle(this, i, canvas);
        _handles[i]->setAccessibleName(names[i]);
        _handles[i]->show();
    }
    setColours(QColor("#418FDE"), QColor(65, 143, 222, 40));
    connect(canvas, &QCustomPlot::afterReplot, this, &RangeLines::_place);
}

RangeLines::~RangeLines() {
    for (RangeLineHandle* handle : _handles)
        delete handle;
    if (_view)
        for (const QPointer<InfiniteLine>& line : _lines)
            if (line)
                _view->removeLine(line);
    if (_fill)
        _fill->parentPlot()->removeItem(_fill);
}

void RangeLines::setRange(double start, double end) {
    // The order of the arguments is kept, as an index stands for one line even after the two
    // cross. With limits 0 to 10, setRange(12, 3) stores {10, 3} and range() gives (3, 10).
    _positions = {_clamped(start), _clamped(end)};
    for (int i = 0; i < 2; ++i)
        if (_lines[i])
            _lines[i]->setPos(_positions[i]);
    const auto [lower, upper] = range();
    if (_fill) {
        _fill->topLeft->setCoords(lower, 0);
        _fill->bottomRight->setCoords(upper, 1);
    }
    _place();
}

std::pair<double, double> RangeLines::range() const {
    // std::minmax returns references into _positions; the return type copies them, so callers hold
    // values that later moves don't change.
    return std::minmax(_positions[0], _positions[1]);
}

void RangeLines::setLimits(double lower, double upper) {
    // Sorted because std::clamp requires its lower bound not to exceed the upper one.
    _lower = std::min(lower, upper);
    _upper = std::max(lower, upper);
    // Pulls the stored positions inside the new limits without emitting range_changed. Widening
    // the limits again does not bring the earlier positions back.
    setRange(_positions[0], _positions[1]);
}

void RangeLines::setColours(const QColor& line, const QColor& fill, int width) {
    for (const QPointer<InfiniteLine>& l : _lines)
        if (l)
            l->setPen(QPen(line, width));
    if (_fill)
        _fill->setBrush(fill);
}

void RangeLines::setVisible(bool visible) {
    _visible = visible;
    for (const QPointer<InfiniteLine>& line : _lines)
        if (line)
            line->setVisible(visible);
    if (_fill)
        _fill->setVisible(visible);
    _place();
}

void RangeLines::setMovable(bool movable) {
    _movable = movable;
    for (RangeLineHandle* handle : _handles)
        handle->setEnabled(movable);
}

double RangeLines::_clamped(double position) const {
    return std::clamp(position, _lower, _upper);
}

void RangeLines::_moveByUser(int index, double position) {
    // Disabled grips get no mouse or key input, but accessibility calls arrive directly, so
    // _movable has to be checked here too.
    if (!_movable || !std::isfinite(position))
        return;
    std::array<double, 2> positions = _positions;
    positions[index] = _clamped(position);
    // Compared after clamping, so pushing a line that already rests on a limit emits nothing: at
    // 10 with an upper limit of 10, a step to 10.25 comes back as 10.
    if (positions == _positions)
        return;
    // Stored before anything is announced, so that listeners asking for the range or position see
    // the new values.
    setRange(positions[0], positions[1]);
    QAccessibleValueChangeEvent changed(_handles[index], _positions[index]);
    QAccessible::updateAccessibility(&changed);
    const auto [lower, upper] = range();
    emit range_changed(lower, upper);
}

void RangeLines::_place() {
    if (!_view)
        return;
    const QRect area = _view->axis(Qt::Horizontal)->axisRect()->rect();
    for (int i = 0; i < 2; ++i) {
        const double x = _view->mapFromData(QPointF(_positions[i], 0)).x();
        // The pixel of tolerance keeps the grip of a line lying right on the edge of the plot
        // area.
        const bool inside = std::isfinite(x) && x >= area.left() - 1 && x <= area.right() + 1;
        _handles[i]->setVisible(_visible && inside);
        // The extra pixel centres the strip on the line: x = 120.4 rounds to 120, and the 11
        // pixels run from 115 to 125.
        if (inside)
            _handles[i]->setGeometry(static_cast<int>(std::lround(x)) - GRIP_HALF_WIDTH, area.top(),
                                     2 * GRIP_HALF_WIDTH + 1, area.height());
    }
}
