#pragma once

#include <QSpinBox>

// A field for an RGB colour written as "#" and six upper-case hexadecimal digits.
class ColourSpinBox : public QSpinBox {
    Q_OBJECT

public:
    explicit ColourSpinBox(QWidget* parent = nullptr);

    using QSpinBox::setValue;
    // Takes a colour text such as "#ff8000" or "ff8000". Throws ValueError when the digits are
    // not hexadecimal or do not fit in 24 bits.
    void setValue(const QString& colour);

public slots:
    // Lets the user choose the colour in a colour dialog, starting from the current one.
    void pickColour();

protected:
    QString textFromValue(int value) const override;
};
