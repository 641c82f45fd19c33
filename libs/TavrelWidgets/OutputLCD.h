#pragma once

#include <QLCDNumber>

// A flat seven-segment read-out of a measured value.
class OutputLCD : public QLCDNumber {
    Q_OBJECT

public:
    explicit OutputLCD(const QString& value = "--.---", int digit_count = 7,
                       QWidget* parent = nullptr);
};
