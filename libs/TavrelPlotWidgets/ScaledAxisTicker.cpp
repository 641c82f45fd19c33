/*
 * Picks the scale in which an axis shows its values and writes the title and tick labels to match.
 * si_exponent and time_unit derive the scale from the range in view, axis_title puts it into the
 * title, and ScaledAxisTicker divides the ticks by it. Title and ticker have to be given the same
 * scale, or numbers and unit disagree.
 */
#include "TavrelPlotWidgets/ScaledAxisTicker.h"

#include <algorithm>
#include <cmath>
#include <map>

int si_exponent(double lower, double upper, double threshold) {
    const double magnitude = std::max(std::abs(lower), std::abs(upper));
    // Zero, infinite and NaN magnitudes have no usable logarithm and count as unscaled.
    if (!std::isfinite(magnitude) || magnitude <= 0 || magnitude < threshold)
        return 0;
    // Rounds down to a multiple of three: 2,500,000 has a log10 of about 6.4, a third of that
    // floors to 2, and the result is 6.
    return static_cast<int>(std::floor(std::log10(magnitude) / 3.0)) * 3;
}

namespace {
QString superscript(int number) {
    static const QString digits = QStringLiteral("⁰¹²³⁴⁵⁶⁷⁸⁹");
    QString text = number < 0 ? QStringLiteral("⁻") : QString();
    for (const QChar c : QString::number(std::abs(number)))
        text += digits.at(c.digitValue());
    return text;
}

QString si_prefix(int exponent) {
    static const std::map<int, QString> prefixes = {{-12, "p"}, {-9, "n"}, {-6, "µ"}, {-3, "m"},
                                                    {3, "k"},   {6, "M"},  {9, "G"},  {12, "T"},
                                                    {15, "P"},  {18, "E"}};
    const auto it = prefixes.find(exponent);
    // An empty prefix makes axis_title spell out the factor: exponent 21 with "W" gives "×10²¹ W".
    return it == prefixes.end() ? QString() : it->second;
}
} // namespace

QString axis_title(const QString& label, const QString& unit, int exponent) {
    QString units = unit;
    if (exponent != 0) {
        const QString prefix = si_prefix(exponent);
        const QString factor = QStringLiteral("×10") + superscript(exponent);
        if (unit.isEmpty())
            units = factor;
        else
            units = prefix.isEmpty() ? factor + " " + unit : prefix + unit;
    }
    if (units.isEmpty())
        return label;
    if (label.isEmpty())
        return units;
    return QStringLiteral("%1 (%2)").arg(label, units);
}

TimeUnit time_unit(double lower, double upper) {
    const double longest = std::max(std::abs(lower), std::abs(upper));
    // Negated so that a NaN also lands on seconds.
    if (!(longest >= 600.0))
        return {1.0, QStringLiteral("s")};
    if (longest < 36000.0)
        return {60.0, QStringLiteral("min")};
    return {3600.0, QStringLiteral("h")};
}

double ScaledAxisTicker::getTickStep(const QCPRange& range) {
    if (_time_unit <= 0)
        return QCPAxisTicker::getTickStep(range);
    // The base class picks a round step in the larger unit; it is converted back because ticks
    // stay in seconds, so 0.5 h becomes 1800.
    return QCPAxisTicker::getTickStep(
               QCPRange(range.lower / _time_unit, range.upper / _time_unit)) *
           _time_unit;
}

QVector<QString> ScaledAxisTicker::createLabelVector(const QVector<double>& ticks, const QLocale&,
                                                     QChar, int) {
    const double scale = _time_unit > 0 ? _time_unit : std::pow(10.0, _exponent);
    double step = 0;
    for (qsizetype i = 1; i < ticks.size(); ++i)
        step = std::max(step, std::abs(ticks[i] - ticks[i - 1]) / scale);
    // The fewest decimals that show the step exactly (0.25 needs two, 0.5 one).
    int decimals = 0;
    if (step > 0 && std::isfinite(step)) {
        while (decimals < 12) {
            const double scaled = step * std::pow(10.0, decimals);
            // The tolerance absorbs floating-point noise. A step of 1/3 never comes out whole and
            // stops at the limit of 12.
            if (std::abs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled))
                break;
            ++decimals;
        }
    }

    QVector<QString> labels;
    labels.reserve(ticks.size());
    for (const double tick : ticks) {
        double value = tick / scale;
        if (step > 0 && std::abs(value) < step * 1e-6)
            value = 0; // no "-0" from rounding noise at the origin
        // A lone tick has no step to derive decimals from, so it gets six significant digits.
        labels.append(step > 0 ? QString::number(value, 'f', decimals)
                               : QString::number(value, 'g', 6));
    }
    return labels;
}
