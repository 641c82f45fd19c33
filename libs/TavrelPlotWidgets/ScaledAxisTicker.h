#pragma once

#include <QString>

#include <qcustomplot.h>

// The power of ten (a multiple of three) by which an axis divides its tick values: 0 while the
// largest magnitude in view is below `threshold`, so small ranges keep plain numbers.
int si_exponent(double lower, double upper, double threshold);

// An axis title: "label (unit)", with the scale folded into the unit as an SI prefix ("MW") or,
// without a unit or without a prefix letter, noted as a factor ("Counts (×10⁶)").
QString axis_title(const QString& label, const QString& unit, int exponent);

// The unit a time axis (values in seconds) is labelled in, so that its numbers stay short as a
// run grows: seconds up to 10 minutes, minutes up to 10 hours, hours beyond.
struct TimeUnit {
    double seconds; // per unit
    QString name;   // "s", "min", "h"
};
TimeUnit time_unit(double lower, double upper);

// Tick labels as plain decimal numbers divided by 10^exponent, with as many decimals as the
// tick step needs (no exponent notation).
class ScaledAxisTicker : public QCPAxisTicker {
public:
    void setExponent(int exponent) { _exponent = exponent; }
    int exponent() const { return _exponent; }
    // Labels seconds in a larger unit instead (seconds per unit; 0: none), with ticks at round
    // numbers of that unit.
    void setTimeUnit(double seconds) { _time_unit = seconds; }

protected:
    double getTickStep(const QCPRange& range) override;
    QVector<QString> createLabelVector(const QVector<double>& ticks, const QLocale& locale,
                                       QChar format_char, int precision) override;

private:
    int _exponent = 0;
    double _time_unit = 0;
};
