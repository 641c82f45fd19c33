/*
 * Shows a value on an LCD display, passes the same value on as accessible text, and spares Qt
 * painting what lies beneath when the styled background covers the widget fully. event() discards
 * the known opacity on changes that can alter the background. The next paintEvent() measures it
 * again, and while it is opaque the later ones draw the background themselves.
 */
#include "TavrelWidgets/OutputLCD.h"

#include "TavrelWidgets/AccessibleText.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QStyleOption>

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
    // Uses as many significant digits as the display has places: with 5, 3.14159265 reads
    // "3.1416".
    show_accessible_text(this, QString::number(value, 'g', digitCount()));
}

bool OutputLCD::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::Resize:
        // Qt paints what lies beneath until the next paint has looked at the new background.
        _opacity_known = false;
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        break;
    default:
        break;
    }
    return QLCDNumber::event(event);
}

// Draws the background alone on a transparent image and looks for a pixel that is not fully
// opaque, such as at a rounded corner. This visits up to every pixel, so paintEvent() keeps the
// result until event() resets it.
bool OutputLCD::_styledBackgroundIsOpaque() const {
    if (!testAttribute(Qt::WA_StyledBackground) || width() < 1 || height() < 1)
        return false;
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        QStyleOption option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

void OutputLCD::paintEvent(QPaintEvent* event) {
    if (!_opacity_known) {
        // The attribute set here takes effect from the next paint; for this one event() had
        // cleared it, so Qt has already painted the background.
        _opacity_known = true;
        setAttribute(Qt::WA_OpaquePaintEvent, _styledBackgroundIsOpaque());
    } else if (testAttribute(Qt::WA_OpaquePaintEvent)) {
        // What Qt paints for a styled background, which it leaves to an opaque widget.
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }
    QLCDNumber::paintEvent(event);
}
