#pragma once

#include <QColor>
#include <QObject>
#include <QPen>
#include <QPointer>
#include <QWidget>

#include <array>
#include <utility>

class InfiniteLine;
class PlotView;
class QCPItemRect;
class RangeLines;

// The grip of one of the two lines: a narrow, focusable strip over the line that follows it on
// the screen. The mouse drags it; Left and Right move the line by a step (Shift: ten), Home and
// End to the limits. To assistive technology it is a slider whose value is the line's position.
class RangeLineHandle : public QWidget {
    Q_OBJECT
public:
    RangeLines* lines() const { return _lines; }
    int index() const { return _index; } // 0 the start line, 1 the end line
    double position() const;
    // Moves the line as the user would, and emits the new range.
    void setPositionByUser(double position);
    double step() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class RangeLines;
    RangeLineHandle(RangeLines* lines, int index, QWidget* parent);

    RangeLines* _lines;
    int _index;
    bool _dragging = false;
};

// Two draggable vertical lines that mark a span of the x axis on a plot view, with the span
// between them shaded. The user drags either line (or moves it from the keyboard or through
// accessibility); each move emits `range_changed` with the span, lower bound first. Setting the
// range from code emits nothing. The lines stay within the limits and out of automatic ranging.
class RangeLines : public QObject {
    Q_OBJECT
public:
    // `names` are the accessible names of the start and end lines ("Window start").
    RangeLines(PlotView* view, const std::array<QString, 2>& names);
    ~RangeLines() override;

    void setRange(double start, double end);
    // The span, lower bound first.
    std::pair<double, double> range() const;
    double position(int index) const { return _positions[index]; }
    // Where the lines may go; the default is unbounded.
    void setLimits(double lower, double upper);
    std::pair<double, double> limits() const { return {_lower, _upper}; }

    // Line colour and width, and the fill between the lines (for each theme).
    void setColours(const QColor& line, const QColor& fill, int width = 2);
    void setVisible(bool visible);
    bool isVisible() const { return _visible; }
    // Whether the user may move the lines (by mouse, keyboard or assistive technology); a
    // line that only shows a span is not. The grips are disabled while they cannot.
    void setMovable(bool movable);
    bool isMovable() const { return _movable; }

    RangeLineHandle* handle(int index) const { return _handles[index]; }

signals:
    void range_changed(double start, double end);
    // The user let go of a line after dragging it.
    void drag_finished();

private:
    friend class RangeLineHandle;
    void _moveByUser(int index, double position);
    void _place();
    double _clamped(double position) const;

    QPointer<PlotView> _view;
    std::array<QPointer<InfiniteLine>, 2> _lines;
    std::array<RangeLineHandle*, 2> _handles{};
    QPointer<QCPItemRect> _fill;
    std::array<double, 2> _positions{0.0, 0.0};
    double _lower;
    double _upper;
    bool _visible = true;
    bool _movable = true;
};
