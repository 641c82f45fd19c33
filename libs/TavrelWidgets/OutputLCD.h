#pragma once

#include <QLCDNumber>

// A flat seven-segment read-out of a measured value. What it shows is also its accessible name,
// announced on every change; its caption is a label tied to it with QLabel::setBuddy.
class OutputLCD : public QLCDNumber {
    Q_OBJECT

public:
    explicit OutputLCD(const QString& value = "--.---", int digit_count = 7,
                       QWidget* parent = nullptr);

public slots:
    // QLCDNumber's display slots, which also keep the accessible name equal to what is shown.
    // Call them through an OutputLCD (QLCDNumber's own are not virtual).
    void display(const QString& text);
    void display(int value);
    void display(double value);
};
