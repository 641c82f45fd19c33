/*
 * Fits a straight line and, on request, a first-order curve to the part of a trace inside a
 * window, and turns the result into display rows, a clipboard table or a settings entry.
 * fit_rate_window fills a RateResult in which a failed fit leaves its reason in place of a value,
 * and the three writers work from that result without fitting again. The settings entry can be
 * read back: parse_rate_window_setting walks its parts in the order rate_window_setting wrote
 * them, so the two must change together. Only the window itself comes back from an entry, not the
 * figures.
 */
#include "RateWindows.h"

#include "util/StrictText.h"

#include "TavrelCommon/Errors.h"
#include "TavrelCommon/TextForm.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr std::size_t LINE_SAMPLES = 2;
// What the first-order fit of the processing library asks for.
constexpr std::size_t FIRST_ORDER_SAMPLES = 4;
constexpr double SECONDS_PER_MINUTE = 60.0;
const QString SETTING_PREFIX = QStringLiteral("Rate Window ");
const QString SEPARATOR = QStringLiteral("; ");
const QString NONE = QStringLiteral("none");

// With 1 sample and a need of 2 this gives "Not enough samples: the window holds 1; a straight
// line needs 2."
QString notEnoughSamples(std::size_t samples, std::size_t needed, const QString& fit) {
    return QString("Not enough samples: the window holds %1; %2 needs %3.")
        .arg(samples)
        .arg(fit)
        .arg(needed);
}

// The samples of a trace with rising times within [low, high], found by bisection.
Series samplesWithin(const Series& trace, double low, double high) {
    // Bisection gives meaningless bounds on unsorted times, so such a trace goes to the library's
    // own selection instead.
    if (!std::is_sorted(trace.x.begin(), trace.x.end()))
        return time_window(trace, low, high);
    // Both ends are inclusive: lower_bound finds the first time not below low, upper_bound the
    // first one above high. For times 0, 1, 2, 3, 4 and the window 1 to 3 they land on indexes 1
    // and 4, which takes the samples at 1, 2 and 3.
    const auto first = std::lower_bound(trace.x.begin(), trace.x.end(), low);
    const auto last = std::upper_bound(first, trace.x.end(), high);
    const auto from = first - trace.x.begin(), to = last - trace.x.begin();
    Series part;
    part.x.assign(first, last);
    // The same index range is cut from y, so y must hold a value for each time in x.
    part.y.assign(trace.y.begin() + from, trace.y.begin() + to);
    return part;
}

// A figure for the eye: six significant digits.
QString shown(double value) {
    return QString::number(value, 'g', 6);
}

QString withUnit(const QString& number, const QString& unit) {
    return unit.isEmpty() ? number : number + ' ' + unit;
}

// "V" and "s" give "V/s"; a plain number gives just "/s".
QString perTime(const QString& value_unit, const QString& time) {
    return value_unit.isEmpty() ? "/" + time : value_unit + "/" + time;
}

QString fileNumber(const std::optional<double>& value) {
    return value ? format_real(*value) : NONE;
}

// The parts of an entry, read in their written order.
class EntryReader {
public:
    explicit EntryReader(const QString& value) : parts_(value.split(SEPARATOR)) {}

    // The text between `label` and `unit` of the next part, or none with the problem noted.
    std::optional<QString> next(const QString& label, const QString& unit = {}) {
        // For the label "start" and the unit "s", the part "start 10 s" has the prefix "start " (6
        // characters) and the suffix " s" (2), which leaves the 2 characters "10".
        const QString prefix = label + ' ';
        const QString suffix = unit.isEmpty() ? QString() : ' ' + unit;
        const QString expected = prefix + "…" + suffix;
        if (at_ >= parts_.size()) {
            fail(QString("\"%1\" is missing").arg(expected));
            return std::nullopt;
        }
        // The position moves on even when the part turns out wrong, so a caller can go on reading
        // without checking each step; the first problem is the one reported.
        const QString& part = parts_[at_++];
        // The length test refuses an empty value and also an overlap: "start s" both starts with
        // "start " and ends with " s", sharing one space, but its 7 characters are fewer than the
        // 8 the two need.
        if (!part.startsWith(prefix) || !part.endsWith(suffix) ||
            part.size() <= prefix.size() + suffix.size()) {
            fail(QString("\"%1\" stands where \"%2\" is expected").arg(part, expected));
            return std::nullopt;
        }
        return part.mid(prefix.size(), part.size() - prefix.size() - suffix.size());
    }

    std::optional<double> number(const QString& label, const QString& unit = {}) {
        const auto text = next(label, unit);
        if (!text)
            return std::nullopt;
        const auto value = strict_real(*text);
        if (!value)
            fail(QString("the %1 \"%2\" is not a number").arg(label, *text));
        return value;
    }

    // A figure: a number or "none"; false when it is neither.
    bool figure(const QString& label, const QString& unit = {}) {
        // The figure is checked for its form only and then dropped, since the caller fits the data
        // anew.
        const auto text = next(label, unit);
        if (!text)
            return false;
        if (*text == NONE || strict_real(*text))
            return true;
        fail(QString("the %1 \"%2\" is neither a number nor \"none\"").arg(label, *text));
        return false;
    }

    bool atEnd() const { return at_ >= parts_.size(); }
    qsizetype remaining() const { return parts_.size() - at_; }
    // Keeps the first problem, because later ones are often just its consequences: one missing
    // part shifts all that follow.
    void fail(const QString& problem) {
        if (problem_.isEmpty())
            problem_ = problem;
    }
    const QString& problem() const { return problem_; }

private:
    QStringList parts_;
    // Index of the next part to read.
    qsizetype at_ = 0;
    // Empty as long as nothing has gone wrong; parse_rate_window_setting relies on this to know
    // that its values are present.
    QString problem_;
};

} // namespace

RateWindow whole_run_window(const Series& trace) {
    if (trace.x.empty())
        return {};
    // Searches for the extremes rather than taking the first and last sample, so the window covers
    // the trace whatever the order of its times.
    const auto [low, high] = std::minmax_element(trace.x.begin(), trace.x.end());
    return {*low, *high, false};
}

RateResult fit_rate_window(const Series& trace, const RateWindow& window) {
    RateResult result;
    result.window = window;
    // The ends may come in either order here, for instance while one is moved past the other; the
    // result keeps the window as it was given.
    const Series part = samplesWithin(trace, std::min(window.start, window.end),
                                      std::max(window.start, window.end));
    result.samples = part.size();
    if (result.samples < LINE_SAMPLES) {
        result.line_problem = notEnoughSamples(result.samples, LINE_SAMPLES, "a straight line");
    } else {
        // A ValueError is kept as text instead of passed on, so that a failed line does not
        // prevent the first-order fit below.
        try {
            result.line = fit_line(part);
        } catch (const ValueError& error) {
            result.line_problem = error.message();
        }
    }
    // Without the request both first-order fields stay empty, which the writers tell apart from a
    // failed fit by looking at the window's flag.
    if (!window.first_order)
        return result;
    // With 2 or 3 samples the line is fitted while the first-order fit gives this reason.
    if (result.samples < FIRST_ORDER_SAMPLES) {
        result.first_order_problem =
            notEnoughSamples(result.samples, FIRST_ORDER_SAMPLES, "a first-order fit");
        return result;
    }
    try {
        result.first_order = fit_first_order(part);
    } catch (const ValueError& error) {
        result.first_order_problem = error.message();
    }
    return result;
}

QList<std::pair<QString, QString>> rate_result_rows(const RateResult& result,
                                                    const QString& value_unit) {
    const RateWindow& w = result.window;
    QList<std::pair<QString, QString>> rows{
        {"Window", QString("%1 to %2 s").arg(shown(w.start), shown(w.end))},
        {"Samples", QString::number(result.samples)}};
    if (const auto& line = result.line) {
        rows.append({"Slope", withUnit(shown(line->slope), perTime(value_unit, "s"))});
        // The fit is per second: a slope of 0.0012 per s is shown as 0.072 per min.
        rows.append({"Slope per minute", withUnit(shown(line->slope * SECONDS_PER_MINUTE),
                                                  perTime(value_unit, "min"))});
        rows.append({"Intercept", withUnit(shown(line->intercept), value_unit)});
        rows.append({"R²", line->r_squared ? QString::number(*line->r_squared, 'f', 6)
                                           : QString("none (the signal is flat)")});
    } else {
        // A failed fit gets one row with the reason in place of its figures, so the number of rows
        // varies with the result.
        rows.append({"Slope", result.line_problem});
    }
    if (!w.first_order)
        return rows;
    if (const auto& fit = result.first_order) {
        rows.append({"k", withUnit(shown(fit->k), "/s")});
        rows.append({"Half-life", withUnit(shown(fit->half_life), "s")});
        rows.append({"First-order R²", QString::number(fit->r_squared, 'f', 6)});
    } else {
        rows.append({"k", result.first_order_problem});
    }
    return rows;
}

QString rate_results_table(const QList<RateResult>& results, const QString& value_unit) {
    const QString unit = value_unit.isEmpty() ? QString() : value_unit;
    const auto headed = [&](const QString& name, const QString& per) {
        return QString("%1 (%2)").arg(name, per);
    };
    // Each row below must fill these eleven columns in this order: four for the window, four for
    // the line, two for the first-order fit and the note.
    QStringList header{"Rate Window",
                       "Start (s)",
                       "End (s)",
                       "Samples",
                       headed("Slope", perTime(unit, "s")),
                       headed("Slope", perTime(unit, "min")),
                       unit.isEmpty() ? QString("Intercept") : headed("Intercept", unit),
                       "R²",
                       "k (/s)",
                       "Half-life (s)",
                       "Note"};
    QStringList lines{header.join('\t')};
    for (qsizetype i = 0; i < results.size(); ++i) {
        const RateResult& r = results[i];
        QStringList cells{QString::number(i + 1), format_real(r.window.start),
                          format_real(r.window.end), QString::number(r.samples)};
        QStringList notes;
        if (r.line) {
            cells << format_real(r.line->slope) << format_real(r.line->slope * SECONDS_PER_MINUTE)
                  << format_real(r.line->intercept)
                  << (r.line->r_squared ? format_real(*r.line->r_squared) : QString());
        } else {
            // Four blank cells stand in for the two slopes, the intercept and R², so that the
            // later columns stay under their headings.
            cells << QString() << QString() << QString() << QString();
            notes << r.line_problem;
        }
        if (r.first_order)
            cells << format_real(r.first_order->k) << format_real(r.first_order->half_life);
        else
            cells << QString() << QString();
        // Blank first-order cells get a note only when the fit was asked for; otherwise they are
        // blank by choice.
        if (r.window.first_order && !r.first_order)
            notes << r.first_order_problem;
        // One cell holds both reasons when both fits failed, as with a single sample in a
        // first-order window.
        cells << notes.join(' ');
        lines << cells.join('\t');
    }
    return lines.join('\n');
}

std::pair<QString, QString> rate_window_setting(int number, const RateResult& result) {
    const RateWindow& w = result.window;
    const auto& line = result.line;
    // Values go through format_real rather than shown(), because start and end are read back and
    // must not lose digits to rounding for display.
    QStringList parts{"start " + format_real(w.start) + " s", "end " + format_real(w.end) + " s",
                      "samples " + QString::number(result.samples)};
    parts << "slope " + fileNumber(line ? std::optional(line->slope) : std::nullopt) + " per s";
    parts << "slope " +
                 fileNumber(line ? std::optional(line->slope * SECONDS_PER_MINUTE) : std::nullopt) +
                 " per min";
    parts << "intercept " + fileNumber(line ? std::optional(line->intercept) : std::nullopt);
    // R² can be missing even when there is a line, so "none" here does not mean that the fit
    // failed.
    parts << "R^2 " + fileNumber(line ? line->r_squared : std::nullopt);
    parts << QString("first-order ") + (w.first_order ? "yes" : "no");
    if (w.first_order) {
        const auto& fit = result.first_order;
        parts << "k " + fileNumber(fit ? std::optional(fit->k) : std::nullopt) + " per s";
        parts << "half-life " + fileNumber(fit ? std::optional(fit->half_life) : std::nullopt) +
                     " s";
    }
    return {SETTING_PREFIX + QString::number(number), parts.join(SEPARATOR)};
}

// Looks at the prefix alone, so a name such as "Rate Window x" is claimed too and then refused by
// parse_rate_window_setting with a message, rather than passing as some other setting.
bool is_rate_window_setting(const QString& name) {
    return name.startsWith(SETTING_PREFIX);
}

ParsedRateWindow parse_rate_window_setting(int number, const QString& name, const QString& value) {
    const QString expected_name = SETTING_PREFIX + QString::number(number);
    // The whole name is compared, so a gap, a repeat or another spelling of the number ("Rate
    // Window 02" for 2) is refused.
    if (name != expected_name)
        return {std::nullopt,
                QString("\"%1\" stands where \"%2\" is expected").arg(name, expected_name)};
    // The reads below consume one part each, so their order is the file format. None of them
    // returns early; problems gather in the reader and are looked at once at the end.
    EntryReader entry(value);
    const auto start = entry.number("start", "s");
    const auto end = entry.number("end", "s");
    const auto samples = entry.next("samples");
    if (samples && (samples->isEmpty() || !std::all_of(samples->begin(), samples->end(),
                                                       [](QChar c) { return c.isDigit(); })))
        entry.fail(QString("the samples \"%1\" are not a whole number").arg(*samples));
    entry.figure("slope", "per s");
    entry.figure("slope", "per min");
    entry.figure("intercept");
    entry.figure("R^2");
    const auto first_order = entry.next("first-order");
    if (first_order && *first_order != "yes" && *first_order != "no")
        entry.fail(QString("first-order is \"%1\", not \"yes\" or \"no\"").arg(*first_order));
    // An absent value compares unequal to "yes", so a failed read counts as no first-order fit.
    const bool with_first_order = first_order == QString("yes");
    if (with_first_order) {
        entry.figure("k", "per s");
        entry.figure("half-life", "s");
    }
    // Catches parts that do not belong: "first-order no" followed by "k 0.1 per s" leaves one part
    // unread.
    if (entry.problem().isEmpty() && !entry.atEnd())
        entry.fail(QString("%1 more figures follow the last one").arg(entry.remaining()));
    // Both values may be dereferenced here because a read that returns nothing has also noted a
    // problem. Equal ends are accepted, as for a window over a single sample.
    if (entry.problem().isEmpty() && *start > *end)
        entry.fail(QString("the window starts at %1 s, after its end at %2 s")
                       .arg(format_real(*start), format_real(*end)));
    if (!entry.problem().isEmpty())
        return {std::nullopt, QString("the %1 is malformed: %2").arg(name, entry.problem())};
    return {RateWindow{*start, *end, with_first_order}, {}};
}
