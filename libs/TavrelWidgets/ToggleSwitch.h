#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QParallelAnimationGroup>
#include <QPointer>

// An on/off switch drawn by hand: a round handle that slides along a rounded track, optionally
// with a text for each state on the track or on the handle. Every change of state that does not
// come through ToggleSwitch::setChecked (a click, the Space key, or the base class's setChecked,
// toggle and click) slides the handle over 150 ms; finished(checked) marks the end of the slide.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
    // Animated by name during a state change.
    Q_PROPERTY(int offset READ offset WRITE set_offset)
    Q_PROPERTY(QColor track_colour READ track_colour WRITE set_track_colour)
    Q_PROPERTY(QColor handle_colour READ handle_colour WRITE set_handle_colour)

public:
    static constexpr int ANIMATION_MS = 150;

    explicit ToggleSwitch(QWidget* parent = nullptr, bool initial_state = false,
                          int track_radius = 10, int handle_radius = 8,
                          const QString& true_text = {}, const QString& false_text = {});

    int track_radius() const { return track_radius_; }
    int handle_radius() const { return handle_radius_; }
    // Space around the track when the handle is bigger than it.
    int margin() const { return margin_; }
    // The handle centre's x when unchecked, and the y of every centre.
    int base_offset() const { return base_offset_; }
    // The handle centre's x at rest in the given state, for the current width.
    int endOffset(bool checked) const;

    int offset() const { return offset_; }
    void set_offset(int offset);
    QColor track_colour() const { return track_colour_; }
    void set_track_colour(const QColor& colour);
    QColor handle_colour() const { return handle_colour_; }
    void set_handle_colour(const QColor& colour);

    // The running state-change animation, or null.
    QParallelAnimationGroup* animation_group() const { return animation_group_; }

    // Sets the state at once, without sliding and without finished; a slide under way is
    // abandoned, so the switch rests in the state set.
    void setChecked(bool checked);
    // Sets the state and slides the handle to it.
    void setCheckedAnimated(bool checked);
    // Takes the state colours from the application palette ("dark" or "light").
    void updateTheme(const QString& theme);

    QSize sizeHint() const override;

signals:
    void finished(bool checked);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct StateColours {
        QColor track, handle, text;
    };
    const StateColours& _colours(bool checked) const { return checked ? on_ : off_; }
    bool _handleIsBigger() const { return handle_radius_ > track_radius_; }
    void _animate(bool checked);
    // Slides to a state reached by any route but setChecked.
    void _onToggled(bool checked);
    // Stops a running slide where it is, without finished.
    void _stopAnimation();

    int track_radius_;
    int handle_radius_;
    int margin_;
    int base_offset_;
    int offset_;
    QColor track_colour_{Qt::black};
    QColor handle_colour_{Qt::black};
    QString true_text_;
    QString false_text_;
    int text_length_;
    StateColours on_, off_;
    qreal track_opacity_ = 1.0;
    QPointer<QParallelAnimationGroup> animation_group_;
    bool setting_at_once_ = false; // inside setChecked: the toggle needs no slide
};
