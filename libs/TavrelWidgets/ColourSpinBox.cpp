/*
 * Holds a colour as an integer from 0 to 0xFFFFFF and shows it as hexadecimal text. Colour texts,
 * including the dialog's result, go through the setValue overload that checks them before storing.
 */
#include "TavrelWidgets/ColourSpinBox.h"

#include "TavrelCommon/Errors.h"

#include <QColorDialog>

namespace {
constexpr int MAX_COLOUR = 0xFFFFFF;
}

ColourSpinBox::ColourSpinBox(QWidget* parent) : QSpinBox(parent) {
    setPrefix("#");
    setDisplayIntegerBase(16);
    setRange(0, MAX_COLOUR);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
}

// A "#" further in still fails: "12#4" becomes "2#4", which toUInt rejects.
void ColourSpinBox::setValue(const QString& colour) {
    // Only the first character may be the "#".
    const QString digits = colour.contains('#') ? colour.mid(1) : colour;
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok || value > MAX_COLOUR)
        throw ValueError(QString("Not a colour: \"%1\"").arg(colour));
    QSpinBox::setValue(static_cast<int>(value));
}

void ColourSpinBox::pickColour() {
    const QColor colour = QColorDialog::getColor(QColor::fromRgb(static_cast<QRgb>(value())), this,
                                                 tr("Select a Colour"));
    // A cancelled dialog returns an invalid colour, and the field then keeps its value.
    if (colour.isValid())
        setValue(colour.name());
}

QString ColourSpinBox::textFromValue(int value) const {
    // Pads with zeros to six digits: 255 gives "0000FF".
    return QString("%1").arg(value, 6, 16, QChar('0')).toUpper();
}
