/*
 * Keeps what is drawn (handle offset and two colours) apart from the checked state, and brings it
 * into line either at once or through three parallel property animations. A state change arrives
 * by the toggled signal in _onToggled, which starts a slide unless setChecked has raised its flag.
 * animation_group_ identifies the current slide, and a group it no longer points to does not emit
 * finished. Painting uses the animated values, but takes the text and its colour from the checked
 * state, so these switch at the start of a slide.
 */
#include "TavrelWidgets/ToggleSwitch.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

#include <algorithm>

// The default radii, track 10 and handle 8, give margin 0 and base offset 10; track 8 with handle
// 10 gives margin 2 and the same base offset. offset_ is initialised from base_offset_, so it must
// stay declared after it.
ToggleSwitch::ToggleSwitch(QWidget* parent, bool initial_state, int track_radius, int handle_radius,
                           const QString& true_text, const QString& false_text)
    : QAbstractButton(parent), track_radius_(track_radius), handle_radius_(handle_radius),
      margin_(std::max(0, handle_radius - track_radius)),
      base_offset_(std::max(handle_radius, track_radius)), offset_(base_offset_),
      true_text_(true_text), false_text_(false_text) {
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    QFont textFont = font();
    textFont.setPixelSize(track_radius_);
    const QFontMetrics metrics(textFont);
    // The longer of the two texts counts, so the size hint is the same in both states.
    text_length_ =
        std::max(metrics.horizontalAdvance(true_text_), metrics.horizontalAdvance(false_text_)) + 2;

    // The main window's theme propagation corrects this when the light theme is in force.
    updateTheme("dark");
    // Comes after updateTheme, because it copies the state colours that call fills in.
    setChecked(initial_state);
    // Clicks, the Space key and the base class's setters all end up here.
    connect(this, &QAbstractButton::toggled, this, &ToggleSwitch::_onToggled);
}

int ToggleSwitch::endOffset(bool checked) const {
    return checked ? width() - base_offset_ : base_offset_;
}

void ToggleSwitch::set_offset(int offset) {
    offset_ = offset;
    update();
}

void ToggleSwitch::set_track_colour(const QColor& colour) {
    track_colour_ = colour;
    update();
}

void ToggleSwitch::set_handle_colour(const QColor& colour) {
    handle_colour_ = colour;
    update();
}

void ToggleSwitch::setChecked(bool checked) {
    _stopAnimation();
    // The base class emits toggled inside its setChecked, so the flag has to be up around that
    // call. If the state is unchanged nothing is emitted, but the lines below still put the handle
    // and colours at rest after an abandoned slide.
    setting_at_once_ = true;
    QAbstractButton::setChecked(checked);
    setting_at_once_ = false;
    set_offset(endOffset(checked));
    set_track_colour(_colours(checked).track);
    set_handle_colour(_colours(checked).handle);
}

void ToggleSwitch::setCheckedAnimated(bool checked) {
    // The base class emits no toggled for an unchanged state, so in that case the slide is started
    // directly.
    if (checked != isChecked())
        QAbstractButton::setChecked(checked); // slides through _onToggled
    else
        _animate(checked);
}

void ToggleSwitch::_onToggled(bool checked) {
    if (!setting_at_once_)
        _animate(checked);
}

// Call it after the theme's palette is set on the application: the colours come from there, and
// the name only decides which roles are used.
void ToggleSwitch::updateTheme(const QString& theme) {
    const QPalette palette = QApplication::palette();
    const bool light = theme == "light";
    on_.track = palette.color(QPalette::Highlight);
    off_.track = palette.color(light ? QPalette::Dark : QPalette::Shadow);
    if (_handleIsBigger()) {
        on_.handle = palette.color(QPalette::Highlight);
        off_.handle = palette.color(QPalette::Text);
        on_.text = palette.color(QPalette::HighlightedText);
        off_.text = palette.color(QPalette::Dark);
        track_opacity_ = 0.5;
    } else {
        on_.handle = palette.color(QPalette::HighlightedText);
        off_.handle = palette.color(QPalette::Text);
        on_.text = palette.color(light ? QPalette::BrightText : QPalette::Dark);
        off_.text = palette.color(QPalette::Text);
        track_opacity_ = 1.0;
    }
    set_track_colour(_colours(isChecked()).track);
    set_handle_colour(_colours(isChecked()).handle);
}

// With the default radii and no texts, text_length_ is 2 and the hint is 40 + 0 + 2 = 42 by 20.
// With track 8 and handle 10 it is 32 + 4 = 36 by 20, without room for text, as that goes on the
// handle.
QSize ToggleSwitch::sizeHint() const {
    const int trackLength = 4 * track_radius_;
    const int totalMargin = 2 * margin_;
    const int width = _handleIsBigger()
                          ? trackLength + totalMargin
                          : trackLength + totalMargin + static_cast<int>(1.2 * text_length_);
    return {width, 2 * track_radius_ + totalMargin};
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    qreal trackOpacity = track_opacity_;
    QBrush trackBrush(track_colour_);
    QBrush handleBrush(handle_colour_);
    QColor textColour = _colours(isChecked()).text;
    if (!isEnabled()) {
        // Scales the theme's own opacity: 0.5 becomes 0.4 under a bigger handle, and 1.0 becomes
        // 0.8 otherwise.
        trackOpacity *= 0.8;
        trackBrush = palette().shadow();
        handleBrush = palette().mid();
        textColour =
            _handleIsBigger() ? palette().color(QPalette::Shadow) : palette().color(QPalette::Mid);
    }
    const QString& text = isChecked() ? true_text_ : false_text_;

    QFont textFont = font();
    // The same pixel size as in the constructor, where text_length_ was measured; the two must
    // change together.
    textFont.setPixelSize(track_radius_);
    painter.setFont(textFont);

    painter.setBrush(trackBrush);
    painter.setOpacity(trackOpacity);
    painter.drawRoundedRect(QRectF(margin_, margin_, width() - 2 * margin_, height() - 2 * margin_),
                            track_radius_, track_radius_);

    if (!_handleIsBigger()) { // the text goes on the track
        painter.setPen(textColour);
        painter.setOpacity(1.0);
        const QRectF textRect((width() - text_length_) / 2.0, base_offset_ - track_radius_,
                              text_length_, 2 * track_radius_);
        painter.drawText(textRect, Qt::AlignCenter, text);
        painter.setPen(Qt::NoPen);
    }

    // Drawn after the track's text, so the handle covers whatever part of it lies beneath.
    painter.setBrush(handleBrush);
    painter.setOpacity(1.0);
    painter.drawEllipse(QPointF(offset_, base_offset_), handle_radius_, handle_radius_);

    if (_handleIsBigger()) { // the text goes on the handle
        textFont.setPixelSize(handle_radius_);
        painter.setFont(textFont);
        painter.setPen(textColour);
        const QRectF handleSquare(offset_ - handle_radius_, base_offset_ - handle_radius_,
                                  2 * handle_radius_, 2 * handle_radius_);
        painter.drawText(handleSquare, Qt::AlignCenter, text);
    }
}

void ToggleSwitch::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // The checked rest position is measured from the right edge: with base offset 10, widening
    // from 40 to 60 moves it from 30 to 50.
    set_offset(endOffset(isChecked()));
}

void ToggleSwitch::enterEvent(QEnterEvent* event) {
    setCursor(Qt::PointingHandCursor);
    QAbstractButton::enterEvent(event);
}

void ToggleSwitch::mouseReleaseEvent(QMouseEvent* event) {
    // Read before the base class handles the release, since that call may toggle the state and
    // start the slide itself.
    const bool before = isChecked();
    QAbstractButton::mouseReleaseEvent(event); // a click that toggles slides through _onToggled
    // A release that left the state as it was (outside the switch): the handle settles.
    if (event->button() == Qt::LeftButton && isChecked() == before)
        _animate(isChecked());
}

void ToggleSwitch::_stopAnimation() {
    if (!animation_group_)
        return;
    // The local copy is needed because the member is cleared before the stop. The group was
    // started with DeleteWhenStopped, so stopping also disposes of it.
    QParallelAnimationGroup* group = animation_group_;
    animation_group_ = nullptr; // a stop that lands on the end must not report it either
    group->stop();
}

void ToggleSwitch::_animate(bool checked) {
    _stopAnimation();
    auto* group = new QParallelAnimationGroup(this);
    const auto addAnimation = [&](const QByteArray& property, const QVariant& from,
                                  const QVariant& to) {
        auto* animation = new QPropertyAnimation(this, property, group);
        animation->setDuration(ANIMATION_MS);
        animation->setStartValue(from);
        animation->setEndValue(to);
        group->addAnimation(animation);
    };
    // The names must match the Q_PROPERTY declarations. The handle starts from where it is now, so
    // an interrupted slide turns back without a jump, while the colours start from the other
    // state's values.
    addAnimation("offset", offset_, endOffset(checked));
    addAnimation("track_colour", _colours(!checked).track, _colours(checked).track);
    addAnimation("handle_colour", _colours(!checked).handle, _colours(checked).handle);
    connect(group, &QParallelAnimationGroup::finished, this, [this, group] {
        if (animation_group_ != group)
            return; // replaced or abandoned
        // Cleared before the signal, so a slot that starts a new slide does not have its group
        // wiped afterwards.
        animation_group_ = nullptr;
        emit finished(isChecked());
    });
    animation_group_ = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}
