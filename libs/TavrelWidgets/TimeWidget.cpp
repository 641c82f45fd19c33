#include "TavrelWidgets/TimeWidget.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

TimeWidget::TimeWidget(QWidget* parent)
    : QFrame(parent), hour_spinbox(new BoundedSpinBox(this)),
      minute_spinbox(new BoundedSpinBox(this)), second_spinbox(new BoundedDoubleSpinBox(this)) {
    hour_spinbox->setSuffix(" h");
    hour_spinbox->setRange(0, 999);
    minute_spinbox->setSuffix(" m");
    minute_spinbox->setRange(0, 59);
    second_spinbox->setSuffix(" s");
    second_spinbox->setDecimals(1);
    second_spinbox->setRange(0, 59.9);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto addSeparator = [&] { layout->addWidget(new QLabel(":", this)); };
    layout->addWidget(hour_spinbox);
    addSeparator();
    layout->addWidget(minute_spinbox);
    addSeparator();
    layout->addWidget(second_spinbox);
    layout->addStretch(); // stays compact where it is given more room than it needs

    for (QAbstractSpinBox* box : {static_cast<QAbstractSpinBox*>(hour_spinbox),
                                  static_cast<QAbstractSpinBox*>(minute_spinbox),
                                  static_cast<QAbstractSpinBox*>(second_spinbox)}) {
        box->setKeyboardTracking(false);
        box->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    }
    const auto announce = [this] { emit time_signal(getTime()); };
    connect(hour_spinbox, &QSpinBox::valueChanged, this, announce);
    connect(minute_spinbox, &QSpinBox::valueChanged, this, announce);
    connect(second_spinbox, &QDoubleSpinBox::valueChanged, this, announce);
}

// The style sheets give this frame a negative padding, which Qt counts into the frame width and
// so subtracts from the size hint without moving the boxes: the hint would cut them off. The
// boxes' own hint is the size the frame needs.
QSize TimeWidget::sizeHint() const {
    return layout()->sizeHint();
}

QSize TimeWidget::minimumSizeHint() const {
    return layout()->minimumSize();
}

void TimeWidget::setTime(const LongTime& time) {
    hour_spinbox->setValue(static_cast<int>(
        std::clamp<std::int64_t>(time.hours, hour_spinbox->minimum(), hour_spinbox->maximum())));
    minute_spinbox->setValue(static_cast<int>(std::clamp<std::int64_t>(
        time.minutes, minute_spinbox->minimum(), minute_spinbox->maximum())));
    second_spinbox->setValue(time.seconds);
}

void TimeWidget::setTime(double seconds) {
    setTime(LongTime::fromSeconds(seconds));
}

LongTime TimeWidget::getTime() const {
    return LongTime(hour_spinbox->value(), minute_spinbox->value(), second_spinbox->value());
}

double TimeWidget::getTimeInSeconds() const {
    return getTime().asSeconds();
}
