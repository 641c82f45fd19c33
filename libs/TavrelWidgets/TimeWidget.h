#pragma once

#include "TavrelWidgets/BoundedDoubleSpinBox.h"
#include "TavrelWidgets/BoundedSpinBox.h"
#include "TavrelWidgets/LongTime.h"

#include <QFrame>

// A span of time entered as hours, minutes and seconds (to a tenth). Values change when editing
// ends or the arrows are used, and every change is announced with the whole time.
class TimeWidget : public QFrame {
    Q_OBJECT

public:
    explicit TimeWidget(QWidget* parent = nullptr);

    // Sets hours, then minutes, then seconds; each change is announced, so one call may emit
    // time_signal up to three times. Seconds are rounded to a tenth and kept below 60.
    void setTime(const LongTime& time);
    void setTime(double seconds);
    LongTime getTime() const;
    double getTimeInSeconds() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    BoundedSpinBox* const hour_spinbox;
    BoundedSpinBox* const minute_spinbox;
    BoundedDoubleSpinBox* const second_spinbox;

signals:
    void time_signal(const LongTime& time);
};
