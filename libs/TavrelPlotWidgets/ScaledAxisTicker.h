#pragma once

#include <QString>

#include <qcustomplot.h>

// The power of ten (a multiple of three) by which an axis divides its tick values: 0 while the
// largest magnitude in view is below `threshold`, so small ranges keep plain numbers.
int si_exponent(double lower, double upper, double threshold);

// An axis title: "label (unit)", with the scale folded into the unit as an SI prefix ("MW") or,
// without a unit or without a prefix letter, noted as a factor ("Counts (×10⁶)").
QString axis_title(const QString& label, const QString& unit, int exponent);

// Tick labels as plain decimal numbers divided by 10^exponent, with as many decimals as the
// tick step needs (no exponent notation).
class ScaledAxisTicker : public QCPAxisTicker {
public:
    void setExponent(int exponent) { _exponent = exponent; }
    int exponent() const { return _exponent; }

protected:
    QVector<QString> createLabelVector(const QVector<double>& ticks, const QLocale& locale,
                                       QChar format_char, int precision) override;

private:
    int _exponent = 0;
};
