#include "TavrelWidgets/OutputLCD.h"

OutputLCD::OutputLCD(const QString& value, int digit_count, QWidget* parent) : QLCDNumber(parent) {
    setDigitCount(digit_count);
    setSegmentStyle(QLCDNumber::Flat);
    display(value);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}
