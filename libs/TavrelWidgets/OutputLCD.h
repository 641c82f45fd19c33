#pragma once

#include <QLCDNumber>

// A flat seven-segment read-out of a measured value. What it shows is also its accessible name,
// announced on every change; its caption is a label tied to it with QLabel::setBuddy.
//
// A read-out that changes at every frame would otherwise make its parent repaint beneath it each
// time (a style sheet's background does not count as opaque): when the style gives it a fully
// opaque background, it paints that background itself and tells Qt nothing shows through.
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

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Whether the style's background covers every pixel of the read-out at its present size.
    bool _styledBackgroundIsOpaque() const;

    bool _opacity_known = false;
};
