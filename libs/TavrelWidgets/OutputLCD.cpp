#include "TavrelWidgets/OutputLCD.h"

#include "TavrelWidgets/AccessibleText.h"

OutputLCD::OutputLCD(const QString& value, int digit_count, QWidget* parent) : QLCDNumber(parent) {
    setDigitCount(digit_count);
    setSegmentStyle(QLCDNumber::Flat);
    display(value);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void OutputLCD::display(const QString& text) {
    QLCDNumber::display(text);
    show_accessible_text(this, text);
}

void OutputLCD::display(int value) {
    QLCDNumber::display(value);
    show_accessible_text(this, QString::number(value));
}

void OutputLCD::display(double value) {
    QLCDNumber::display(value);
    show_accessible_text(this, QString::number(value, 'g', digitCount()));
}
